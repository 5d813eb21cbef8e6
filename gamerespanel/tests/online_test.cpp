// The online-server list read from a shared-memory block that the test writes as the suite's
// service would.
#include <gtest/gtest.h>

#include <windows.h>

#include "OnlineBlock.h"
#include "OnlineStateUtils.h"

namespace {

std::wstring TestName(const wchar_t* tag) {
  return std::wstring(L"gameres_test_") + tag + L"_" + std::to_wstring(GetCurrentProcessId());
}

using Block = OnlineBlock;

TEST(OnlineList, MissingBlockTestsOffline) {
  TServerIPState state(TestName(L"missing"));
  EXPECT_FALSE(state.OnlineTest(L"192.168.1.2"));
  bool exists = true;
  EXPECT_FALSE(state.RefreshState(exists));
  EXPECT_FALSE(exists);
  EXPECT_FALSE(TMemoryMapReader::MemExists(TestName(L"missing")));
}

TEST(OnlineList, CounterDecidesWhetherTheTextIsRead) {
  const std::wstring name = TestName(L"counter");
  Block block(name);
  ASSERT_TRUE(block);
  // A counter of 0 at the first read is a change like any other.
  block.Write(0, L"主服务器=192.168.1.2, 10.0.0.2\r\n从服务器=10.0.0.2,10.0.0.3");
  TServerIPState state(name);
  EXPECT_TRUE(state.OnlineTest(L"10.0.0.3"));
  EXPECT_TRUE(state.OnlineTest(L"192.168.1.2"));
  EXPECT_EQ(state.IPList().size(), 3u);

  // Same counter, other text: the kept list answers.
  block.Write(0, L"S=10.9.9.9");
  EXPECT_TRUE(state.OnlineTest(L"10.0.0.3"));
  EXPECT_FALSE(state.OnlineTest(L"10.9.9.9"));

  block.Write(1, L"S=10.9.9.9");
  EXPECT_TRUE(state.OnlineTest(L"10.9.9.9"));
  EXPECT_FALSE(state.OnlineTest(L"10.0.0.3"));
}

TEST(OnlineList, TextLengthIsClampedToTheBlock) {
  const std::wstring name = TestName(L"length");
  Block block(name);
  ASSERT_TRUE(block);
  TServerIPState state(name);

  std::string text = "S=10.0.0.1\n";
  text += std::string(2036 - text.size() - 12, 'x') + "\nT=10.0.0.2";  // the last address just fits
  block.Write(1, text, 100000);
  EXPECT_TRUE(state.OnlineTest(L"10.0.0.2"));
  EXPECT_TRUE(state.OnlineTest(L"10.0.0.1"));

  block.Write(2, "S=10.0.0.1", -5);
  EXPECT_FALSE(state.OnlineTest(L"10.0.0.1"));
  EXPECT_TRUE(state.IPList().empty());
}

TEST(OnlineList, OpensTheBlockForReadingOnly) {
  const std::wstring name = TestName(L"readonly");
  Block block(name, PAGE_READONLY);  // a writer that grants nothing more than reading
  ASSERT_TRUE(block);
  TServerIPState state(name);
  bool exists = false;
  EXPECT_TRUE(state.RefreshState(exists));
  EXPECT_TRUE(exists);
}

}  // namespace
