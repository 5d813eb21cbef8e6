/*
 * Puts together the units the console runs through at start-up and shutdown: the shared ones
 * first, then its own. An entry pairs a name with a start and an end function, null where there is
 * nothing to start. The list is built at the first request and kept, so the returned span stays
 * valid.
 */
#include "ConsoleUnits.h"

#include <vector>

#include "ConsoleStartup.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "NotifyServer.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "VDServiceDataSnapConn.h"
#include "VNCUIDef.h"
#include "VclStyleEx.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"

namespace {
// Gives the table a plain function to call; it returns the address to its state before the login.
void ClearMainServerIp() { MainServerIP.clear(); }

const std::vector<base::UnitEntry>& Units() {
  static const std::vector<base::UnitEntry> units = [] {
    std::vector<base::UnitEntry> list(SharedUnits().begin(), SharedUnits().end());
    const base::UnitEntry own[] = {
        {L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize},
        {L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize},
        {L"VclStyleEx", VclStyleExUnit::Initialize, VclStyleExUnit::Finalize},
        {L"VNCUIDef", VNCUIDefUnit::Initialize, VNCUIDefUnit::Finalize},
        {L"NotifyServer", NotifyServerUnit::Initialize, NotifyServerUnit::Finalize},
        {L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize},
        {L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize},
        {L"VDServiceDataSnapConn", nullptr, VDServiceDataSnapConnUnit::Finalize},
        {L"untMain", nullptr, ClearMainServerIp},
    };
    // Appending keeps the shared units ahead of the console's own, which may rely on them.
    list.insert(list.end(), std::begin(own), std::end(own));
    return list;
  }();
  return units;
}
}  // namespace

std::span<const base::UnitEntry> ConsoleUnits() { return Units(); }
