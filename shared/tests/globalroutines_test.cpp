/*
 * Exercises the static helpers of TGlobalRoutines: stream copying, string lists and ini text in
 * code page 936, data set inserts and XML export, Unix time, folder deletion and network
 * addresses. UnsizedStream hides its length, and FakeConnection hands out commands that record
 * their SQL and parameters in one shared log. The deletion tests work on real directories that
 * Folder creates under the temp path and removes through DelDir, the routine under test. The time
 * and address checks depend on the machine, which must run at UTC+8 and have an address other than
 * loopback.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KSGlobalRoutines.h"
#include "base/Text.h"

namespace {

using Lines = std::vector<std::wstring>;

// A reply stream that does not know its length, as remote calls hand them over.
class UnsizedStream : public TMemoryStream {
 public:
  // Counts the calls, which reveals the size of the pieces.
  int reads = 0;
  // A size of -1 leaves the copy routine no choice but to read until a short read.
  int64_t Size() override { return -1; }
  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    return TMemoryStream::Read(buffer, count);
  }
};

// Takes the whole buffer, wherever the stream's position is.
std::string Text(const TMemoryStream& m) { return std::string(m.Bytes().begin(), m.Bytes().end()); }

TEST(GlobalRoutines, GetLargeStreamReadsUnsizedStreamsInPieces) {
  // The sizes lie around the piece size of 65535 bytes: none, one exact piece, one byte more, and
  // several pieces.
  for (const int64_t size : {int64_t(0), int64_t(65535), int64_t(65536), int64_t(200000)}) {
    UnsizedStream in;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    in.TMemoryStream::WriteBuffer(bytes.data(), size);
    in.SetPosition(0);
    TMemoryStream out;
    ASSERT_TRUE(TGlobalRoutines::GetLargeStream(&in, &out));
    EXPECT_EQ(out.Bytes(), bytes);
    // 200000 / 65535 is 3, so four reads are expected: three full ones and a last one of 3395
    // bytes. For 65535 the second read returns 0 bytes and ends the loop.
    EXPECT_EQ(in.reads, size / 65535 + 1) << size;  // the last read is short (0 bytes when it fits exactly)
  }
  TMemoryStream sized, out;
  sized.WriteBuffer("abc", 3);
  // The source still stands at its end after the write, so for a stream of known size the routine
  // has to go back to the start itself.
  EXPECT_TRUE(TGlobalRoutines::GetLargeStream(&sized, &out));
  EXPECT_EQ(Text(out), "abc");
  EXPECT_FALSE(TGlobalRoutines::GetLargeStream(nullptr, &out));
}

TEST(GlobalRoutines, StreamsAndStringLists) {
  TMemoryStream stream;
  // Nine bytes: the Chinese character takes two in code page 936, then come "=1", CR LF and "b=2".
  // Here too the stream is not rewound before the call.
  stream.WriteBuffer("\xD6\xD0=1\r\nb=2", 9);
  TStringList list;
  ASSERT_TRUE(TGlobalRoutines::StreamToStringList(&stream, &list));
  EXPECT_EQ(list.Items(), (Lines{L"中=1", L"b=2"}));

  TMemoryStream empty;
  // The refused call must leave the list as it was, because its two lines are written out again
  // below.
  EXPECT_FALSE(TGlobalRoutines::StreamToStringList(&empty, &list));
  EXPECT_FALSE(TGlobalRoutines::StreamToStringList(&stream, nullptr));

  TMemoryStream out;
  ASSERT_TRUE(TGlobalRoutines::StringListToStream(&list, &out));
  EXPECT_EQ(out.Position(), 0);
  // Each line is ended by CR LF, also the last one, which had none in the input.
  EXPECT_EQ(Text(out), "\xD6\xD0=1\r\nb=2\r\n");
  EXPECT_FALSE(TGlobalRoutines::StringListToStream(nullptr, &out));
}

TEST(GlobalRoutines, IniTextThroughStreams) {
  TMemIniFile ini(L"");
  ini.WriteString(L"游戏", L"path", L"D:\\Games");
  TMemoryStream stream;
  stream.WriteBuffer("old content that must go", 24);
  // Replaces what the stream held; any rest of the longer-lived old text would make the comparison
  // fail. A blank line closes the section, and unlike StringListToStream the position is left at
  // the end.
  TGlobalRoutines::IniFileToStream(&ini, &stream);
  EXPECT_EQ(Text(stream), "[\xD3\xCE\xCF\xB7]\r\npath=D:\\Games\r\n\r\n");
  EXPECT_EQ(stream.Position(), stream.Size());

  TMemIniFile back(L"");
  back.WriteString(L"gone", L"k", L"v");
  // Loading replaces the old sections instead of merging with them, and reads from the start
  // although the stream stands at its end. Key names are then found in any case.
  TGlobalRoutines::StreamToIniFile(&stream, &back);
  EXPECT_EQ(back.ReadString(L"游戏", L"PATH", L""), L"D:\\Games");
  EXPECT_FALSE(back.SectionExists(L"gone"));

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"routines_ini_" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  // The same two routines with an ini object backed by a file.
  TIniFile fileIni(file);
  TGlobalRoutines::StreamToIniFile(&stream, &fileIni);
  EXPECT_EQ(fileIni.ReadString(L"游戏", L"path", L""), L"D:\\Games");
  fileIni.WriteString(L"s", L"k", L"1");
  TMemoryStream fromFile;
  TGlobalRoutines::IniFileToStream(&fileIni, &fromFile);
  // Only a part is compared, since the text also holds the section loaded before.
  EXPECT_THAT(Text(fromFile), testing::HasSubstr("[s]\r\nk=1\r\n"));
  DeleteFileW(file.c_str());
}

struct Recorded {
  std::wstring sql;
  std::vector<TFieldValue> params;
};

// Holds references to the connection's log and failAt, so the connection must outlive its
// commands. Statement and parameters stay in current_ between executions, and each successful
// Execute appends a copy.
class FakeCommand : public TDataCommand {
 public:
  FakeCommand(std::vector<Recorded>& log, int& failAt) : log_(log), failAt_(failAt) {}
  void SetSQL(const std::wstring& sql) override { current_.sql = sql; }
  void SetParam(int index, const TFieldValue& value) override {
    // Parameters are numbered from 0 and may arrive in any order; the list grows to fit the index.
    if (current_.params.size() <= static_cast<size_t>(index)) current_.params.resize(static_cast<size_t>(index) + 1);
    current_.params[static_cast<size_t>(index)] = value;
  }
  void Execute() override {
    // The log's size is the number of inserts done so far: with failAt = 1 the first passes and
    // the second throws. The default -1 matches no size.
    if (static_cast<int>(log_.size()) == failAt_) throw std::runtime_error("constraint failed");
    log_.push_back(current_);
  }

 private:
  std::vector<Recorded>& log_;
  int& failAt_;
  Recorded current_;
};

class FakeConnection : public TDataConnection {
 public:
  std::vector<Recorded> log;
  int failAt = -1;
  std::unique_ptr<TDataCommand> CreateCommand() override { return std::make_unique<FakeCommand>(log, failAt); }
};

TEST(GlobalRoutines, AppendDataSetQuotesNamesAndBindsValues) {
  const std::wstring hostile = L"x'); DROP TABLE Game; --";
  TDataSet ds({{L"ID", TFieldType::ftInteger, 0, L""}, {L"Na\"me", TFieldType::ftString, 50, L""}},
              {{1, hostile}, {2, L"二"}, {3, TFieldValue::Null()}});
  ds.Open();
  ds.Next();  // starts at the current record
  FakeConnection connection;
  ASSERT_TRUE(TGlobalRoutines::AppendDataSet(&connection, L"Game\"; DELETE", &ds));
  ASSERT_EQ(connection.log.size(), 2u);
  // Table and field names cannot be bound as parameters, so they are quoted and each quote inside
  // them is doubled. The values appear only as :p1 and :p2.
  EXPECT_EQ(connection.log[0].sql,
            L"INSERT INTO \"Game\"\"; DELETE\" \r\n(\"ID\",\"Na\"\"me\")\r\nVALUES\r\n(:p1,:p2)\r\n");
  // The first insert is the second record, because Next moved past the first one.
  EXPECT_EQ(connection.log[0].params, (std::vector<TFieldValue>{2, L"二"}));
  // A null field is still bound, as a null parameter.
  EXPECT_TRUE(connection.log[1].params[1].IsNull());

  // Values never reach the text; a failed insert stops the walk with False.
  ds.First();
  FakeConnection failing;
  failing.failAt = 1;
  // The exception thrown by the command does not reach the caller; it becomes the result False.
  EXPECT_FALSE(TGlobalRoutines::AppendDataSet(&failing, L"Game", &ds));
  ASSERT_EQ(failing.log.size(), 1u);
  EXPECT_EQ(failing.log[0].sql.find(L"DROP"), std::wstring::npos);
  // The first record's text arrives unchanged as a parameter.
  EXPECT_EQ(failing.log[0].params[1], TFieldValue(hostile));
}

TEST(GlobalRoutines, DataSetToXml) {
  TDataSet ds({{L"Name", TFieldType::ftString, 20, L"名称"}, {L"Size", TFieldType::ftInteger, 0, L"Size (MB)"}},
              {{L"a<b & \"c\"", 5}, {L"二", TFieldValue::Null()}});
  ds.Open();
  auto xml = TGlobalRoutines::DataSetToXMLStream(&ds);
  EXPECT_EQ(xml->Position(), 0);
  // Element names come from the field's label, not its name, with one underscore for each
  // character that cannot stand in a name: "Size (MB)" becomes Size__MB_. Content is escaped, a
  // null value gives an empty element, and the text is UTF-8, not code page 936.
  EXPECT_EQ(Text(*xml),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dataset>\r\n"
            "  <row1>\r\n    <\xE5\x90\x8D\xE7\xA7\xB0>a&lt;b &amp; &quot;c&quot;</\xE5\x90\x8D\xE7\xA7\xB0>\r\n"
            "    <Size__MB_>5</Size__MB_>\r\n  </row1>\r\n"
            "  <row2>\r\n    <\xE5\x90\x8D\xE7\xA7\xB0>\xE4\xBA\x8C</\xE5\x90\x8D\xE7\xA7\xB0>\r\n"
            "    <Size__MB_></Size__MB_>\r\n  </row2>\r\n</dataset>\r\n");
  // Without a data set the result is still a well-formed document with an empty root.
  auto none = TGlobalRoutines::DataSetToXMLStream(nullptr);
  EXPECT_EQ(Text(*none), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<dataset/>\r\n");
}

TEST(GlobalRoutines, UnixSecondsInTheMachinesZone) {
  // The test runs at UTC+8 without daylight saving.
  EXPECT_EQ(TGlobalRoutines::DateTimeToInt64(EncodeDate(1970, 1, 1)), -28800);
  // 08:00:01 local time is 00:00:01 UTC, hence a count that ends one second past a full day.
  EXPECT_EQ(TGlobalRoutines::DateTimeToInt64Str(EncodeDateTime(2026, 12, 15, 8, 0, 1, 0)), L"1797292801");
  // Date-times are doubles counted in days, so the tolerance of 1e-8 is just under a millisecond.
  EXPECT_NEAR(TGlobalRoutines::Int64ToDateTime(1797292801), EncodeDateTime(2026, 12, 15, 8, 0, 1, 0), 1e-8);
  // The way back must be exact. A double may fall slightly short of the full second, so cutting
  // off the fraction instead of rounding could lose one; negative values cover moments before
  // 1970.
  for (const int64_t s : {int64_t(0), int64_t(1), int64_t(-86400), int64_t(1797292801), int64_t(4102444800)}) {
    EXPECT_EQ(TGlobalRoutines::DateTimeToInt64(TGlobalRoutines::Int64ToDateTime(s)), s);
  }
  // Empty, non-numeric, partly numeric and overflowing texts all give 0 instead of an exception.
  for (const wchar_t* bad : {L"", L"abc", L"12x", L"99999999999999999999"}) {
    EXPECT_EQ(TGlobalRoutines::Int64StrToDateTime(bad), 0) << bad;
  }
  EXPECT_NEAR(TGlobalRoutines::Int64StrToDateTime(L"0"), EncodeDateTime(1970, 1, 1, 8, 0, 0, 0), 1e-8);
}

// Creates a directory of its own, named by process id and a running number so that several can
// exist at once. The destructor also copes with a test that has already deleted the directory,
// since DelDir just returns false for a missing one.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"deldir_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(n_++);
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~Folder() { TGlobalRoutines::DelDir(root_, true, true); }
  std::wstring Path(const std::wstring& rel = L"") const { return rel.empty() ? root_ : root_ + L"\\" + rel; }
  void Dir(const std::wstring& rel) const { CreateDirectoryW(Path(rel).c_str(), nullptr); }
  void File(const std::wstring& rel) const {
    TFileStream f(Path(rel), fmCreate);
    f.WriteBuffer("x", 1);
  }
  bool Exists(const std::wstring& rel = L"") const {
    return GetFileAttributesW(Path(rel).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

 private:
  static inline int n_ = 0;
  std::wstring root_;
};

TEST(GlobalRoutines, DelDirRefusesRootsAndMissingFolders) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring drive(windows, 2);
  for (const std::wstring& path : {drive, drive + L"\\", drive + L"\\.", drive + L"\\..", drive + L"/",
                                   drive + L"\\Windows\\..", std::wstring(L"\\\\?\\") + drive + L"\\",
                                   std::wstring(L"C:\\no-such-folder-here"), std::wstring(L"")}) {
    EXPECT_FALSE(TGlobalRoutines::DelDir(path, true, true)) << testing::PrintToString(path);
  }
  EXPECT_TRUE(GetFileAttributesW(windows) != INVALID_FILE_ATTRIBUTES);
  Folder f;
  f.File(L"a.txt");
  // A path that names a file is refused as well, and the file stays.
  EXPECT_FALSE(TGlobalRoutines::DelDir(f.Path(L"a.txt"), true, true));
  EXPECT_TRUE(f.Exists(L"a.txt"));
}

TEST(GlobalRoutines, DelDirDeletesContentAsAsked) {
  {
    Folder f;
    f.File(L"a.txt");
    f.Dir(L"sub");
    f.File(L"sub\\b.txt");
    // DeleteFile fails on read-only files, so DelDir has to clear the attribute first.
    SetFileAttributesW(f.Path(L"a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    // The second argument asks for subfolders to be deleted too, the third for the folder itself.
    // Keeping a subfolder that was not asked for still counts as success.
    EXPECT_TRUE(TGlobalRoutines::DelDir(f.Path(), false, true));
    EXPECT_FALSE(f.Exists(L"a.txt"));
    EXPECT_TRUE(f.Exists(L"sub\\b.txt"));
    EXPECT_TRUE(f.Exists());  // not empty, so the folder itself stays
  }
  {
    Folder f;
    f.Dir(L"sub");
    f.Dir(L"sub\\deeper");
    f.File(L"sub\\deeper\\c.txt");
    // A trailing backslash is accepted; with the third argument false the emptied folder remains.
    EXPECT_TRUE(TGlobalRoutines::DelDir(f.Path() + L"\\", true, false));
    EXPECT_FALSE(f.Exists(L"sub"));
    EXPECT_TRUE(f.Exists());
    EXPECT_TRUE(TGlobalRoutines::DelDir(f.Path(), true, true));
    EXPECT_FALSE(f.Exists());
  }
}

TEST(GlobalRoutines, DelDirRemovesLinksNotTheirTargets) {
  Folder outside;
  outside.File(L"keep.txt");
  Folder f;
  f.File(L"a.txt");
  // Windows lets only privileged accounts, or machines in developer mode, create symbolic links,
  // so a refusal skips the test.
  if (!CreateSymbolicLinkW(f.Path(L"link").c_str(), outside.Path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY)) {
    GTEST_SKIP() << "directory links are not available here (error " << GetLastError() << ")";
  }
  if (!(GetFileAttributesW(f.Path(L"link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Some Windows layers make the link a plain host link that they do not report as one.
    RemoveDirectoryW(f.Path(L"link").c_str());
    GTEST_SKIP() << "directory links are not reported as reparse points here";
  }
  // Descending into the link would delete keep.txt in the other folder; the link itself has to be
  // removed as an entry.
  EXPECT_TRUE(TGlobalRoutines::DelDir(f.Path(), true, true));
  EXPECT_TRUE(outside.Exists(L"keep.txt"));
  EXPECT_FALSE(f.Exists());

  // A path that is itself a link: only the link goes.
  Folder g;
  ASSERT_TRUE(CreateSymbolicLinkW(g.Path(L"link").c_str(), outside.Path().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY));
  if (GetFileAttributesW(g.Path(L"link").c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "a second link to the same folder is not visible here";
  }
  EXPECT_TRUE(TGlobalRoutines::DelDir(g.Path(L"link"), true, true));
  EXPECT_FALSE(g.Exists(L"link"));
  EXPECT_TRUE(outside.Exists(L"keep.txt"));
}

// Four numbers from 0 to 255 with one to three digits each. Leading zeros are accepted; blanks,
// empty parts and a fourth digit are not.
TEST(GlobalRoutines, IsIPAddress) {
  for (const wchar_t* good : {L"192.168.1.10", L"0.0.0.0", L"255.255.255.255", L"010.1.1.1"}) {
    EXPECT_TRUE(TGlobalRoutines::IsIPAddress(good)) << good;
  }
  for (const wchar_t* bad : {L"", L"1.2.3", L"1.2.3.4.5", L"256.1.1.1", L"1.2.3.4 ", L"a.b.c.d", L"1..2.3",
                             L"1.2.3.", L"1234.1.1.1"}) {
    EXPECT_FALSE(TGlobalRoutines::IsIPAddress(bad)) << bad;
  }
}

TEST(GlobalRoutines, LocalAddresses) {
  const auto list = TGlobalRoutines::GetLocalIPAddresses();
  ASSERT_GE(list->Count(), 1);
  for (int i = 0; i < list->Count(); ++i) {
    EXPECT_TRUE(TGlobalRoutines::IsIPAddress((*list)[i])) << (*list)[i];
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_NE((*list)[i].rfind(L"127.", 0), 0u);
  }
  EXPECT_EQ(TGlobalRoutines::GetLocalIPAddress(), (*list)[0]);

  TStringList mine;
  mine.Add(L"10.255.255.254");
  // The last local address is used, behind an entry that should not match, so looking only at the
  // first item on either side is not enough when the machine has several.
  mine.Add((*list)[list->Count() - 1]);
  EXPECT_TRUE(IsLocalIPInList(&mine));
  TStringList other;
  other.Add(L"203.0.113.77");
  EXPECT_FALSE(IsLocalIPInList(&other));
  TStringList empty;
  EXPECT_FALSE(IsLocalIPInList(&empty));
  EXPECT_FALSE(IsLocalIPInList(nullptr));
}

TEST(GlobalRoutines, TempFileNameIsFreeAndPrefixed) {
  const std::wstring name = TGlobalRoutines::GetTempPathFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(base::ExtractFileName(name).rfind(L"~SM", 0), 0u);
  // Only a name is handed out; no file has been created under it yet.
  EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(TGlobalRoutines::GetTempPathFileName(), L"");
}

}  // namespace
