// Whole snapshot builds of generated game folders with the real DiskToolHelper.dll: the files a
// build writes, compare mode, cancelling, folder moves, queueing and the lifetimes around a build.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CreateOldSnapshot.h"
#include "DiskToolHelperBinding.h"
#include "FileHelpers.h"
#include "KNetBaseObjectHelp.h"
#include "KNetCreateSnapshot.h"
#include "ResMetadata.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "base/Utf.h"
#include "codec/Md5.h"

namespace {

constexpr std::uint32_t kMiB = 1 << 20;

// Deterministic content; the packet reader test regenerates it to check the CRC lines.
std::string Content(std::size_t size) {
  // Byte i is (7 * i + 3) mod 256, so the content starts 03 0a 11 and repeats after 256 bytes. The
  // formula must stay in step with the packet reader test, which computes the same bytes for its
  // CRC check.
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

// Owns one folder tree per object: a numbered temporary folder with the resource folder inside it.
// The process id and the serial keep parallel runs and several objects in one test apart.
class GameFolder {
 public:
  explicit GameFolder(const std::wstring& name = L"game") {
    static int serial = 0;
    path_ = GetTempFolder() + L"gameres_snap_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
            std::to_wstring(++serial) + L"\\" + name;
    base::ForceDirectories(path_);
  }
  // Removes the numbered parent and not just the resource folder, so whatever a test puts beside
  // the resource folder goes too.
  ~GameFolder() { DeleteFolderTree(base::ExtractFileDir(path_)); }
  const std::wstring& Path() const { return path_; }
  std::wstring Path(const std::wstring& rel) const { return path_ + L"\\" + rel; }
  std::wstring Meta(const std::wstring& name) const { return path_ + L"\\$ResMetadata$\\" + name; }
  // Creates the folders on the way first, so a test can name a nested file directly.
  void File(const std::wstring& rel, const std::string& content) const {
    base::ForceDirectories(base::ExtractFileDir(Path(rel)));
    WriteFileBytes(Path(rel), content, false);
  }
  std::string Read(const std::wstring& path) const { return ReadFileBytes(path); }

 private:
  std::wstring path_;
};

// The six files of a finished build. Gamever.ver stands last because it is handled separately when
// the write times are compared.
const wchar_t* const kAllFiles[] = {L"$ResMetadata$\\ResSnapshot.dat", L"$ResMetadata$\\ResBaseInfo.dat",
                                    L"$ResMetadata$\\RssFileInfo.dat", L"GameInfodb.gz", L"dirsz.sz",
                                    L"Gamever.ver"};

// A file that does not exist gets no entry, so comparing two maps notices files that appear or
// vanish as well as changed bytes; a missing file and an empty one stay different.
std::map<std::wstring, std::string> Snapshot(const GameFolder& g) {
  std::map<std::wstring, std::string> files;
  for (const wchar_t* rel : kAllFiles)
    if (base::FileExists(g.Path(rel))) files[rel] = g.Read(g.Path(rel));
  return files;
}

struct Finish {
  std::uint32_t result;
  std::wstring resName;
  bool probe;  // what the probe answered when the routine ran
};

// Collects completion calls; Wait gives up after a deadline rather than hanging the run.
class Completions {
 public:
  // The routine keeps a pointer to this object, so the object must outlive the build that calls
  // it. The probe is copied into the routine and may outlive the caller's own.
  TFinishCreateSnapShot Routine(std::function<bool()> probe = {}) {
    return [this, probe](std::uint32_t result, const std::wstring& name, const std::wstring&, bool, bool, bool) {
      // The probe runs in the building thread at the moment of completion, before the lock is
      // taken, so its file checks do not hold up Wait.
      const bool answer = probe ? probe() : false;
      std::lock_guard<std::mutex> guard(lock_);
      done_.push_back({result, name, answer});
      changed_.notify_all();
    };
  }
  std::vector<Finish> Wait(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate covers a completion that came before the wait as well as a spurious wake-up.
    // After 120 seconds the call returns what there is, so callers have to check the number of
    // results.
    changed_.wait_for(guard, std::chrono::seconds(120), [&] { return done_.size() >= count; });
    return done_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Finish> done_;
};

// Runs one build through the snapshot thread and answers its completion result.
std::uint32_t RunBuild(const GameFolder& g, bool compare, TStopFlag stop = nullptr) {
  Completions c;
  // A null stop flag is replaced by a fresh one that nobody sets, so such a build runs to its end.
  TCreateLocalSnapshot::Create(L"测试Game", compare, stop ? stop : std::make_shared<std::atomic<bool>>(false), false,
                               g.Path(), c.Routine());
  const auto done = c.Wait(1);
  // 0xFFFFFFFF stands for no completion within the wait; it cannot be taken for the 0 of a
  // successful build.
  return done.empty() ? 0xFFFFFFFFu : done[0].result;
}

class SnapshotPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    // An engine that did not start ends the test here, because the builds and the direct ToolHelp
    // calls depend on it.
    ASSERT_TRUE(engine_.Started()) << engine_.Result();
    SnapshotTasks::Clear();
  }
  TToolHelpEngine engine_;  // the add-game dialog's reference
};

// The first file record of a snapshot file, as offset of its fixed part.
std::size_t FirstFileRecord(const std::string& snapshot) {
  // The file has an 8-byte head whose second half is the number of records; the records follow one
  // after the other. Each starts with its own length, so adding it leads to the next, and records
  // with the folder flag are passed over.
  const auto* p = reinterpret_cast<const std::uint8_t*>(snapshot.data());
  std::size_t at = 8;
  for (std::uint32_t i = 0; i < knet::ReadU32(p + 4); ++i) {
    if (!(knet::ReadU32(p + at + knet::rec::kFlags) & knet::rec::kFolderFlag)) return at;
    at += knet::ReadU32(p + at);
  }
  // 0 means there is no file record; it is no possible offset, since the first record starts at 8.
  return 0;
}

// The table offset is relative to the record and not to the file. The table opens with 4 bytes of
// length and 4 of count, hence the + 8 to the first CRC. The snapshot must contain a file record.
std::uint32_t FirstCrc(const std::string& snapshot) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(snapshot.data());
  const std::size_t record = FirstFileRecord(snapshot);
  return knet::ReadU32(p + record + knet::ReadU32(p + record + knet::rec::kCrc32TableP) + 8);
}

}  // namespace

