#include "base/ModuleInit.h"

#include <vector>

namespace base {
namespace {
// Owned by the module's start-up thread; start-up and tear-down are not concurrent.
std::vector<UnitEntry>& Started() {
  static std::vector<UnitEntry> started;
  return started;
}
}  // namespace

void InitializeUnits(std::span<const UnitEntry> units) {
  for (const UnitEntry& unit : units) {
    try {
      if (unit.initialize) unit.initialize();
    } catch (...) {
      FinalizeUnits();
      throw;
    }
    Started().push_back(unit);
  }
}

void FinalizeUnits() noexcept {
  auto& started = Started();
  while (!started.empty()) {
    const UnitEntry unit = started.back();
    started.pop_back();
    try {
      if (unit.finalize) unit.finalize();
    } catch (...) {
    }
  }
}

}  // namespace base
