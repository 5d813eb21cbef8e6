// Test entry of the dialogs' tests: the shared units, the UI and the house look around the run.
#include <gtest/gtest.h>

#include <vector>

#include "DataSnapHelper.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"
#include "uFrmResRemoving.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A copy of the shared list, so that the units these tests also need can be appended after it.
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"MoveQueueTest");
  // The result is kept so that the teardown below still runs before it is returned.
  const int rc = RUN_ALL_TESTS();
  // The form goes first, while the application and the units are still up; the rest is taken down
  // in the reverse order of the setup.
  TFrmResRemoving::FreeInst();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
