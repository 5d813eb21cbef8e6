// The Notify handler on its own: which requests reach the observers, what is logged, and how the
// observers are called. Ticks come from a fake clock.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "LogCapture.h"
#include "NotifyServer.h"
#include "thrift/BinaryProtocol.h"

namespace {

// One request for the handler and the clock reading at which it arrives. An empty optional leaves
// the field unset, which differs from sending 0 or an empty text.
struct Send {
  std::uint32_t tick;
  std::optional<std::int32_t> id;
  std::optional<std::wstring> params;
};

TNotifyReqImpl Req(std::optional<std::int32_t> id, std::optional<std::wstring> params) {
  TNotifyReqImpl r;
  if (id) r.SetNotifyID(*id);
  if (params) r.SetParams(*params);
  return r;
}

// Drives the handler directly, without server or socket. The last notification is kept at file
// level in the server unit, not in the handler, so SetUp has to reset it for each test.
class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotifyServerUnit::Initialize();
    observers_ = std::make_shared<TNotifyObservers>();
    // This observer has index 0 in the list; those a test adds follow from index 1.
    observers_->Add([this](const std::wstring& text) { passed_.push_back(text); });
  }
  void TearDown() override { NotifyServerUnit::Finalize(); }

  // Each call builds a new handler, yet a second call in the same test continues the sequence,
  // because the last notification outlives the handler. The result also holds what earlier calls
  // passed on, unless the test cleared it.
  std::vector<std::wstring> Run(const std::vector<Send>& sends) {
    std::uint32_t now = 0;
    // The clock captures the variable by reference, so the assignment in the loop moves the
    // handler's time.
    TConsoleNotifyImpl handler(observers_, [&] { return now; });
    for (const auto& s : sends) {
      now = s.tick;
      handler.Notify(Req(s.id, s.params));
    }
    return passed_;
  }

  notify_test::LogCapture log_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::shared_ptr<TNotifyObservers> observers_;
  std::vector<std::wstring> passed_;
};

}  // namespace

TEST_F(HandlerTest, RepeatsWithinASecondAreDropped) {
  // Across the wrap, 0x100 - 0xFFFFFE00 gives 0x300, that is 768 ms, so the repeat is dropped. In
  // the last case 900 and 1800 are each 900 ms after the request before and are dropped, while
  // 2801 is 1001 ms after 1800 and passes.
  const struct {
    const char* name;
    std::vector<Send> sends;
    std::vector<std::wstring> passed;
  } cases[] = {
      {"same id, parameters differing in case, 500 ms apart", {{0, 7, L"Name=Ab"}, {500, 7, L"name=aB"}},
       {L"NotifyID=7,Name=Ab"}},
      {"twice 1500 ms apart", {{0, 7, L"x"}, {1500, 7, L"x"}}, {L"NotifyID=7,x", L"NotifyID=7,x"}},
      {"exactly 1000 ms apart", {{0, 7, L"x"}, {1000, 7, L"x"}}, {L"NotifyID=7,x", L"NotifyID=7,x"}},
      {"other id, same parameters", {{0, 7, L"x"}, {10, 8, L"x"}}, {L"NotifyID=7,x", L"NotifyID=8,x"}},
      {"same id, other parameters", {{0, 7, L"x"}, {10, 7, L"y"}}, {L"NotifyID=7,x", L"NotifyID=7,y"}},
      {"two empty parameter texts are equal", {{0, 7, std::nullopt}, {10, 7, L""}}, {L"NotifyID=7,"}},
      {"across the tick count's wrap", {{0xFFFFFE00u, 7, L"x"}, {0x100, 7, L"x"}}, {L"NotifyID=7,x"}},
      {"a dropped repeat restarts the second", {{0, 7, L"x"}, {900, 7, L"x"}, {1800, 7, L"x"}, {2801, 7, L"x"}},
       {L"NotifyID=7,x", L"NotifyID=7,x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the last request of the case before. The observer list of the fixture is its own
    // object and survives this.
    NotifyServerUnit::Initialize();
    passed_.clear();
    EXPECT_EQ(Run(c.sends), c.passed);
  }
}

TEST_F(HandlerTest, BurstEvery600msForTenSecondsPassesOnlyTheFirst) {
  std::vector<Send> sends;
  // Sends 17 requests, the last at 14600. Each drop moves the reference tick, so the gap is always
  // 600 ms; measured from the last one passed on, the third at 6200 would already get through.
  for (std::uint32_t t = 5000; t <= 15000; t += 600) sends.push_back({t, 7, L"p"});
  EXPECT_EQ(Run(sends), std::vector<std::wstring>{L"NotifyID=7,p"});
}

TEST_F(HandlerTest, LogsEachRequestAndEachFilteredRepeat) {
  Run({{0, 12, L"x=1"}, {100, 12, L"x=1"}});
  // The request is logged before the comparison, so the repeat leaves both its own line and the
  // filter line.
  EXPECT_EQ(log_.View(), (std::vector<std::wstring>{L"TConsoleNotifyImpl.Notify: NotifyID = 12, Params = x=1.",
                                                    L"TConsoleNotifyImpl.Notify: NotifyID = 12, Params = x=1.",
                                                    L"TConsoleNotifyImpl.Notify: The same as before, filtered!"}));
  EXPECT_EQ(passed_, std::vector<std::wstring>{L"NotifyID=12,x=1"});
}

TEST_F(HandlerTest, RequestWithoutIdOrWithIdZeroDoesNothing) {
  Run({{0, std::nullopt, L"a"}, {0, 0, L"b"}, {0, std::nullopt, std::nullopt}});
  EXPECT_TRUE(passed_.empty());
  // The id is checked before anything is logged, so these requests leave no trace either.
  EXPECT_TRUE(log_.View().empty());
  // Nor does it count as the last request: id 5 passes, and its repeat is still filtered after it.
  Run({{10, 5, L"a"}, {20, 0, L"a"}, {30, 5, L"a"}});
  EXPECT_EQ(passed_, std::vector<std::wstring>{L"NotifyID=5,a"});
}

TEST_F(HandlerTest, ObserversRunInOrderAndOneThatRaisesDoesNotStopTheOthers) {
  std::vector<std::string> calls;
  observers_->Add([&](const std::wstring&) {
    calls.push_back("second");
    throw std::runtime_error("boom");
  });
  observers_->Add([&](const std::wstring& text) { calls.push_back("third"); });
  Run({{0, 3, L"q"}});
  EXPECT_EQ(passed_, std::vector<std::wstring>{L"NotifyID=3,q"});
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "third"}));
  // Index 1 is the raising observer, as the fixture's own one comes first.
  EXPECT_NE(log_.File().find("Error! TNotifyObservers.CallEvent[1] Exception: boom."), std::string::npos)
      << log_.File();
}

TEST(NotifyReq, TextFormShowsOnlyTheFieldsThatAreSet) {
  EXPECT_EQ(Req(12, L"x=1").ToString(), L"(NotifyID: 12, Params: x=1)");
  EXPECT_EQ(Req(std::nullopt, L"p").ToString(), L"(Params: p)");
  // The presence flag decides, not the value, so an id of 0 is shown.
  EXPECT_EQ(Req(0, std::nullopt).ToString(), L"(NotifyID: 0)");
  EXPECT_EQ(Req(std::nullopt, std::nullopt).ToString(), L"()");
}
