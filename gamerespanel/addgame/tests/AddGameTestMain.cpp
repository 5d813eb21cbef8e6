// Entry of the dialog tests: the shared units, the UI and the house style around the run.
#include <gtest/gtest.h>

#include <vector>

#include "DataSnapHelper.h"
#include "KNetCreateSnapshot.h"
#include "SharedUnits.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"

// Brings up the shared units and then the UI, style and helper units, runs the registered tests
// between the application's Initialize and Finalize, and hands the test result back as the exit
// code.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  // The null initializer leaves this entry with finalization work alone.
  units.push_back({L"KNetCreateSnapshot", nullptr, KNetCreateSnapshotUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"AddGameTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
