#pragma once
// Start-up and tear-down of a module's units, from one explicit ordered list per deliverable
// (never from static constructors, never under the loader lock). Finalisation runs in reverse.
#include <span>

namespace base {

struct UnitEntry {
  const wchar_t* name;
  void (*initialize)();  // may be null
  void (*finalize)();    // may be null
};

// Runs every initialize in order; a unit that throws stops the start-up, the units already
// started are finalised again, and the exception goes to the caller.
void InitializeUnits(std::span<const UnitEntry> units);
// Runs the finalize of every started unit in reverse order; exceptions are swallowed so that
// every unit gets its turn. Safe to call twice.
void FinalizeUnits() noexcept;

// RAII form for a program's entry point or a test's main.
class UnitsScope {
 public:
  explicit UnitsScope(std::span<const UnitEntry> units) { InitializeUnits(units); }
  ~UnitsScope() { FinalizeUnits(); }
  UnitsScope(const UnitsScope&) = delete;
  UnitsScope& operator=(const UnitsScope&) = delete;
};

}  // namespace base
