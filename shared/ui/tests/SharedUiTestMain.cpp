// Test entry: the UI unit, the house-look unit and the application object around the run.
#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ui::UiUnit::Initialize();
  TesselVclStyleUnit::Initialize();
  ui::Application::Instance().Initialize(L"KsUiTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  TesselVclStyleUnit::Finalize();
  ui::UiUnit::Finalize();
  return rc;
}
