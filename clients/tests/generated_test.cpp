// The generated proxies against their tables, and the pieces of the core that need no peer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "DataSnapConnCore.h"
#include "TKnetDmMethodsClient.h"
#include "TSMMethodsModuleClient.h"
#include "TVDSSrvMethodsClient.h"

namespace {

// Keeps the entries in file order and drops those whose "only" names another version; an entry
// without "only" belongs to every version.
std::vector<std::wstring> TableOrder(const char* table, const std::string& version) {
  std::ifstream in(std::string(CLIENTS_TABLES_DIR) + "/" + table + ".json");
  // EXPECT does not stop here: with a missing file the failure is noted with the table's name,
  // then the parse throws on the empty input and ends the test.
  EXPECT_TRUE(in.good()) << table;
  const auto doc = nlohmann::json::parse(in);
  std::vector<std::wstring> names;
  for (const auto& m : doc["methods"]) {
    if (m.contains("only") && m["only"] != version) continue;
    const std::string n = m["name"];
    // Widened byte by byte, which is right only while the method names in the tables are ASCII.
    names.emplace_back(n.begin(), n.end());
  }
  return names;
}

template <class TProxy>
std::vector<std::wstring> Generated() {
  return {TProxy::kMethodNames.begin(), TProxy::kMethodNames.end()};
}

TEST(GeneratedProxies, HoldEveryMethodOfTheirTableInSlotOrder) {
  const auto main = TableOrder("TSMMethodsModule", CLIENTS_VERSION);
  // The gap of one agrees with the drive-list names checked in the next test: five in "newer",
  // four otherwise.
  EXPECT_EQ(main.size(), std::strcmp(CLIENTS_VERSION, "newer") == 0 ? 332u : 331u);
  EXPECT_EQ(Generated<TSMMethodsModuleClient>(), main);
  const auto vds = TableOrder("TVDSSrvMethods", CLIENTS_VERSION);
  EXPECT_EQ(vds.size(), 102u);
  EXPECT_EQ(Generated<TVDSSrvMethodsClient>(), vds);
  const auto knet = TableOrder("TKnetDmMethods", CLIENTS_VERSION);
  EXPECT_EQ(knet.size(), 66u);
  EXPECT_EQ(Generated<TKnetDmMethodsClient>(), knet);
}

TEST(GeneratedProxies, DriveListMethodsFollowTheVersion) {
  const auto names = Generated<TSMMethodsModuleClient>();
  auto has = [&](const wchar_t* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  const bool newer = std::strcmp(CLIENTS_VERSION, "newer") == 0;
  for (const wchar_t* n : {L"GetBlackList", L"SetDriveToBlacklist", L"AddBlackDriveFile", L"ImportBlackList",
                           L"DeleteDriveFromBlackList"})
    EXPECT_EQ(has(n), newer) << n;
  for (const wchar_t* n : {L"GetWhiteList", L"TrustDrive", L"AddWhiteDrive", L"ImportWhiteList"}) EXPECT_EQ(has(n), !newer) << n;
  EXPECT_TRUE(has(L"DeleteDriveList"));
}

TEST(GeneratedProxies, RefuseAMissingConnection) {
  try {
    TVDSSrvMethodsClient proxy(nullptr, false);
    FAIL() << "created without a connection";
  } catch (const std::logic_error& e) {
    // The text is compared exactly, including the two spaces after "nil."; an exception of another
    // type would also fail the test.
    EXPECT_STREQ(e.what(), "Connection cannot be nil.  Make sure the connection has been opened.");
  }
}

// Reports no size, as a reply that is still arriving does, and can be told to fail part-way.
class PieceStream : public TStream {
 public:
  PieceStream(std::size_t size, bool failAfterFirst) : size_(size), fail_(failAfterFirst) {}
  int64_t Read(void* buffer, int64_t count) override {
    // The first Read succeeds and moves pos_ off zero, so the failure comes only once some data
    // has been handed over.
    if (fail_ && pos_ > 0) throw std::runtime_error("lost");
    // The last piece is cut to what is left, and after it Read gives 0. With Size() at -1, that 0
    // is the sole sign of the end.
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(size_ - pos_));
    std::memset(buffer, 'x', static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // Only soBeginning moves the position; with another origin the offset is ignored and the
    // current position is returned.
    if (origin == TSeekOrigin::soBeginning) pos_ = static_cast<std::size_t>(offset);
    return static_cast<int64_t>(pos_);
  }
  int64_t Size() override { return -1; }

 private:
  std::size_t size_, pos_ = 0;
  bool fail_;
};

TEST(StreamCopy, CopiesWholeAndRewound) {
  auto copy = CopyRemoteStream(std::make_unique<PieceStream>(200000, false));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Size(), 200000);
  EXPECT_EQ(copy->Position(), 0);
}

TEST(StreamCopy, AFailedCopyIsAbsentNotTruncated) {
  // Even a copier that asks for all 200000 bytes at once meets the failure when it reads again to
  // find the end.
  EXPECT_EQ(CopyRemoteStream(std::make_unique<PieceStream>(200000, true)), nullptr);
  EXPECT_EQ(CopyRemoteStream(nullptr), nullptr);
}

}  // namespace
