#pragma once
// The units of ServerConsole in their start-up order, after the shared library's own.
#include <span>

#include "base/ModuleInit.h"

std::span<const base::UnitEntry> ConsoleUnits();
