// BuildResSnapshot and LoadResSnapshot on generated folders.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BlockCache.h"
#include "Build.h"
#include "Checksums.h"
#include "FileIo.h"
#include "LinkedBuffer.h"
#include "Snapshot.h"
#include "SnapshotFormat.h"
#include "TestSupport.h"

namespace dth {
namespace {

// Builds snapshots of generated folders and checks them in three ways: byte for byte against a
// hand-assembled image, by loading damaged images that must be refused, and by searching a
// previous version for data that moved. A comparison test first builds a base folder and saves its
// snapshot, then passes both to a second build and inspects its records and counters. File
// contents come from a seeded generator, so expected checksums and offsets can be recomputed in
// the test. Times are set by hand, because an unchanged size and write time let a build reuse a
// previous record without reading the file.
constexpr uint64_t kCreated = 0x01D9000000000000ull;
constexpr uint64_t kWritten = 0x01D9111111111110ull;

// Opens with attribute access only, which is enough to set times. Windows hands out a folder
// handle only with FILE_FLAG_BACKUP_SEMANTICS. The null argument leaves the access time as it is.
// A failed assertion here leaves this function but not the calling test.
void SetTimes(const std::wstring& path, uint64_t created, uint64_t written, bool folder) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME c{static_cast<DWORD>(created), static_cast<DWORD>(created >> 32)};
  FILETIME w{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
  SetFileTime(h, &c, nullptr, &w);
  CloseHandle(h);
}

// A linear congruential generator. It emits the top byte of each state, because the low bits of
// such a generator repeat after short periods. The same size and seed give the same bytes again,
// so tests call it a second time instead of keeping the data.
std::string Pattern(uint32_t size, uint32_t seed) {
  std::string s(size, '\0');
  uint32_t x = seed;
  for (uint32_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// Content goes first and times last, since writing would replace the write time. A test that
// changes a file passes another time; with the default, a file of equal size would pass for
// unchanged.
void MakeFile(const std::wstring& path, const std::string& data, uint64_t written = kWritten) {
  ASSERT_TRUE(WriteWholeFile(path, data));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetTimes(path, kCreated, written, false);
}

// Initializes the toolhelp layer before each test and releases it afterwards. If the assertion in
// SetUp fails, the test body is skipped but TearDown still runs.
class BuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KVN_TOOLHELP_ROUTINES t{};
    t.Size = sizeof t;
    ASSERT_EQ(KVN_TOOLHELP_Initialize(&t), 0u);
  }
  void TearDown() override { KVN_TOOLHELP_Release(); }

  // Runs one build with defaults for a plain full one: flag 1, mode 0, no output file, no previous
  // version. An empty string means "not given" and is passed as null. The path pointers borrow
  // from the arguments, which outlive the call. The caller owns the returned chain and frees it;
  // null means failure, with the reason in GetLastError.
  KVN_LINKED_BUFFER* Build(const std::wstring& root, uint32_t flags = 1, uint32_t mode = 0,
                           const std::wstring& output = L"", const std::wstring& base = L"",
                           const std::wstring& existing = L"", KVN_RSS_PROGRESS_ROUTINE progress = nullptr,
                           void* user = nullptr) {
    KVN_RSS_BUILD_PARAMS p{};
    p.Size = sizeof p;
    p.Flags = flags;
    p.RootPath = root.c_str();
    p.OutputPath = output.empty() ? nullptr : output.c_str();
    p.BasePath = base.empty() ? nullptr : base.c_str();
    p.ExistingSnapshotPath = existing.empty() ? nullptr : existing.c_str();
    p.Mode = mode;
    // Cleared per build, so the counters a test reads belong to its latest Build call.
    result = {};
    result.Size = sizeof result;
    return BuildResSnapshot(&p, &result, progress, user);
  }

  // Records of a built snapshot by name.
  static std::map<std::wstring, KVN_RSS_RECORD*> ByName(KVN_LINKED_BUFFER* chain) {
    // The mapped pointers lead into the chain itself and die with it, so tests copy out what they
    // need before freeing. A repeated name would overwrite the earlier entry.
    std::map<std::wstring, KVN_RSS_RECORD*> out;
    for (KVN_LINKED_BUFFER* n = chain; n; n = n->Next) {
      // The 8-byte header sits at the front of the first node. The walk steps by record length and
      // relies on records not straddling nodes.
      for (uint32_t at = n == chain ? 8 : 0; at < n->Length;) {
        auto* r = reinterpret_cast<KVN_RSS_RECORD*>(n->Data + at);
        uint32_t chars = 0;
        const wchar_t* name = RecordName(r, &chars);
        out[std::wstring(name, chars)] = r;
        at += r->Length;
      }
    }
    return out;
  }

  // Joins the nodes, so that a comparison does not depend on how records are spread over them.
  static std::string Flat(KVN_LINKED_BUFFER* chain) {
    std::string s;
    for (; chain; chain = chain->Next) s.append(reinterpret_cast<char*>(chain->Data), chain->Length);
    return s;
  }

  KVN_RSS_BUILD_RESULT result{};
};

// Pokes values into an image at absolute offsets. It does not grow the string, so bytes must have
// its full size before the first write.
struct Writer {
  std::string bytes;
  void U32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  void U64(uint32_t at, uint64_t v) { std::memcpy(&bytes[at], &v, 8); }
  // An entry's identifier is the MD5 of its path in upper case, without a terminator. The caller
  // passes the path already in upper case, such as "D\A.TXT".
  void Id(uint32_t at, const std::string& ansiPath) {
    uint8_t d[16];
    Md5(ansiPath.data(), ansiPath.size(), d);
    std::memcpy(&bytes[at], d, 16);
  }
  // A name block is a 4-byte length that counts itself, the UTF-16 text and a 2-byte NUL: 2n + 6
  // bytes, so 8 for "d" and 20 for "d\a.txt". The NUL is not written here; it comes from the
  // zero-filled image.
  void Name(uint32_t at, const std::wstring& name) {
    U32(at, static_cast<uint32_t>(2 * name.size() + 6));
    std::memcpy(&bytes[at + 4], name.data(), 2 * name.size());
  }
};

// What the file system reports; Wine keeps no creation time of its own and marks new files archived.
struct Found {
  uint64_t created = 0;
  uint32_t attributes = 0;
};
// Returns zeros when the entry is missing, so a golden comparison then fails on the differing
// bytes. The attributes are masked with 0xB7, because the records hold the masked value.
Found FindEntry(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return {};
  FindClose(h);
  return {(uint64_t{fd.ftCreationTime.dwHighDateTime} << 32) | fd.ftCreationTime.dwLowDateTime,
          static_cast<uint32_t>(fd.dwFileAttributes & 0xB7)};
}

// The exact bytes of a small snapshot: folder "d" and file "d\a.txt" holding "hello".
std::string GoldenSnapshot(Found folder = {kCreated, 0x10}, Found file = {kCreated, 0x80}) {
  // With the default arguments the image does not depend on the disk, which suits the damage
  // tests; the comparison with a real build passes in what FindEntry reported. The total is 8 +
  // 112 + 136 = 256.
  Writer w;
  w.bytes.assign(256, '\0');
  w.U32(0, 256);
  w.U32(4, 2);
  // Folder record at 8, 112 bytes.
  w.U32(8 + 0, 112);
  // The fixed part of a record takes 104 bytes and the name block follows at once: 104 + 8 = 112,
  // the length of this record.
  w.U32(8 + 4, 104);
  w.U32(8 + 8, 1);
  w.Id(8 + 16, "D");
  w.U32(8 + 32, 104);
  w.U32(8 + 36, folder.attributes);
  w.U64(8 + 40, folder.created);
  w.U64(8 + 48, kWritten);
  w.Name(8 + 104, L"d");
  // File record at 120, 136 bytes.
  const uint32_t f = 120;
  // The name block runs from 104 to 124 and the CRC table from 124 to 136, which is already a
  // multiple of 8, so no padding is needed.
  w.U32(f + 0, 136);
  w.U32(f + 4, 104);
  w.Id(f + 16, "D\\A.TXT");
  w.U32(f + 32, 104);
  w.U32(f + 36, file.attributes);
  w.U64(f + 40, file.created);
  w.U64(f + 48, kWritten);
  w.U64(f + 56, 5);
  w.U32(f + 76, 0x100000);
  w.U32(f + 80, 0x10000);
  w.U32(f + 84, 124);
  w.Name(f + 104, L"d\\a.txt");
  // A table starts with its own length and its entry count, 4 bytes each. One 4-byte CRC makes 12.
  w.U32(f + 124, 12);
  w.U32(f + 128, 1);
  w.U32(f + 132, 0x3610A686);  // CRC-32 of "hello"
  return w.bytes;
}

// Puts on disk the tree that GoldenSnapshot describes.
class GoldenTree : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    CreateDirectoryW((dir.path() + L"d").c_str(), nullptr);
    MakeFile(dir.path() + L"d\\a.txt", "hello");
    // Comes last, because creating a.txt inside the folder changes the folder's own write time.
    SetTimes(dir.path() + L"d", kCreated, kWritten, true);
  }
  ScratchFolder dir{L"golden"};
};

