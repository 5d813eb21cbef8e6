// Test entry for programs that open windows: the UI unit and the application object around the run.
#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Control.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ui::UiUnit::Initialize();
  ui::Application::Instance().Initialize(L"KsUiTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  ui::UiUnit::Finalize();
  return rc;
}
