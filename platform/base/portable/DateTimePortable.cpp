// DateTime.h's platform half for builds without the Windows API (the native fuzz build): no
// locale to read, so the module's settings keep their defaults. The Windows build uses
// DateTimeWin.cpp instead.
#include "base/DateTime.h"

TFormatSettings TFormatSettings::FromLocale() { return {}; }