TEST_F(GoldenTree, SnapshotBytesAndOutputFile) {
  const std::wstring out = dir.path() + L"$ResMetadata$\\ResSnapshot.dat";
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 1, 0, out);
  ASSERT_NE(chain, nullptr) << GetLastError();
  // Creation times and attributes are taken from the disk, so the comparison holds on systems that
  // do not keep the values set above.
  const std::string golden = GoldenSnapshot(FindEntry(dir.path() + L"d"), FindEntry(dir.path() + L"d\\a.txt"));
  EXPECT_EQ(Flat(chain), golden);
  EXPECT_EQ(ReadWholeFile(out), golden);
  EXPECT_EQ(result.Size, 200u);
  EXPECT_EQ(result.TotalBytes, 5u);
  EXPECT_EQ(result.FolderCount, 1u);
  EXPECT_EQ(result.FileCount, 1u);
  // Without a previous snapshot the file counts as changed, with its 5 bytes in one segment.
  EXPECT_EQ(result.ChangedFiles, 1u);
  EXPECT_EQ(result.ChangedBytes, 5u);
  EXPECT_EQ(result.ChangedSegments, 1u);
  FreeLinkedBuffer(chain);

  // Built again with the first as its previous snapshot (the metadata folder is skipped by the walk).
  chain = Build(dir.path(), 0, 0, L"", dir.path(), out);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(Flat(chain), golden);
  // Size and write time match the previous record, so nothing counts as changed and the bytes must
  // come out the same.
  EXPECT_EQ(result.ChangedFiles, 0u);
  FreeLinkedBuffer(chain);
}

TEST_F(GoldenTree, EveryValidationRuleRejectsItsDamagedVariant) {
  // One way to spoil the golden image: 32-bit values written over it in order, with a label for
  // the failure message.
  struct Damage {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> writes;  // u32 values at offsets
  };
  const uint32_t f = 120;
  // An identifier the loader treats specially: a record carrying it may lack a name, shown by a
  // name offset of 0. Any other offset is still checked.
  const uint32_t reserved[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x0300464D};
  // Offsets are relative to the file record at f or the folder record at 8. The name length 40
  // would end at 104 + 40 = 144, past 136. The NUL case overwrites the last letter and the
  // terminator with "xx". The odd offset 105 keeps a 6-byte block inside the 112 bytes, so parity
  // alone is wrong. A CRC table at 120 overlaps the name, which ends at 124. Its length 11 is one
  // short of the 12 that one entry needs, and 16 would end at 140.
  const Damage cases[] = {
      {"record shorter than 96", {{f, 88}}},
      {"length not a multiple of 8", {{f, 132}}},
      {"header size below 96", {{f + 4, 95}}},
      {"name offset below 96", {{f + 32, 92}}},
      {"name block past the record", {{f + 104, 40}}},
      {"name block of 5 bytes", {{f + 104, 5}}},
      {"name without its NUL", {{f + 104 + 16, 0x00780078}}},
      // A folder name block of 6 bytes that would pass at 106 but starts on an odd byte.
      {"odd name offset", {{8 + 32, 105}, {8 + 105, 6}}},
      // A reserved identifier does not excuse a name offset that points anywhere.
      {"reserved identifier, name far past the record",
       {{f + 16, reserved[0]},
        {f + 20, reserved[1]},
        {f + 24, reserved[2]},
        {f + 28, reserved[3]},
        {f + 32, 0x7FFFFFF0}}},
      {"reserved identifier, odd name offset",
       {{f + 16, reserved[0]}, {f + 20, reserved[1]}, {f + 24, reserved[2]}, {f + 28, reserved[3]}, {f + 32, 105}}},
      {"segment size", {{f + 76, 0x200000}}},
      {"sub-segment size", {{f + 80, 0x8000}}},
      {"CRC table inside the name", {{f + 84, 120}}},
      {"CRC table misaligned", {{f + 84, 126}}},
      {"CRC count", {{f + 128, 2}}},
      {"CRC table too short", {{f + 124, 11}}},
      {"CRC table past the record", {{f + 124, 16}}},
      {"sub-segment map without entropy", {{f + 96, 128}}},
      {"total past the file", {{0, 257}}},
      {"more records than present", {{4, 3}}},
      {"folder length not a multiple of 8", {{8, 116}}},
  };
  const std::wstring path = dir.path() + L"damaged.dat";
  // Patches a fresh image, loads it and returns 0 when it was accepted, else the error. The
  // all-ones total switches off the size comparison, so it cannot hide the rule under test. The
  // error is read before the free call, which might change it.
  auto load = [&](const std::vector<std::pair<uint32_t, uint32_t>>& writes) {
    std::string bytes = GoldenSnapshot();
    for (const auto& [at, value] : writes) std::memcpy(&bytes[at], &value, 4);
    EXPECT_TRUE(WriteWholeFile(path, bytes));
    SetLastError(0);
    KVN_LINKED_BUFFER* chain = LoadResSnapshot(path.c_str(), ~0ull);
    const DWORD error = GetLastError();
    FreeLinkedBuffer(chain);
    return chain ? 0 : error;
  };
  for (const Damage& d : cases) EXPECT_EQ(load(d.writes), KVN_ERROR_BAD_RES_SNAPSHOT) << d.what;
  // The same shapes at an even offset, and a reserved identifier without a name, are sound.
  EXPECT_EQ(load({{8 + 32, 106}, {8 + 106, 6}}), 0u);
  // These controls show that the rejections above come from the broken rule, not from the special
  // identifier or the short name block as such.
  EXPECT_EQ(
      load({{f + 16, reserved[0]}, {f + 20, reserved[1]}, {f + 24, reserved[2]}, {f + 28, reserved[3]}, {f + 32, 0}}),
      0u);

  // The expected file total: equal or all-ones passes, anything else fails.
  const std::wstring good = dir.path() + L"good.dat";
  ASSERT_TRUE(WriteWholeFile(good, GoldenSnapshot()));
  // The golden image holds one file of 5 bytes, so 5 is its true total.
  for (uint64_t expected : {5ull, ~0ull}) {
    KVN_LINKED_BUFFER* chain = LoadResSnapshot(good.c_str(), expected);
    EXPECT_NE(chain, nullptr) << expected;
    if (chain) EXPECT_EQ(Flat(chain), GoldenSnapshot());
    FreeLinkedBuffer(chain);
  }
  EXPECT_EQ(LoadResSnapshot(good.c_str(), 6), nullptr);
  EXPECT_EQ(GetLastError(), KVN_ERROR_BAD_RES_SNAPSHOT);
}

