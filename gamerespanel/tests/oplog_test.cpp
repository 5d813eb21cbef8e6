// The operation-log report against the stand-in's listener on 127.0.0.2:19701, answering,
// answering something else, or silent.
#include <gtest/gtest.h>

#include <chrono>

#include "AddKVlogInterFace.h"
#include "StandinControl.h"
#include "base/Utf.h"

using testing_suite::StandinControl;
using Clock = std::chrono::steady_clock;

namespace {

class OperationLogTest : public ::testing::Test {
 protected:
  // The tests count the sent records exactly, so records of an earlier test must not be left over.
  void SetUp() override { StandinControl::Reset(); }
  // Takes the texts of the "oplog" events in recorded order. The default "" lets an entry without
  // an "event" member be skipped instead of throwing.
  static std::vector<std::string> Sent() {
    std::vector<std::string> texts;
    for (const auto& e : StandinControl::Record())
      if (e.value("event", "") == "oplog") texts.push_back(e["text"]);
    return texts;
  }
};

TEST_F(OperationLogTest, AcknowledgedRecord) {
  EXPECT_TRUE(SendOperationLog(1, L"磁盘[D:]未准备就绪,请检查", kResourceServiceLogType, testing_suite::kStandinHost, 1));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const std::string& line = sent[0];
  // Head and tail are compared separately because the time between them changes with each run.
  EXPECT_EQ(line.rfind("action=addlog,time=", 0), 0u) << line;
  const std::string tail = base::WideToUtf8(L",actiontype=1,logtype=资源更新服务,\"logtext=磁盘[D:]未准备就绪,请检查\",loglevel=1");
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
}

// An acknowledgement needs the whole "param=succed", in either case; the bare word "succed" is not
// enough, and silence ends as false once the wait is over.
TEST_F(OperationLogTest, AnswersThatAreNoAcknowledgement) {
  struct Case {
    nlohmann::json behaviour;
    bool ack;
  } cases[] = {
      {{{"answer", "PARAM=SUCCED"}}, true},
      {{{"answer", "param=failed"}}, false},
      {{{"answer", "succed"}}, false},
      {{{"silent", true}}, false},
  };
  for (const Case& c : cases) {
    StandinControl::Script("udp:19701", c.behaviour, 1);
    const auto start = Clock::now();
    EXPECT_EQ(SendOperationLog(1, L"text", L"type", testing_suite::kStandinHost, 2), c.ack) << c.behaviour.dump();
    // One try, never longer than its wait.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kOperationLogWaitMs + 400));
  }
  // Four calls gave four records, the unanswered one included, so a call without an
  // acknowledgement is not sent again.
  EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(OperationLogTest, NothingToSend) {
  // An empty text or an empty type is refused before anything goes out, as the empty record list
  // shows.
  EXPECT_FALSE(SendOperationLog(1, L"", L"type", testing_suite::kStandinHost, 1));
  EXPECT_FALSE(SendOperationLog(1, L"text", L"", testing_suite::kStandinHost, 1));
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
