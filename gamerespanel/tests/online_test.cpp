// The online-server list read from a shared-memory block that the test writes as the suite's
// service would.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "OnlineStateUtils.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

std::wstring TestName(const wchar_t* tag) {
  return std::wstring(L"gameres_test_") + tag + L"_" + std::to_wstring(GetCurrentProcessId());
}

class Block {
 public:
  explicit Block(const std::wstring& name, DWORD protect = PAGE_READWRITE)
      : handle_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, protect, 0, 2048,
                                   (L"Global\\Orvo_SMM_" + name).c_str())) {
    if (protect == PAGE_READWRITE && handle_) view_.reset(MapViewOfFile(handle_.get(), FILE_MAP_WRITE, 0, 0, 2048));
  }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  void Write(std::int32_t counter, const std::string& ansiText, std::int32_t length) {
    auto* p = static_cast<std::uint8_t*>(view_.get());
    memset(p, 0, 2048);
    memcpy(p, &counter, 4);
    memcpy(p + 8, &length, 4);
    memcpy(p + 12, ansiText.data(), std::min<size_t>(ansiText.size(), 2036));
  }
  void Write(std::int32_t counter, const std::wstring& text) {
    const std::string ansi = base::WideToAnsi(text);
    Write(counter, ansi, static_cast<std::int32_t>(ansi.size()));
  }

 private:
  base::UniqueHandle handle_;
  base::UniqueMapView view_;
};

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