TEST_F(BuildTest, LoaderKeepsEveryRecordInOneNode) {
  ScratchFolder dir(L"bignode");
  // About 2.7 MB of records, so the file is read into several 1 MiB nodes and records straddle them.
  KVN_LINKED_BUFFER* head = AllocLinkedBuffer(8);
  auto* header = reinterpret_cast<KVN_RSS_HEADER*>(head->Data);
  *header = {8, 0};
  KVN_LINKED_BUFFER* last = head;
  uint64_t total = 0;
  for (uint32_t i = 0; i < 9000; ++i) {
    const std::wstring name = L"folder_with_a_rather_long_name\\and_a_file_name_that_is_long_too_" + std::to_wstring(i);
    const uint32_t id[4] = {i, ~i, i * 7, 1};
    // Two of three records also carry an entropy table and sizes grow with i, so record lengths
    // vary and the 1 MiB borders fall at different places inside records.
    last->Next = NewSnapshotRecord(i % 3 ? KVN_RECORD_ENTROPY_TABLE : 0, id, name.c_str(), i * 1000ull);
    last = last->Next;
    header->TotalLength += last->Length;
    ++header->RecordCount;
    // The sizes add up to 40,495,500,000, more than 32 bits can hold, so the loader's total must
    // be 64 bits wide.
    total += i * 1000ull;
  }
  const std::string expected = Flat(head);
  const std::wstring path = dir.path() + L"snap.dat";
  ASSERT_EQ(WriteChainToFile(path, head, header->TotalLength), 0u);
  FreeLinkedBuffer(head);
  KVN_LINKED_BUFFER* loaded = LoadResSnapshot(path.c_str(), total);
  ASSERT_NE(loaded, nullptr) << GetLastError();
  EXPECT_EQ(Flat(loaded), expected);
  // The loader must not reach its goal by merging everything into one node.
  EXPECT_NE(loaded->Next, nullptr);
  for (KVN_LINKED_BUFFER* n = loaded; n; n = n->Next) {
    uint32_t at = n == loaded ? 8 : 0;
    while (at < n->Length) at += reinterpret_cast<KVN_RSS_RECORD*>(n->Data + at)->Length;
    // A record reaching into the next node would carry the walk past the node's length.
    EXPECT_EQ(at, n->Length);
  }
  FreeLinkedBuffer(loaded);
}

TEST_F(BuildTest, RecordChecksumsRefuseWhatIsNoFileRecord) {
  KVN_LINKED_BUFFER* data = AllocLinkedBuffer(10);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ComputeRecordChecksums(nullptr, data), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  const uint32_t id[4] = {1, 2, 3, 4};
  KVN_LINKED_BUFFER* folder = NewSnapshotRecord(KVN_RECORD_FOLDER, id, L"d", 0);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(ComputeRecordChecksums(reinterpret_cast<KVN_RSS_RECORD*>(folder->Data), data),
            static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  // The record claims 11 bytes and the chain holds 10, so the data runs out during the
  // computation.
  KVN_LINKED_BUFFER* file = NewSnapshotRecord(0, id, L"a", 11);
  ASSERT_NE(file, nullptr);
  auto* record = reinterpret_cast<KVN_RSS_RECORD*>(file->Data);
  EXPECT_EQ(ComputeRecordChecksums(record, data), static_cast<uint32_t>(ERROR_SCOPE_NOT_FOUND));
  // A record whose CRC table lies outside it fails the loader's rules: nothing is written through it.
  const uint32_t table = record->Crc32Table_p;
  // The first offset outside the record. The call must refuse it before storing any checksum.
  record->Crc32Table_p = record->Length;
  EXPECT_EQ(ComputeRecordChecksums(record, data), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  record->Crc32Table_p = table;
  FreeLinkedBuffer(file);
  FreeLinkedBuffer(folder);
  FreeLinkedBuffer(data);
}

// Puts the same kind of names at the root and one level down. The root entries vanish whatever
// their letter case, as GAMEVER.VER shows, while x\Gamever.ver stays.
TEST_F(BuildTest, RootSkipNamesApplyOnlyAtTheRoot) {
  ScratchFolder dir(L"skip");
  CreateDirectoryW((dir.path() + L"$ResMetadata$").c_str(), nullptr);
  MakeFile(dir.path() + L"$ResMetadata$\\ResBaseInfo.dat", "x");
  MakeFile(dir.path() + L"GAMEVER.VER", "v");
  MakeFile(dir.path() + L"KNetTaskStatus.tmp", "t");
  CreateDirectoryW((dir.path() + L"x").c_str(), nullptr);
  MakeFile(dir.path() + L"x\\Gamever.ver", "v");
  MakeFile(dir.path() + L"x\\dirsz.sz", "d");
  KVN_LINKED_BUFFER* chain = Build(dir.path());
  ASSERT_NE(chain, nullptr);
  const auto records = ByName(chain);
  // The folder x and the two files in it; the metadata folder leaves no record either.
  EXPECT_EQ(records.size(), 3u);
  EXPECT_TRUE(records.count(L"x") && records.count(L"x\\Gamever.ver") && records.count(L"x\\dirsz.sz"));
  EXPECT_EQ(result.FolderCount, 1u);
  EXPECT_EQ(result.FileCount, 2u);
  FreeLinkedBuffer(chain);
}

TEST_F(BuildTest, ExcludeFiltersSkipMatchingEntries) {
  ScratchFolder dir(L"filters");
  CreateDirectoryW((dir.path() + L"$ResMetadata$").c_str(), nullptr);
  // The filter file is a 4-byte length that counts itself, then UTF-16 text with a NUL.
  // "Save|*.log" has 10 characters, so the length is 4 + 20 + 2 = 26.
  std::string file(4, '\0');
  for (wchar_t c : std::wstring(L"Save|*.log")) file.append({static_cast<char>(c), 0});
  file.append({0, 0});
  const uint32_t used = static_cast<uint32_t>(file.size());
  std::memcpy(&file[0], &used, 4);
  ASSERT_TRUE(WriteWholeFile(dir.path() + L"$ResMetadata$\\ExcludeUpdateFilters.dat", file));
  CreateDirectoryW((dir.path() + L"save").c_str(), nullptr);
  MakeFile(dir.path() + L"save\\slot.dat", "s");
  MakeFile(dir.path() + L"saved", "s");
  MakeFile(dir.path() + L"a.log", "l");
  CreateDirectoryW((dir.path() + L"logs").c_str(), nullptr);
  MakeFile(dir.path() + L"logs\\a.log", "l");
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 1 | KVN_BUILD_EXCLUDE_FILTERS);
  ASSERT_NE(chain, nullptr);
  // "Save" takes the folder save, despite the letter case, along with its contents, but not
  // "saved", so the whole name must match. "*.log" takes a.log at the root and leaves logs\a.log.
  const auto records = ByName(chain);
  EXPECT_EQ(records.size(), 3u);
  EXPECT_TRUE(records.count(L"saved") && records.count(L"logs") && records.count(L"logs\\a.log"));
  FreeLinkedBuffer(chain);
  // Without flag 4 the filters are ignored.
  chain = Build(dir.path(), 1);
  // save, save\slot.dat, saved, a.log, logs and logs\a.log. The metadata folder is still left out.
  EXPECT_EQ(ByName(chain).size(), 6u);
  FreeLinkedBuffer(chain);
}

// Checks tables at the edges of the 1 MiB segment and 64 KiB sub-segment. An empty file has 0
// entries in both tables, 0x100000 bytes give 1 and 16, one byte more gives 2 and 17, and the
// largest size gives 4 and 49.
TEST_F(BuildTest, SegmentBoundarySizes) {
  ScratchFolder dir(L"sizes");
  const uint32_t sizes[] = {0, 0x100000 - 1, 0x100000, 0x100000 + 1, 3 * 0x100000 + 5};
  std::map<std::wstring, std::string> contents;
  for (uint32_t size : sizes) {
    const std::wstring name = L"f" + std::to_wstring(size);
    contents[name] = Pattern(size, size + 7);
    MakeFile(dir.path() + name, contents[name]);
  }
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 1 | KVN_BUILD_ENTROPY);
  ASSERT_NE(chain, nullptr) << GetLastError();
  const auto records = ByName(chain);
  ASSERT_EQ(records.size(), 5u);
  for (auto& [name, data] : contents) {
    KVN_RSS_RECORD* r = records.at(name);
    const uint64_t s = UnitCount(data.size(), kSegmentSize), t = UnitCount(data.size(), kSubSegmentSize);
    ASSERT_EQ(TableAt(r, r->Crc32Table_p)->Count, s) << data.size();
    ASSERT_EQ(TableAt(r, r->EntropyTable_p)->Count, t) << data.size();
    for (uint64_t i = 0; i < s; ++i) {
      const size_t from = i * kSegmentSize;
      // The last unit can be short: for 0x100001 bytes the second segment covers a single byte.
      // Its checksum covers just those bytes, without padding.
      const size_t len = std::min<size_t>(kSegmentSize, data.size() - from);
      EXPECT_EQ(Crc32Entries(r)[i], Crc32(data.data() + from, len)) << data.size() << " segment " << i;
    }
    for (uint64_t k = 0; k < t; ++k) {
      const size_t from = k * kSubSegmentSize;
      const size_t len = std::min<size_t>(kSubSegmentSize, data.size() - from);
      EXPECT_EQ(EntropyEntries(r)[k], EntropySum(data.data() + from, len)) << data.size() << " sub " << k;
    }
  }
  // One term per file in the order of sizes; the empty file adds no segment.
  EXPECT_EQ(result.ChangedSegments, 0u + 1 + 1 + 2 + 4);
  FreeLinkedBuffer(chain);
}

