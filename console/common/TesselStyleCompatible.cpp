#include "TesselStyleCompatible.h"

#include "ui/TesselVclStyle.h"

namespace TesselStyleCompatible {

// The registries are made by the style unit's start-up; asking for one proves it ran and
// throws early when a module forgot it in its unit list.
void StyleEngineSysHookDelete() { (void)FormsRegistry(); }

}  // namespace TesselStyleCompatible