namespace {

// Joins both halves to one count of 100-nanosecond steps, comparable with Now and with the update
// time given to a conversion. A file that cannot be queried gives 0.
std::uint64_t LastWrite(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

std::uint64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return std::uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// The packet reader test (gamerespanel/tests/read_resource_table.py) reads what this leaves here.
void KeepForPacketReader(const GameFolder& g, const std::wstring& name) {
  // The folder lies beside the test program and not in the temporary tree, so it is still there
  // after the GameFolder has been deleted.
  const std::wstring dir = base::ExtractFilePath(base::ModuleFileName(nullptr)) + name;
  base::ForceDirectories(dir);
  WriteFileBytes(dir + L"\\GameInfodb.gz", g.Read(g.Path(L"GameInfodb.gz")), false);
}

TEST_F(SnapshotPipeline, FullBuildWritesEveryFileInOrderWithItsBytes) {
  GameFolder g;
  // 3 MiB + 5 bytes end in a segment of just 5 bytes, so the size is neither a whole number of
  // segments nor of kilobytes.
  g.File(L"data\\game.bin", Content(3 * kMiB + 5));
  const std::uint64_t before = Now();
  ASSERT_EQ(RunBuild(g, false), 0u);

  // Base info: 6 characters, so 154 bytes; ResId is MD5 of the upper-cased name in code page 936.
  std::string expected(154, '\0');
  knet::WriteU32(reinterpret_cast<std::uint8_t*>(&expected[0]), 154);
  knet::WriteU32(reinterpret_cast<std::uint8_t*>(&expected[4]), 136);
  // The first four bytes are the two Chinese characters in code page 936, then come the
  // upper-cased letters, 8 bytes together. The name block further down keeps the name as given,
  // "Game" with its small letters.
  codec::Md5("\xB2\xE2\xCA\xD4GAME", 8, reinterpret_cast<std::uint8_t*>(&expected[24]));
  knet::WriteU32(reinterpret_cast<std::uint8_t*>(&expected[40]), 136);
  knet::WriteU64(reinterpret_cast<std::uint8_t*>(&expected[112]), 3 * kMiB + 5);
  // One file in one subfolder counts as 2, so this is not the number of files alone.
  knet::WriteU32(reinterpret_cast<std::uint8_t*>(&expected[120]), 2);
  // 4 for the length, 6 * 2 for the characters and 2 for the NUL are 18; with the 136 bytes before
  // it the file has 154.
  knet::WriteU32(reinterpret_cast<std::uint8_t*>(&expected[136]), 18);
  const char16_t* name = u"测试Game";
  for (int i = 0; i < 6; ++i) {
    expected[140 + 2 * i] = static_cast<char>(name[i] & 0xFF);
    expected[141 + 2 * i] = static_cast<char>(name[i] >> 8);
  }
  EXPECT_EQ(g.Read(g.Meta(L"ResBaseInfo.dat")), expected);

  // The size is written in whole kilobytes, rounded down: 3145733 / 1024 is 3072 and the 5 bytes
  // over are dropped.
  EXPECT_EQ(g.Read(g.Path(L"dirsz.sz")), "3072");
  EXPECT_EQ(g.Read(g.Path(L"Gamever.ver")), "1");
  EXPECT_GE(LastWrite(g.Path(L"Gamever.ver")) + 20'000'000, before);  // the time of the call, 2 s slack
  EXPECT_LE(LastWrite(g.Path(L"Gamever.ver")), Now() + 20'000'000);

  // RssFileInfo.dat: the bare record of ResSnapshot.dat, reserved identifier, entropy table.
  const std::string rss = g.Read(g.Meta(L"RssFileInfo.dat"));
  const auto* r = reinterpret_cast<const std::uint8_t*>(rss.data());
  ASSERT_GE(rss.size(), 104u);
  // The file starts directly with the record, without the 8-byte head of ResSnapshot.dat, so the
  // length in its first field is the file size.
  EXPECT_EQ(knet::ReadU32(r), rss.size());
  EXPECT_TRUE(knet::IsReservedId(r + knet::rec::kFileId));
  EXPECT_EQ(knet::ReadU32(r + 28), 0x0300464Du);
  // The record describes ResSnapshot.dat itself, so it can only be made once that file has its
  // final size.
  EXPECT_EQ(knet::ReadU64(r + knet::rec::kFileSize), g.Read(g.Meta(L"ResSnapshot.dat")).size());
  EXPECT_NE(knet::ReadU32(r + knet::rec::kEntropyTableP), 0u);

  // Written in this order (Gamever.ver carries the update time instead).
  const wchar_t* order[] = {L"$ResMetadata$\\ResSnapshot.dat", L"$ResMetadata$\\ResBaseInfo.dat",
                            L"$ResMetadata$\\RssFileInfo.dat", L"GameInfodb.gz", L"dirsz.sz"};
  // Compares neighbours with "not later" because two files written in quick succession can carry
  // the same time.
  for (std::size_t i = 1; i < std::size(order); ++i)
    EXPECT_LE(LastWrite(g.Path(order[i - 1])), LastWrite(g.Path(order[i]))) << i;
  // Nothing staged is left behind.
  EXPECT_FALSE(base::FileExists(g.Meta(L"GameInfodb.gz.new")));
  KeepForPacketReader(g, L"gameres_pipeline_example");
}

TEST_F(SnapshotPipeline, ConversionOfTwoMiBAndEmptyFilesTwiceGivesTheSameFiles) {
  GameFolder g;
  // Exactly two segments with no rest, next to a file with no content at all: the two edges of the
  // segment count.
  g.File(L"two.bin", Content(2 * kMiB));
  g.File(L"empty.bin", "");
  ASSERT_EQ(RunBuild(g, false), 0u);
  KeepForPacketReader(g, L"gameres_pipeline_edges");

  const std::uint64_t updateTime = 0x01DA3C457689C000ull;
  ASSERT_EQ(MakeOldSnapshotFileFromNewResEx(g.Path(), updateTime), 0u);
  const auto first = Snapshot(g);
  ASSERT_EQ(MakeOldSnapshotFileFromNewResEx(g.Path(), updateTime), 0u);
  // The conversion depends on the metadata files and the given time alone, so a second run must
  // give the same bytes for all six files.
  EXPECT_EQ(Snapshot(g), first);
  // The update time is not written into Gamever.ver as text; it becomes the last write time of the
  // file.
  EXPECT_EQ(LastWrite(g.Path(L"Gamever.ver")), updateTime);
  EXPECT_EQ(g.Read(g.Path(L"dirsz.sz")), "2048");
}

TEST_F(SnapshotPipeline, ConversionNeedsAllThreeMetadataFiles) {
  GameFolder g;
  g.File(L"a.bin", Content(100));
  ASSERT_EQ(RunBuild(g, false), 0u);
  // The other two files are intact, so one missing file is enough to refuse the conversion.
  DeleteFileW(g.Meta(L"RssFileInfo.dat").c_str());
  EXPECT_EQ(MakeOldSnapshotFileFromNewResEx(g.Path(), 0), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SnapshotPipeline, CompareModeOnlyWithAllThreeMetadataFiles) {
  // The result of a build does not tell whether the old snapshot was used, so each case plants a
  // false CRC in it. The file itself is unchanged: a compare build carries the false value over, a
  // full build reads the content and restores the real one.
  const struct {
    const char* name;
    bool compare;
    const wchar_t* deleted;
    bool reused;
  } cases[] = {{"compare, complete previous snapshot", true, nullptr, true},
               {"compare, RssFileInfo.dat missing", true, L"RssFileInfo.dat", false},
               {"compare, ResBaseInfo.dat missing", true, L"ResBaseInfo.dat", false},
               {"full build asked", false, nullptr, false}};
  for (const auto& c : cases) {
    GameFolder g;
    g.File(L"a.bin", Content(5000));
    ASSERT_EQ(RunBuild(g, false), 0u) << c.name;
    // A CRC that only a build reusing the previous snapshot (files unchanged) would carry over.
    std::string previous = g.Read(g.Meta(L"ResSnapshot.dat"));
    const std::uint32_t real = FirstCrc(previous);
    const std::size_t record = FirstFileRecord(previous);
    const std::size_t crcAt =
        record + knet::ReadU32(reinterpret_cast<const std::uint8_t*>(previous.data()) + record + knet::rec::kCrc32TableP) + 8;
    // XOR with a value other than zero always changes the CRC, so the real and the planted one
    // cannot be equal.
    knet::WriteU32(reinterpret_cast<std::uint8_t*>(&previous[crcAt]), real ^ 0x5A5A5A5A);
    WriteFileBytes(g.Meta(L"ResSnapshot.dat"), previous, false);
    if (c.deleted) DeleteFileW(g.Meta(c.deleted).c_str());

    ASSERT_EQ(RunBuild(g, c.compare), 0u) << c.name;
    // Compare mode needs both the request and all three metadata files; with one missing the build
    // still succeeds, as a full one.
    EXPECT_EQ(FirstCrc(g.Read(g.Meta(L"ResSnapshot.dat"))), c.reused ? real ^ 0x5A5A5A5A : real) << c.name;
  }
}

TEST_F(SnapshotPipeline, DamagedPreviousSnapshotIsBuiltAgainInFull) {
  GameFolder g;
  g.File(L"a.bin", Content(5000));
  ASSERT_EQ(RunBuild(g, false), 0u);
  const std::string good = g.Read(g.Meta(L"ResSnapshot.dat"));
  // 20 bytes keep the head and the start of the first record. The file exists, so compare mode is
  // not ruled out by a missing file; the damage shows when it is read.
  WriteFileBytes(g.Meta(L"ResSnapshot.dat"), good.substr(0, 20), false);
  // A useless previous snapshot is no failure of the build: it answers 0 and the size and CRC
  // match the first build.
  ASSERT_EQ(RunBuild(g, true), 0u);
  EXPECT_EQ(g.Read(g.Meta(L"ResSnapshot.dat")).size(), good.size());
  EXPECT_EQ(FirstCrc(g.Read(g.Meta(L"ResSnapshot.dat"))), FirstCrc(good));
}

TEST_F(SnapshotPipeline, CancelWritesNothingAndKeepsThePreviousFiles) {
  GameFolder g;
  g.File(L"a.bin", Content(5000));
  ASSERT_EQ(RunBuild(g, false), 0u);
  const auto before = Snapshot(g);
  // Makes sure that all six files were there, so the comparison at the end covers each of them.
  ASSERT_EQ(before.size(), std::size(kAllFiles));
  // The new file would change the snapshot if the build ran through; without it, unchanged files
  // would prove nothing.
  g.File(L"b.bin", Content(3 * kMiB));
  // The flag is set before the build starts, so the outcome does not depend on how fast the build
  // is.
  auto stop = std::make_shared<std::atomic<bool>>(true);
  EXPECT_EQ(RunBuild(g, false, stop), static_cast<std::uint32_t>(ERROR_CANCELLED));
  EXPECT_EQ(Snapshot(g), before);
}

TEST_F(SnapshotPipeline, ConversionFailureIsReportedAsFailureAndKeepsTheOldFiles) {
  GameFolder g;
  g.File(L"a.bin", Content(5000));
  ASSERT_EQ(RunBuild(g, false), 0u);
  const std::string table = g.Read(g.Path(L"GameInfodb.gz"));
  g.File(L"b.bin", Content(7000));
  // A base info that the build cannot replace and whose total disagrees with the new snapshot:
  // loading the snapshot for the conversion fails its structure check.
  std::uint8_t id[16] = {};
  // The files hold 5000 + 7000 = 12000 bytes, so a total of 12345 cannot match the new snapshot.
  WriteFileBytes(g.Meta(L"ResBaseInfo.dat"), knet::BuildBaseInfo(u"x", id, 12345, 1), false);
  // Opened with read sharing alone, the file can be read by the build but neither written, deleted
  // nor replaced. The handle is declared after the folder object and therefore closed before the
  // folder is deleted.
  const base::UniqueFile hold(CreateFileW(g.Meta(L"ResBaseInfo.dat").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(hold);
  EXPECT_EQ(RunBuild(g, false), static_cast<std::uint32_t>(ERROR_FILE_CORRUPT));
  // The old table is replaced only after a successful conversion, so its bytes are the same as
  // before.
  EXPECT_EQ(g.Read(g.Path(L"GameInfodb.gz")), table);
  EXPECT_TRUE(base::FileExists(g.Path(L"dirsz.sz")));
  EXPECT_TRUE(base::FileExists(g.Path(L"Gamever.ver")));
}

TEST_F(SnapshotPipeline, ResImportInfoMovesOnlyInsideTheResourceFolder) {
  struct Case {
    const char* name;
    std::string json;
    bool moved;
  };
  // The raw strings hold JSON as it stands in the file, so a double backslash there is one
  // backslash in the path. The last case lies inside the resource folder but would move a folder
  // into itself.
  const Case cases[] = {
      {"good move", R"({"MoveFrom":"old","MoveTo":"new"})", true},
      {"source outside", R"({"MoveFrom":"..\\outside","MoveTo":"new"})", false},
      {"target outside", R"({"MoveFrom":"old","MoveTo":"..\\outside\\new"})", false},
      {"absolute source", R"({"MoveFrom":"<parent>\\outside","MoveTo":"new"})", false},
      {"absolute target", R"({"MoveFrom":"old","MoveTo":"<parent>\\outside\\new"})", false},
      {"empty target", R"({"MoveFrom":"old","MoveTo":""})", false},
      {"into itself", R"({"MoveFrom":"old","MoveTo":"old\\new"})", false},
  };
  for (const Case& c : cases) {
    GameFolder g;
    // A sibling of the resource folder, reached by "..\outside"; it goes away together with the
    // numbered parent.
    const std::wstring outside = base::ExtractFileDir(g.Path()) + L"\\outside";
    base::ForceDirectories(outside);
    WriteFileBytes(outside + L"\\o.txt", "o", false);
    g.File(L"old\\f.txt", "f");
    // Absolute paths name the folder beside the resource folder, escaped for JSON.
    const std::wstring parent = base::ReplaceAll(base::ExtractFileDir(g.Path()), L"\\", L"\\\\");
    // The placeholder is filled in on the wide text and then turned back to UTF-8, so a temporary
    // path with characters outside ASCII survives.
    g.File(L"$ResMetadata$\\ResImportInfo.json",
           base::WideToUtf8(base::ReplaceAll(base::Utf8ToWide(c.json), L"<parent>", parent)));
    // A refused move does not fail the build; the checks below show that just the move is left
    // out.
    ASSERT_EQ(RunBuild(g, false), 0u) << c.name;
    EXPECT_EQ(base::FileExists(g.Path(L"new\\f.txt")), c.moved) << c.name;
    EXPECT_EQ(base::FileExists(g.Path(L"old\\f.txt")), !c.moved) << c.name;
    EXPECT_TRUE(base::FileExists(outside + L"\\o.txt")) << c.name;
    EXPECT_FALSE(base::DirectoryExists(outside + L"\\new")) << c.name;
    // The instruction file stays after the build, whether the move was done or refused.
    EXPECT_TRUE(base::FileExists(g.Meta(L"ResImportInfo.json"))) << c.name;
  }
}

TEST_F(SnapshotPipeline, TwoQueuedTasksRunOneAfterTheOther) {
  GameFolder a(L"A"), b(L"B");
  a.File(L"a.bin", Content(2 * kMiB));
  b.File(L"b.bin", Content(2 * kMiB));
  Completions c;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Whichever finishes first, the other has not written its snapshot yet.
  TCreateLocalSnapshot::Create(L"A", false, stop, false, a.Path(),
                               c.Routine([&] { return !base::FileExists(b.Meta(L"ResSnapshot.dat")); }));
  TCreateLocalSnapshot::Create(L"B", false, stop, false, b.Path(),
                               c.Routine([&] { return !base::FileExists(a.Meta(L"ResSnapshot.dat")); }));
  // Both completions are awaited before the folders and the collector go out of scope, as the
  // probes refer to all of them.
  const auto done = c.Wait(2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].result, 0u);
  EXPECT_EQ(done[1].result, 0u);
  // The first task to finish sees no snapshot of the other, the second one does. Had the tasks run
  // side by side, the first probe could have found the other's snapshot already written.
  EXPECT_TRUE(done[0].probe);
  EXPECT_FALSE(done[1].probe);
}

TEST_F(SnapshotPipeline, WriteChainToFileCutsThePaddingAndChecksTheLength) {
  GameFolder g;
  // The deleter gives the chain back to the engine, which the fixture's reference keeps running
  // until the test is over.
  const std::unique_ptr<KVN_LINKED_BUFFER, TChainDeleter> chain(ToolHelp().AllocLinkedBuffer(700));
  ASSERT_TRUE(chain);
  const std::string bytes = Content(700);
  std::memcpy(chain->Data, bytes.data(), bytes.size());
  // 300 and 700 are no multiples of 512 and 512 is one, so cases with and without padding are
  // covered. The last path also needs its folders created.
  const struct {
    const wchar_t* rel;
    std::uint64_t n;
  } cases[] = {{L"f300.bin", 300}, {L"f512.bin", 512}, {L"deep\\er\\f700.bin", 700}};
  for (const auto& c : cases) {
    // The same chain is written three times with different lengths, so a call must leave it as it
    // found it.
    ASSERT_EQ(WriteChainToFile(g.Path(c.rel), chain.get(), c.n), 0u) << c.n;
    EXPECT_EQ(g.Read(g.Path(c.rel)), bytes.substr(0, c.n)) << c.n;
  }
  EXPECT_EQ(chain->Next, nullptr);  // the padding node went again
  // One byte more than the chain holds is refused with 1, and before the target file is created.
  EXPECT_EQ(WriteChainToFile(g.Path(L"long.bin"), chain.get(), 701), 1u);
  EXPECT_FALSE(base::FileExists(g.Path(L"long.bin")));
}

// The add-game dialog closes (its engine reference and its stop flag go) while a build runs.
TEST(SnapshotLifetime, ClosingTheOwnerDuringABuild) {
  const struct {
    const char* name;
    bool stopOnClose;
    std::uint32_t result;
  } cases[] = {{"owner just goes", false, 0}, {"owner stops the build", true, ERROR_CANCELLED}};
  for (const auto& c : cases) {
    GameFolder g;
    // 48 MiB in eight files give the build enough work to be still running when its owner goes.
    for (int i = 0; i < 8; ++i) g.File(L"f" + std::to_wstring(i) + L".bin", Content(6 * kMiB));
    Completions done;
    auto owner = std::make_unique<TToolHelpEngine>();
    ASSERT_TRUE(owner->Started());
    auto stop = std::make_shared<std::atomic<bool>>(false);
    TCreateLocalSnapshot::Create(L"big", false, stop, false, g.Path(), done.Routine());
    // At once: the thread must not depend on anything of its creator's from here on.
    if (c.stopOnClose) *stop = true;
    // Drops the creator's share of the flag; the thread must hold its own, or it would read freed
    // memory.
    stop.reset();
    // Releases the creator's engine reference in the middle of the build, so the build needs one
    // of its own.
    owner.reset();
    // Clearing directly after Create must not lose this build: its completion is still awaited,
    // with its own result.
    SnapshotTasks::Clear();
    const auto finished = done.Wait(1);
    ASSERT_EQ(finished.size(), 1u) << c.name;
    EXPECT_EQ(finished[0].result, c.result) << c.name;
    // Called after the completion and before the files are checked, so the next case starts with
    // the snapshot unit shut down and shows that Create brings it up again.
    KNetCreateSnapshotUnit::Finalize();
    EXPECT_EQ(base::FileExists(g.Path(L"GameInfodb.gz")), c.result == 0) << c.name;
  }
  // Every reference was released exactly once: the engine starts and serves again.
  TToolHelpEngine again;
  ASSERT_TRUE(again.Started());
  // An allocation and its release show that the restarted engine really works, beyond reporting
  // that it started.
  void* block = ToolHelp().AllocMemory(64);
  EXPECT_NE(block, nullptr);
  ToolHelp().FreeMemory(block);
}

}  // namespace
