// Test entry: the console's units and the application object around the run.
#include <gtest/gtest.h>

#include "ConsoleStartup.h"
#include "ConsoleUnits.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  base::UnitsScope units(ConsoleUnits());
  ui::Application::Instance().Initialize(kApplicationTitle);
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  return rc;
}
