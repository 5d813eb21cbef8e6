#pragma once
// The units of the shared library in their start-up order. A deliverable starts these first,
// then its own, through base::InitializeUnits; tear-down runs in reverse.
#include <span>

#include "base/ModuleInit.h"

std::span<const base::UnitEntry> SharedUnits();
