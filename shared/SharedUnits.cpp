#include "SharedUnits.h"

#include "FileTimeHelpers.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "ThreadUtils.h"

std::span<const base::UnitEntry> SharedUnits() {
  // The logger first: every later unit may log while it starts or ends.
  static constexpr base::UnitEntry kUnits[] = {
      {L"LogDebug", LogDebugUnit::Initialize, LogDebugUnit::Finalize},
      {L"ThreadUtils", ThreadUtilsUnit::Initialize, ThreadUtilsUnit::Finalize},
      {L"FileTimeHelpers", FileTimeHelpersUnit::Initialize, nullptr},
      {L"KSGlobalParams", KSGlobalParams::Initialize, KSGlobalParams::Finalize},
  };
  return kUnits;
}
