// A local snapshot asks the virtual-disk server that the host named (the stand-in's second
// server, 127.0.0.3) to flag reads of the folder's drive during the build, and clears it after.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "DiskToolHelperBinding.h"
#include "FileHelpers.h"
#include "KNetCreateSnapshot.h"
#include "ResMetadata.h"
#include "StandinControl.h"
#include "base/FileSystem.h"

using testing_suite::StandinControl;

namespace {

TEST(SnapshotReadFlag, SetAndClearedOnTheHostsServerOnly) {
  StandinControl::Reset();
  TToolHelpEngine engine;
  ASSERT_TRUE(engine.Started());
  const std::wstring folder = GetTempFolder() + L"gameres_snapvds_" + std::to_wstring(GetCurrentProcessId());
  base::ForceDirectories(folder);
  WriteFileBytes(folder + L"\\a.bin", std::string(1000, 'a'), false);
  // The drive is read from the first character further down, so the path must have the form
  // C:\..., with the colon at index 1.
  ASSERT_EQ(folder.substr(1, 1), L":");

  SetSnapshotVdServer(L"127.0.0.3");
  std::mutex lock;
  std::condition_variable doneChanged;
  std::vector<std::uint32_t> results;
  TCreateLocalSnapshot::Create(L"vds", false, std::make_shared<std::atomic<bool>>(false), false, folder,
                               [&](std::uint32_t result, const std::wstring&, const std::wstring&, bool, bool, bool) {
                                 std::lock_guard<std::mutex> guard(lock);
                                 results.push_back(result);
                                 doneChanged.notify_all();
                               });
  {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate also covers a callback that ran before the wait began. After 120 seconds
    // without one, results is still empty and the comparison with {0} fails.
    doneChanged.wait_for(guard, std::chrono::seconds(120), [&] { return !results.empty(); });
  }
  KNetCreateSnapshotUnit::Finalize();
  DeleteFolderTree(folder);
  ASSERT_EQ(results, std::vector<std::uint32_t>{0});

  std::vector<std::pair<std::string, bool>> calls;
  for (const auto& e : StandinControl::Record()) {
    if (e["event"] != "execute" || e["method"] != "TVDSSrvMethods.CacheXSetFlagOnReadHit") continue;
    EXPECT_EQ(e["service"], "vds2");
    calls.emplace_back(e["args"]["Dr"].get<std::string>(), e["args"]["Enabled"].get<bool>());
  }
  const std::string drive(1, static_cast<char>(folder[0]));
  // Comparing whole vectors checks count and order together: for a folder on C: the calls must be
  // exactly {"C", true}, then {"C", false}.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{drive, true}, {drive, false}}));
}

}  // namespace
