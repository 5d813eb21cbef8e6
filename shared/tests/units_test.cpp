/*
 * Tests that the shared units make the main thread id and the global parameters usable inside a
 * UnitsScope, and that a failed start undoes the units started before it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KSGlobalParams.h"
#include "SharedUnits.h"
#include "ThreadUtils.h"
#include "base/Error.h"

namespace {

std::vector<std::wstring> gEvents;

TEST(Units, SharedUnitsStartInOrderAndReadyTheModule) {
  {
    base::UnitsScope units(SharedUnits());
    EXPECT_EQ(MainThreadID, GetCurrentThreadId());
    EXPECT_EQ(GlobalParams().DispatchPort(), 19701);
  }
  ASSERT_GE(SharedUnits().size(), 4u);
  EXPECT_STREQ(SharedUnits()[0].name, L"LogDebug");
}

TEST(Units, AFailedStartFinalisesTheStartedUnitsInReverse) {
  gEvents.clear();
  // The lambdas capture nothing and report through gEvents. The third unit throws while starting,
  // so its own finaliser must not run and "-c" must not appear.
  static constexpr base::UnitEntry kUnits[] = {
      {L"a", [] { gEvents.push_back(L"+a"); }, [] { gEvents.push_back(L"-a"); }},
      {L"b", [] { gEvents.push_back(L"+b"); }, [] { gEvents.push_back(L"-b"); }},
      {L"c", [] { throw base::Error(L"c cannot start"); }, [] { gEvents.push_back(L"-c"); }},
  };
  EXPECT_THROW(base::InitializeUnits(kUnits), base::Error);
  EXPECT_EQ(gEvents, (std::vector<std::wstring>{L"+a", L"+b", L"-b", L"-a"}));
  base::FinalizeUnits();  // nothing left to end
  EXPECT_EQ(gEvents.size(), 4u);
}

}  // namespace
