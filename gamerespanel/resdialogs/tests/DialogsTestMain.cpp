// Test entry for the dialogs: the UI unit, the house look, the thread routine's window thread and
// the application object around the run.
#include <gtest/gtest.h>

#include "ThreadUtils.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ui::UiUnit::Initialize();
  TesselVclStyleUnit::Initialize();
  ThreadUtilsUnit::Initialize();
  ui::Application::Instance().Initialize(L"KsResDialogsTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  ThreadUtilsUnit::Finalize();
  TesselVclStyleUnit::Finalize();
  ui::UiUnit::Finalize();
  return rc;
}