TEST_F(BuildTest, CompareModeReusesUnchangedFilesWithoutReading) {
  ScratchFolder dir(L"compare");
  MakeFile(dir.path() + L"same.bin", Pattern(300000, 1));
  MakeFile(dir.path() + L"edited.bin", Pattern(300000, 2));
  MakeFile(dir.path() + L"gone.bin", Pattern(1234, 3));
  const std::wstring snap = dir.path() + L"$ResMetadata$\\ResSnapshot.dat";
  KVN_LINKED_BUFFER* first = Build(dir.path(), 1, 0, snap);
  ASSERT_NE(first, nullptr);
  // Copied out now, because the record disappears with the chain on the next line.
  const uint32_t sameCrc = Crc32Entries(ByName(first).at(L"same.bin"))[0];
  FreeLinkedBuffer(first);

  // The length stays 300000, so the write time, one second later, is what reveals the edit.
  MakeFile(dir.path() + L"edited.bin", Pattern(300000, 4), kWritten + 10000000);
  DeleteFileW((dir.path() + L"gone.bin").c_str());
  // same.bin cannot be opened at all while this handle lives; its size and time are unchanged.
  HANDLE lock = CreateFileW((dir.path() + L"same.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  KVN_LINKED_BUFFER* second = Build(dir.path(), 0, 0, L"", dir.path(), snap);
  // Closed before the assertions, so a failure does not leave the file locked.
  CloseHandle(lock);
  ASSERT_NE(second, nullptr) << GetLastError();
  const auto records = ByName(second);
  // The checksum can only have come from the previous record, since the file was locked against
  // reading.
  EXPECT_EQ(Crc32Entries(records.at(L"same.bin"))[0], sameCrc);
  const std::string edited = Pattern(300000, 4);
  EXPECT_EQ(Crc32Entries(records.at(L"edited.bin"))[0], Crc32(edited.data(), edited.size()));
  EXPECT_EQ(result.ChangedFiles, 1u);
  EXPECT_EQ(result.ChangedBytes, 300000u);
  // gone.bin is in the previous snapshot but no longer on disk; its 1234 bytes are known from its
  // old record.
  EXPECT_EQ(result.RemovedFiles, 1u);
  EXPECT_EQ(result.RemovedBytes, 1234u);
  FreeLinkedBuffer(second);

  // With flag 1 every file is read, so the locked file now fails the build.
  lock = CreateFileW((dir.path() + L"same.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(Build(dir.path(), 1, 0, L"", dir.path(), snap), nullptr);
  // Read before CloseHandle, which could replace the error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(lock);
}

// Separates two failures: a previous snapshot with bad contents is dropped and the build goes on
// without it, while one that cannot be opened ends the build.
TEST_F(BuildTest, DamagedPreviousSnapshotFallsBackToAFullBuild) {
  ScratchFolder dir(L"damaged_prev");
  MakeFile(dir.path() + L"a.bin", Pattern(1000, 1));
  const std::wstring snap = dir.path() + L"$ResMetadata$\\ResSnapshot.dat";
  CreateDirectoryW((dir.path() + L"$ResMetadata$").c_str(), nullptr);
  ASSERT_TRUE(WriteWholeFile(snap, "not a snapshot at all"));
  // The same path serves as previous snapshot and as output, so the damaged file is replaced by a
  // good one for the next build.
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 0, 0, snap, dir.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  EXPECT_EQ(result.ChangedFiles, 1u);
  FreeLinkedBuffer(chain);
  // The rewritten snapshot serves the next build again.
  chain = Build(dir.path(), 0, 0, L"", dir.path(), snap);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(result.ChangedFiles, 0u);
  FreeLinkedBuffer(chain);
  // A previous snapshot that cannot be read at all still fails the build.
  EXPECT_EQ(Build(dir.path(), 0, 0, L"", dir.path(), dir.path() + L"missing.dat"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(GoldenTree, PreviousSnapshotWithTrailingBytesServesTheBuild) {
  // The loader accepts bytes after the last record; the build reads only the records the header counts.
  CreateDirectoryW((dir.path() + L"$ResMetadata$").c_str(), nullptr);
  const std::wstring snap = dir.path() + L"$ResMetadata$\\ResSnapshot.dat";
  // The header still says 256 bytes and 2 records. A build that walked to the end of the file
  // would take the 64 zeros for records.
  ASSERT_TRUE(WriteWholeFile(
      snap, GoldenSnapshot(FindEntry(dir.path() + L"d"), FindEntry(dir.path() + L"d\\a.txt")) + std::string(64, '\0')));
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 0, 0, L"", dir.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  EXPECT_EQ(result.ChangedFiles, 0u);
  // Trailing bytes must not show up as entries that have disappeared, either.
  EXPECT_EQ(result.RemovedFiles + result.RemovedFolders, 0u);
  FreeLinkedBuffer(chain);
}

// Swaps the two halves of a file, so each segment is found whole at another segment position. The
// second folder stands for the new version, while base keeps the old bytes for the comparison.
TEST_F(BuildTest, ModeOneFindsSwappedSegments) {
  ScratchFolder base(L"swap_base"), now(L"swap_now");
  const std::string a = Pattern(0x100000, 11), b = Pattern(0x100000, 12);
  MakeFile(base.path() + L"big.bin", a + b);
  const std::wstring snap = base.path() + L"prev.dat";
  KVN_LINKED_BUFFER* prev = Build(base.path(), 1, 0, snap);
  ASSERT_NE(prev, nullptr);
  FreeLinkedBuffer(prev);
  MakeFile(now.path() + L"big.bin", b + a, kWritten + 1);
  KVN_LINKED_BUFFER* chain = Build(now.path(), 0, 1, L"", base.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  KVN_RSS_RECORD* r = ByName(chain).at(L"big.bin");
  ASSERT_NE(SegmentMapEntries(r), nullptr);
  // A map entry is indexed by the new segment and holds the byte offset in the previous version:
  // the new first segment was the old second one.
  EXPECT_EQ(SegmentMapEntries(r)[0], 0x100000u);
  EXPECT_EQ(SegmentMapEntries(r)[1], 0u);
  EXPECT_EQ(result.RelocatedSegments, 2u);
  EXPECT_EQ(result.RelocatedBytes, 0x200000u);
  EXPECT_EQ(result.RelocatedFiles, 1u);
  // Relocated segments still count as changed; the two counters overlap.
  EXPECT_EQ(result.ChangedSegments, 2u);
  FreeLinkedBuffer(chain);
}

// Drops the first 64 KiB of the old file. The move is no multiple of a segment but is one of a
// sub-segment, and the base build records an entropy table at that finer step.
TEST_F(BuildTest, ModeTwoFindsAShiftedSegmentBySignature) {
  ScratchFolder base(L"sig_base"), now(L"sig_now");
  const std::string head = Pattern(0x10000, 20), body = Pattern(0x100000, 21), tail = Pattern(0x100000, 22);
  MakeFile(base.path() + L"g.pak", head + body + tail);
  const std::wstring snap = base.path() + L"prev.dat";
  FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
  // The body now starts the file: found 64 KiB into the previous version.
  MakeFile(now.path() + L"g.pak", body + tail, kWritten + 1);
  KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 2, L"", base.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  KVN_RSS_RECORD* r = ByName(chain).at(L"g.pak");
  // The old file had the body at 0x10000 and the tail at 0x10000 + 0x100000 = 0x110000; the new
  // one has them 64 KiB earlier.
  EXPECT_EQ(SegmentMapEntries(r)[0], 0x10000u);
  EXPECT_EQ(result.SignatureFoundSegments, 2u);
  // Each segment took one check, so no wrong candidate was compared.
  EXPECT_EQ(result.SignatureCheckedSegments, 2u);
  EXPECT_EQ(SegmentMapEntries(r)[1], 0x110000u);
  FreeLinkedBuffer(chain);
}

// Puts 1000 bytes in front of the old content, a shift that is no multiple of a sub-segment, so
// stepping through old 64 KiB borders would not find it.
TEST_F(BuildTest, ModeThreeFindsSegmentsAtAnyByteShift) {
  ScratchFolder base(L"roll_base"), now(L"roll_now");
  const std::string x = Pattern(3 * 0x100000, 30);
  MakeFile(base.path() + L"g.pak", x);
  const std::wstring snap = base.path() + L"prev.dat";
  FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
  MakeFile(now.path() + L"g.pak", Pattern(1000, 31) + x, kWritten + 1);
  KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 3, L"", base.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  KVN_RSS_RECORD* r = ByName(chain).at(L"g.pak");
  // Segment 0 starts with the 1000 new bytes, which have no source; all ones marks a segment
  // without a match.
  EXPECT_EQ(SegmentMapEntries(r)[0], ~0ull);
  // New offset 0x100000 holds what stood 1000 bytes earlier in the old file.
  EXPECT_EQ(SegmentMapEntries(r)[1], 0x100000u - 1000);
  EXPECT_EQ(SegmentMapEntries(r)[2], 0x200000u - 1000);
  EXPECT_EQ(result.RollingFoundSegments, 2u);
  EXPECT_EQ(result.RollingFoundBytes, 0x200000u);
  EXPECT_EQ(result.RollingFoundFiles, 1u);
  // A lower bound, since the unmatched first segment may be searched too.
  EXPECT_GE(result.RollingSearchedSegments, 2u);
  FreeLinkedBuffer(chain);
}

// Both new versions contain the old 2 MiB at a shift of 1000 bytes, so a rolling search would find
// a segment in either. The new size decides: 4 MiB is searched and 5 MiB is not.
TEST_F(BuildTest, GrowthAboveAQuarterSkipsTheRollingSearch) {
  const std::string x = Pattern(2 * 0x100000, 40);
  struct Case {
    uint32_t newSize;
    bool rolling;
  };
  for (const Case c : {Case{5 * 0x100000, false}, Case{4 * 0x100000, true}}) {
    ScratchFolder base(L"grow_base"), now(L"grow_now");
    MakeFile(base.path() + L"g.pak", x);
    const std::wstring snap = base.path() + L"prev.dat";
    FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
    // New bytes in front, the old file, then filler up to exactly newSize.
    MakeFile(now.path() + L"g.pak", Pattern(1000, 41) + x + Pattern(c.newSize - 1000 - x.size(), 42), kWritten + 1);
    KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 3, L"", base.path(), snap);
    ASSERT_NE(chain, nullptr) << GetLastError();
    EXPECT_EQ(result.RollingSearchedSegments != 0, c.rolling) << c.newSize;
    EXPECT_EQ(result.RollingFoundSegments != 0, c.rolling) << c.newSize;
    FreeLinkedBuffer(chain);
  }
}

// Builds a segment that does not exist as a whole in the old file although each of its 64 KiB
// pieces does, so the finer search has to find them one by one.
TEST_F(BuildTest, ModeFourFindsScatteredPiecesOnTheWorkerPool) {
  ScratchFolder base(L"sub_base"), now(L"sub_now");
  const std::string x = Pattern(3 * 0x100000, 50);
  MakeFile(base.path() + L"g.pak", x);
  const std::wstring snap = base.path() + L"prev.dat";
  FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
  // Segment 1 made of sixteen 64 KiB pieces, each taken at its own byte shift.
  std::string middle;
  std::vector<uint64_t> offsets;
  for (uint32_t k = 0; k < 16; ++k) {
    // The extra shift grows from 77 bytes to 1232, so no two neighbouring pieces continue each
    // other. The last piece reaches slightly beyond 0x200000, which x still covers.
    const uint64_t at = (16 + k) * 0x10000ull + 77 * (k + 1);
    offsets.push_back(at);
    middle += x.substr(at, 0x10000);
  }
  MakeFile(now.path() + L"g.pak", x.substr(0, 0x100000) + middle + x.substr(0x200000), kWritten + 1);
  KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 4, L"", base.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  KVN_RSS_RECORD* r = ByName(chain).at(L"g.pak");
  ASSERT_NE(SubSegmentMapEntries(r), nullptr);
  KVN_RSS_TABLE* table = TableAt(r, r->SubSegmentMap_p);
  ASSERT_EQ(table->Count, 16u);  // compacted to the pieces found
  EXPECT_EQ(table->Length, 16u * 8 + 8);
  // The record ends directly behind the compacted map, so its length shrank along with the table.
  EXPECT_EQ(r->Length, r->SubSegmentMap_p + table->Length);
  // An entry packs the new sub-segment index into the bits from 40 upwards and the old byte offset
  // below. For k = 0 that is index 16 and offset 0x10004D.
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(SubSegmentMapEntries(r)[k], offsets[k] + (uint64_t{16 + k} << 40)) << k;
  // The segment as a whole stays unmatched; its pieces are listed in the sub-segment map instead.
  EXPECT_EQ(SegmentMapEntries(r)[1], ~0ull);
  EXPECT_EQ(result.SubSegmentFoundSegments, 1u);
  EXPECT_EQ(result.SubSegmentFoundBytes, 0x100000u);
  EXPECT_EQ(result.RollingFoundSegments, 0u);
  // The header's total follows the shrunken record.
  uint32_t sum = 8;
  // Starts at the second node, because the first one holds just the 8 header bytes already in sum.
  for (KVN_LINKED_BUFFER* n = chain->Next; n; n = n->Next) sum += n->Length;
  EXPECT_EQ(reinterpret_cast<KVN_RSS_HEADER*>(chain->Data)->TotalLength, sum);
  FreeLinkedBuffer(chain);
}

// Each row changes a few parameters and names the expected error, 0 meaning success.
TEST_F(BuildTest, ParameterChecks) {
  ScratchFolder dir(L"params");
  struct Case {
    uint32_t size, flags, mode;
    bool base, existing;
    uint64_t window;
    DWORD error;
  };
  // Size 39 is one byte short. A base needs a previous snapshot and mode 1 needs a base. Mode 2
  // has both but lacks the entropy flag. A window of 0 is accepted, 0x800000 is too small,
  // 0x8000000 is accepted and 0x40000001 is refused with an error of its own.
  const Case cases[] = {
      {39, 0, 0, false, false, 0, ERROR_INSUFFICIENT_BUFFER},
      {40, 0, 0, true, false, 0, ERROR_INVALID_PARAMETER},
      {40, 0, 1, false, false, 0, ERROR_INVALID_PARAMETER},
      {40, 0, 2, true, true, 0, ERROR_INVALID_PARAMETER},
      {40, 0, 0, false, false, 0x800000, ERROR_INVALID_PARAMETER},
      {40, 0, 0, false, false, 0x40000001, ERROR_NOT_SUPPORTED},
      {40, 0, 0, false, false, 0, 0},
      {40, 0, 0, false, false, 0x8000000, 0},
  };
  for (const Case& c : cases) {
    KVN_RSS_BUILD_PARAMS p{};
    p.Size = c.size;
    p.Flags = c.flags;
    p.RootPath = dir.path().c_str();
    p.BasePath = c.base ? dir.path().c_str() : nullptr;
    // The file does not exist, so a row with it can give ERROR_INVALID_PARAMETER only if the
    // parameters are checked before anything is opened.
    p.ExistingSnapshotPath = c.existing ? L"x.dat" : nullptr;
    p.Mode = c.mode;
    p.Window = c.window;
    result = {};
    result.Size = 200;
    KVN_LINKED_BUFFER* chain = BuildResSnapshot(&p, &result, nullptr, nullptr);
    EXPECT_EQ(chain == nullptr ? GetLastError() : 0u, c.error) << c.mode << " " << c.window;
    FreeLinkedBuffer(chain);
  }
  KVN_RSS_BUILD_PARAMS p{};
  p.Size = 40;
  p.RootPath = dir.path().c_str();
  result = {};
  // One byte short: the call fails and writes the size it needs back into the record.
  result.Size = 199;
  EXPECT_EQ(BuildResSnapshot(&p, &result, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(result.Size, 200u);
}

// A non-zero answer stops the build and becomes its last error. The user pointer carries a call
// counter.
uint32_t KVN_API CancelAtOnce(void* user, uint32_t kind, const wchar_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                              uint32_t, uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  ++*static_cast<int*>(user);
  return ERROR_CANCELLED;
}

TEST_F(BuildTest, ProgressAnswerCancelsWithoutOutput) {
  ScratchFolder dir(L"cancel");
  MakeFile(dir.path() + L"a.bin", "abc");
  int calls = 0;
  const std::wstring out = dir.path() + L"out.dat";
  EXPECT_EQ(Build(dir.path(), 1, 0, out, L"", L"", CancelAtOnce, &calls), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  // The first announcement already ends the build, and the output path stays untouched.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(FileExists(out));
}

// Two parallel lists: entry i of names belongs to entry i of calls.
struct ProgressLog {
  std::vector<std::vector<uint32_t>> calls;
  std::vector<std::wstring> names;
};

// Stores the numbers in argument order with the kind first, so index 2 is the file size and index
// 4 the segment's offset for a read call. The name is copied into a string, so the log does not
// depend on the pointer after the call. The answer 0 lets the build go on.
uint32_t KVN_API Record(void* user, uint32_t kind, const wchar_t* name, uint32_t a4, uint32_t a5, uint32_t a6,
                        uint32_t a7, uint32_t a8, uint32_t a9, uint32_t a10, KVN_RSS_BUILD_RESULT*) {
  auto* log = static_cast<ProgressLog*>(user);
  log->calls.push_back({kind, a4, a5, a6, a7, a8, a9, a10});
  log->names.push_back(name);
  return 0;
}

TEST_F(BuildTest, ProgressReportsFoldersAndSegments) {
  ScratchFolder dir(L"progress");
  CreateDirectoryW((dir.path() + L"sub").c_str(), nullptr);
  MakeFile(dir.path() + L"sub\\two.bin", Pattern(0x100001, 5));
  ProgressLog log;
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 1, 0, L"", L"", L"", Record, &log);
  ASSERT_NE(chain, nullptr);
  FreeLinkedBuffer(chain);
  // Two folder calls, for the root and for sub, then one call for each of the two segments of a
  // file that is one byte over 1 MiB.
  ASSERT_EQ(log.calls.size(), 4u);
  const uint32_t none = 0xFFFFFFFF;
  // A folder call has no numbers to report and fills all seven places with 0xFFFFFFFF.
  EXPECT_EQ(log.calls[0], (std::vector<uint32_t>{1, none, none, none, none, none, none, none}));
  EXPECT_EQ(log.names[0], L"");
  EXPECT_EQ(log.names[1], L"sub\\");
  EXPECT_EQ(log.calls[2], (std::vector<uint32_t>{2, 1, 0x100001, 0, 0, 0, 0, 0}));
  EXPECT_EQ(log.calls[3], (std::vector<uint32_t>{2, 1, 0x100001, 0, 0x100000, 0, 0x100000, 0}));
  EXPECT_EQ(log.names[3], L"sub\\two.bin");
}

TEST_F(BuildTest, SymbolicLinksAreNotFollowed) {
  ScratchFolder dir(L"links"), outside(L"outside");
  MakeFile(outside.path() + L"secret.txt", "s");
  MakeFile(dir.path() + L"game.exe", "g");
  // Creating a link can be refused, for example for want of the privilege; the test is then
  // skipped, not failed.
  if (!CreateSymbolicLinkW((dir.path() + L"escape").c_str(), outside.path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
    GTEST_SKIP() << "symbolic links unavailable here (" << GetLastError() << ")";
  KVN_LINKED_BUFFER* chain = Build(dir.path());
  ASSERT_NE(chain, nullptr);
  const auto records = ByName(chain);
  // The link gets no record of its own, and nothing from its target appears.
  EXPECT_EQ(records.size(), 1u);
  EXPECT_TRUE(records.count(L"game.exe"));
  FreeLinkedBuffer(chain);
  // Removes the link and not the folder it points to, before the scratch folders are cleaned up.
  RemoveDirectoryW((dir.path() + L"escape").c_str());
}

// The packed map entry for this match is 0, a real result that must not be taken for "nothing
// found".
TEST_F(BuildTest, ModeFourFindsAPieceAtTheStartOfThePreviousVersion) {
  ScratchFolder base(L"zero_base"), now(L"zero_now");
  const std::string x = Pattern(3 * 0x100000, 50);
  MakeFile(base.path() + L"g.pak", x);
  const std::wstring snap = base.path() + L"prev.dat";
  FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
  // Segment 0 keeps only its first 64 KiB; with no hint yet, that piece is candidate 0 at shift 0.
  MakeFile(now.path() + L"g.pak", x.substr(0, 0x10000) + Pattern(15 * 0x10000, 51) + x.substr(0x100000), kWritten + 1);
  KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 4, L"", base.path(), snap);
  ASSERT_NE(chain, nullptr) << GetLastError();
  KVN_RSS_RECORD* r = ByName(chain).at(L"g.pak");
  ASSERT_NE(SubSegmentMapEntries(r), nullptr);
  // The other 15 pieces are new random bytes, so the map shrinks to one entry.
  ASSERT_EQ(TableAt(r, r->SubSegmentMap_p)->Count, 1u);
  EXPECT_EQ(SubSegmentMapEntries(r)[0], 0u);  // offset 0, new index 0
  EXPECT_EQ(result.SubSegmentFoundSegments, 1u);
  EXPECT_EQ(result.SubSegmentFoundBytes, 0x10000u);
  FreeLinkedBuffer(chain);
}

// Adds the comparison as 0 or 1, so it counts the announced segment searches among the logged
// calls.
int SearchCalls(const ProgressLog& log) {
  int n = 0;
  for (const auto& call : log.calls) n += call[0] == KVN_PROGRESS_SEARCH_SEGMENT;
  return n;
}

// The old version must hold a segment plus a sub-segment, 0x100000 + 0x10000 = 0x110000 bytes,
// before a search starts; the first case has one byte less.
TEST_F(BuildTest, PreviousVersionBelowTheSearchFloorIsNeverSearched) {
  struct Case {
    uint32_t previousSize;
    int searches;
  };
  for (const Case c : {Case{0x10FFFF, 0}, Case{0x110000, 1}}) {
    ScratchFolder base(L"floor_base"), now(L"floor_now");
    const std::string x = Pattern(c.previousSize, 55);
    MakeFile(base.path() + L"g.pak", x);
    const std::wstring snap = base.path() + L"prev.dat";
    FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
    // One full segment whose bytes lie 100 bytes into the previous version.
    MakeFile(now.path() + L"g.pak", x.substr(100, 0x100000), kWritten + 1);
    // The segment needs 100 + 0x100000 old bytes and both sizes have them. A match therefore
    // exists in either case, and only the size decides.
    ProgressLog log;
    KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 4, L"", base.path(), snap, Record, &log);
    ASSERT_NE(chain, nullptr) << GetLastError();
    EXPECT_EQ(SearchCalls(log), c.searches) << c.previousSize;
    // The counters must agree with the absence of progress calls.
    if (!c.searches) EXPECT_EQ(result.RollingSearchedSegments + result.SubSegmentSearchedSegments, 0u);
    EXPECT_EQ(result.ChangedSegments, 1u);
    FreeLinkedBuffer(chain);
  }
}

TEST_F(BuildTest, ChangedShortLastSegmentGetsOnlyTheInPlaceStatistic) {
  // The last segment holds three whole 64 KiB pieces and 8 KiB; its second piece changes.
  const uint32_t last = 3 * 0x10000 + 0x2000;
  struct Case {
    uint32_t grownBy;
    uint64_t matchBytes;
    uint32_t matchPieces;
  };
  // A partial last piece counts only when both versions' last segments have the same length.
  for (const Case c : {Case{0, last - 0x10000, 3}, Case{10, 2 * 0x10000, 2}}) {
    ScratchFolder base(L"inplace_base"), now(L"inplace_now");
    const std::string x = Pattern(0x100000 + last, 60);
    MakeFile(base.path() + L"g.pak", x);
    const std::wstring snap = base.path() + L"prev.dat";
    FreeLinkedBuffer(Build(base.path(), 1 | KVN_BUILD_ENTROPY, 0, snap));
    std::string y = x + std::string(c.grownBy, 'z');
    // The second segment starts at 0x100000, so 0x110000 is its second piece.
    y.replace(0x110000, 0x10000, Pattern(0x10000, 61));
    MakeFile(now.path() + L"g.pak", y, kWritten + 1);
    ProgressLog log;
    KVN_LINKED_BUFFER* chain = Build(now.path(), KVN_BUILD_ENTROPY, 3, L"", base.path(), snap, Record, &log);
    ASSERT_NE(chain, nullptr) << GetLastError();
    // A last segment shorter than 1 MiB is compared in place and not searched for elsewhere.
    EXPECT_EQ(SearchCalls(log), 0) << c.grownBy;
    EXPECT_EQ(result.ChangedSegments, 1u) << c.grownBy;
    EXPECT_EQ(result.ChangedBytes, last + c.grownBy) << c.grownBy;
    EXPECT_EQ(result.InPlaceMatchBytes, c.matchBytes) << c.grownBy;
    EXPECT_EQ(result.InPlaceMatchSegments, 1u) << c.grownBy;
    EXPECT_EQ(result.InPlaceMatchSubSegments, c.matchPieces) << c.grownBy;
    FreeLinkedBuffer(chain);
  }
}

// An identifier comes from the name in the ANSI code page, so two names can produce the same one.
// The build has to notice that and give one of them a different identifier.
TEST_F(BuildTest, NamesThatCollideInTheAnsiCodePageKeepDistinctIdentifiers) {
  // The collision depends on the code page: another one might contain these letters and keep the
  // names apart.
  ASSERT_EQ(GetACP(), 936u);
  ScratchFolder dir(L"collide");
  // Neither Thai letter exists in code page 936: both names become "?.txt".
  MakeFile(dir.path() + L"\u0E01.txt", "a");
  MakeFile(dir.path() + L"\u0E02.txt", "b");
  KVN_LINKED_BUFFER* chain = Build(dir.path());
  ASSERT_NE(chain, nullptr) << GetLastError();
  std::vector<KVN_RSS_RECORD*> order;
  // Collects the records in chain order, which ByName would lose by sorting. The step reads the
  // length of the record just pushed; later nodes hold one record each.
  for (uint32_t at = 8; at < chain->Length; at += order.back()->Length)
    order.push_back(reinterpret_cast<KVN_RSS_RECORD*>(chain->Data + at));
  for (KVN_LINKED_BUFFER* n = chain->Next; n; n = n->Next) order.push_back(reinterpret_cast<KVN_RSS_RECORD*>(n->Data));
  ASSERT_EQ(order.size(), 2u);
  uint32_t chars = 0;
  const wchar_t* name = RecordName(order[0], &chars);
  std::wstring upper(name, chars);
  // Raises ASCII letters only, which leaves the Thai letter alone.
  for (wchar_t& ch : upper)
    if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - 32);
  uint8_t alternate[16], ansi[16];
  // The alternate identifier hashes the UTF-16 text with its terminator: 5 characters and the NUL
  // make 12 bytes. The common one covers the 5 ANSI bytes without a terminator.
  Md5(upper.c_str(), (upper.size() + 1) * 2, alternate);
  Md5("?.TXT", 5, ansi);
  // The first in snapshot order takes the alternate identifier; the other keeps the common one.
  EXPECT_EQ(std::memcmp(order[0]->FileId, alternate, 16), 0);
  EXPECT_EQ(std::memcmp(order[1]->FileId, ansi, 16), 0);
  FreeLinkedBuffer(chain);
}

// State shared with the two callbacks below: the folder, the new bytes for b.bin and for the last
// segment of a.bin, and a counter that only the cancelling callback uses.
struct RewriteOnRead {
  std::wstring folder;
  std::string b, aTail;
  int afterCancel = -1;  // kind-2 calls seen after answering a cancel, -1 before it
};

// Overwrites part of a file in place. OPEN_EXISTING keeps the other bytes, and sharing is needed
// because the build may hold the file open for reading at that moment.
void WriteAt(const std::wstring& path, uint32_t offset, const std::string& data) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr));
  CloseHandle(h);
}

// Changes each segment's bytes in the progress call that announces its read.
uint32_t KVN_API RewriteBeforeRead(void* user, uint32_t kind, const wchar_t* name, uint32_t, uint32_t, uint32_t,
                                   uint32_t offset, uint32_t, uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  auto* w = static_cast<RewriteOnRead*>(user);
  if (kind != KVN_PROGRESS_READ_SEGMENT) return 0;
  const std::wstring file = name;
  // The name is relative to the root, so the folder has to be put in front.
  if (file == L"b.bin") WriteAt(w->folder + file, 0, w->b);
  if (file == L"a.bin" && offset == 0x200000) WriteAt(w->folder + file, offset, w->aTail);
  return 0;
}

uint32_t KVN_API CancelSecondSegment(void* user, uint32_t kind, const wchar_t*, uint32_t, uint32_t, uint32_t,
                                     uint32_t offset, uint32_t, uint32_t, uint32_t, KVN_RSS_BUILD_RESULT*) {
  auto* w = static_cast<RewriteOnRead*>(user);
  if (kind != KVN_PROGRESS_READ_SEGMENT) return 0;
  // Counts before the check below resets the counter, so the cancelling call itself is not counted
  // and 0 means that no read was announced after it.
  if (w->afterCancel >= 0) ++w->afterCancel;
  if (offset != 0x100000) return 0;
  w->afterCancel = 0;
  return ERROR_CANCELLED;
}

TEST_F(BuildTest, SegmentsAreReadOnlyAfterTheirProgressCallAnswered) {
  ScratchFolder dir(L"readgate");
  MakeFile(dir.path() + L"a.bin", Pattern(3 * 0x100000, 70));
  MakeFile(dir.path() + L"b.bin", Pattern(0x100000, 71));
  // afterCancel is left out of the braces and keeps its -1.
  RewriteOnRead w{dir.path(), Pattern(0x100000, 72), Pattern(0x100000, 73)};
  KVN_LINKED_BUFFER* chain = Build(dir.path(), 1, 0, L"", L"", L"", RewriteBeforeRead, &w);
  ASSERT_NE(chain, nullptr) << GetLastError();
  const auto records = ByName(chain);
  // The checksums must belong to the new bytes. Had a segment been read before its call returned,
  // the old pattern would show here.
  EXPECT_EQ(Crc32Entries(records.at(L"b.bin"))[0], Crc32(w.b.data(), w.b.size()));
  EXPECT_EQ(Crc32Entries(records.at(L"a.bin"))[2], Crc32(w.aTail.data(), w.aTail.size()));
  FreeLinkedBuffer(chain);

  // A cancelling answer ends the build there: no later segment is announced.
  EXPECT_EQ(Build(dir.path(), 1, 0, L"", L"", L"", CancelSecondSegment, &w), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  // Still -1 would mean that the second segment was never announced; above 0, that the build went
  // on after the cancel.
  EXPECT_EQ(w.afterCancel, 0);
}

// The starting-shift search skips whole 64-byte groups; it must give what a byte-by-byte walk gives.
TEST(FirstShift, AgreesWithAByteByByteWalk) {
  // Mostly zeros, so long runs of shifts share one sum and the first of them must be reported. The
  // set bytes lie at and near the borders of groups and pieces.
  std::string sparse(0x20000, '\0');
  for (uint32_t at : {5u, 64u, 700u, 0x10000u + 3u, 0x10000u + 6000u, 0x1FFFFu}) sparse[at] = '\x5A';
  // In the all-0xFF data each window has the same sum, so the answer is shift 0 for every target.
  for (const std::string& two : {Pattern(0x20000, 80), sparse, std::string(0x20000, '\xFF')}) {
    const auto* p = reinterpret_cast<const uint8_t*>(two.data());
    // Two neighbouring 64 KiB pieces with the sum of each group and of the whole piece, the form
    // in which FirstShiftWithEntropy takes them.
    CachedPiece pieces[2];
    for (int k = 0; k < 2; ++k) {
      pieces[k].total = 0;
      for (uint32_t g = 0; g < kGroupsPerPiece; ++g) {
        pieces[k].groups[g] = EntropySum(p + k * 0x10000 + g * kGroupSize, kGroupSize);
        pieces[k].total += pieces[k].groups[g];
      }
    }
    std::vector<uint32_t> sums(0x10000);
    uint32_t s = pieces[0].total;
    for (uint32_t j = 0; j < 0x10000; ++j) {
      sums[j] = s;
      // Slides the window by one byte: the weight of the byte leaving at j goes out and that of
      // the byte entering at j + 0x10000 comes in. This is the plain walk that the fast search
      // must agree with.
      s = s - kByteWeight[p[j]] + kByteWeight[p[j + 0x10000]];
    }
    // Shifts at and next to the borders of the 64-byte groups, where skipping could go wrong by
    // one, and at both ends of the range.
    for (uint32_t at : {0u, 1u, 63u, 64u, 65u, 701u, 4095u, 0x10000u - 64, 0xFFFFu}) {
      const uint32_t target = sums[at];
      // The target may already occur before at, so the first occurrence is the right answer, not
      // at itself.
      const uint32_t expected = static_cast<uint32_t>(std::find(sums.begin(), sums.end(), target) - sums.begin());
      uint32_t shift = ~0u;
      ASSERT_TRUE(FirstShiftWithEntropy(p, pieces[0], pieces[1], target, &shift)) << at;
      EXPECT_EQ(shift, expected) << at;
    }
    uint32_t shift = 0;
    // One above the largest sum, so no shift can have it.
    const uint32_t absent = *std::max_element(sums.begin(), sums.end()) + 1;
    EXPECT_FALSE(FirstShiftWithEntropy(p, pieces[0], pieces[1], absent, &shift));
  }
}

// Reads of later files are announced early only where no search call can come in between: each file's
// search calls still follow its own read calls and precede the next file's.
TEST_F(BuildTest, ProgressCallsOfOneFileStayTogether) {
  ScratchFolder base(L"order_base"), now(L"order_now");
  const std::wstring names[] = {L"a.bin", L"b.bin", L"c.bin"};
  for (uint32_t k = 0; k < 3; ++k) {
    const std::string x = Pattern(0x100000, 90 + k), y = Pattern(0x100000, 95 + k);
    MakeFile(base.path() + names[k], x + y);
    // The halves are swapped in each file, so both segments of each must be read and then searched
    // for.
    MakeFile(now.path() + names[k], y + x, kWritten + 1);
  }
  const std::wstring snap = base.path() + L"prev.dat";
  FreeLinkedBuffer(Build(base.path(), 1, 0, snap));
  ProgressLog log;
  KVN_LINKED_BUFFER* chain = Build(now.path(), 0, 1, L"", base.path(), snap, Record, &log);
  ASSERT_NE(chain, nullptr) << GetLastError();
  // Three files with two relocated segments each.
  EXPECT_EQ(result.RelocatedSegments, 6u);
  std::wstring sequence;
  // Writes each call as the file's letter and the kind, giving for example "a2a2a3a3": two reads,
  // then two searches.
  for (size_t c = 0; c < log.calls.size(); ++c)
    if (log.calls[c][0] != KVN_PROGRESS_FOLDER)
      sequence += log.names[c].substr(0, 1) + std::to_wstring(log.calls[c][0]);
  std::wstring expected;
  // Takes the file order from the log itself by looking for reads at offset 0, so the test does
  // not depend on the order of the walk, only on each file's calls staying together.
  for (size_t c = 0; c < log.calls.size(); ++c)
    if (log.calls[c][0] == KVN_PROGRESS_READ_SEGMENT && log.calls[c][4] == 0) {
      const std::wstring f = log.names[c].substr(0, 1);
      expected += f + L"2" + f + L"2" + f + L"3" + f + L"3";
    }
  EXPECT_EQ(sequence, expected);
  FreeLinkedBuffer(chain);
}

}  // namespace
}  // namespace dth
