// Folder, disk and process helpers on real folders. Run with "--echo-args FILE ARGS..." the
// program writes its arguments, as CommandLineToArgvW reads them, to FILE: the round trip of
// RunProgram's quoting goes through it.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "FileHelpers.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "base/Utf.h"

namespace {

// A fresh folder below the temporary folder, removed with everything in it afterwards.
class Folder {
 public:
  Folder() {
    static int serial = 0;
    // The process id keeps parallel runs apart and the serial keeps several folders of one run
    // apart: the second one in process 1234 ends in "gameres_files_1234_2".
    path_ = GetTempFolder() + L"gameres_files_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
    base::ForceDirectories(path_);
  }
  ~Folder() { DeleteFolderTree(path_); }
  std::wstring Path(const std::wstring& rel = {}) const { return rel.empty() ? path_ : path_ + L"\\" + rel; }
  void File(const std::wstring& rel, const std::string& content = "x") const {
    // Missing parent folders are made first, so a test can name a nested file directly.
    base::ForceDirectories(base::ExtractFileDir(Path(rel)));
    TMemoryStream s;
    s.Write(content.data(), static_cast<std::int64_t>(content.size()));
    s.SaveToFile(Path(rel));
  }
  bool Exists(const std::wstring& rel) const { return GetFileAttributesW(Path(rel).c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring path_;
};

// The order in which a folder walk returns entries is not fixed, so results are compared sorted.
// The "0=" of files puts them ahead of the "1=" of folders.
std::vector<std::wstring> Sorted(const TStringList& list) {
  std::vector<std::wstring> v = list.Items();
  std::sort(v.begin(), v.end());
  return v;
}

bool IsLinkEntry(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The failure value has all bits set and would pass the flag test, so it is ruled out first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction: a folder whose mount-point reparse data names the target.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // Reparse data is attached to an existing empty folder, so the folder has to be made first.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Backup semantics are required to open a folder at all, and the reparse flag opens the entry
  // itself instead of a target.
  const base::UniqueFile dir(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir) return false;
  // The substitute name needs the prefix of the NT namespace; the print name is the plain path.
  const std::wstring substitute = L"\\??\\" + target;
  // Holds an 8-byte header, four 16-bit fields and both names with their terminators. For the
  // target "C:\t" the names have 8 and 4 characters, so the buffer takes 16 + (9 + 5) * 2 = 44
  // bytes, the data length is 36 and the print name starts at offset 18.
  std::vector<BYTE> buffer(8 + 8 + (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t));
  auto put16 = [&](size_t at, size_t v) { *reinterpret_cast<WORD*>(&buffer[at]) = static_cast<WORD>(v); };
  *reinterpret_cast<DWORD*>(&buffer[0]) = IO_REPARSE_TAG_MOUNT_POINT;
  put16(4, buffer.size() - 8);                                  // data length
  put16(8, 0);                                                  // substitute name offset
  put16(10, substitute.size() * sizeof(wchar_t));               // substitute name length
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));         // print name offset
  put16(14, target.size() * sizeof(wchar_t));                   // print name length
  memcpy(&buffer[16], substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  memcpy(&buffer[16 + (substitute.size() + 1) * sizeof(wchar_t)], target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  return DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, 0,
                         &returned, nullptr) != FALSE;
}

// A directory link from inside to outside (a symbolic link, else a junction); false where the
// system can make neither.
bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLinkEntry(link)) return true;
  // Clears whatever the first attempt left behind, because MakeJunction has to create a folder of
  // the same name.
  RemoveDirectoryW(link.c_str());
  return MakeJunction(link, target) && IsLinkEntry(link);
}

TEST(Files, ListDirectoryTreeFiltersFilesButListsEveryFolder) {
  Folder f;
  f.File(L"a.TXT");
  f.File(L"b.dat");
  f.File(L"sub\\c.txt");
  f.File(L"sub\\deeper\\d.log");
  TStringList list;
  ASSERT_TRUE(ListDirectoryTree(f.Path(), L".txt", true, list));
  // The filter ignores case, and "sub\deeper" is listed although it holds no matching file.
  EXPECT_EQ(Sorted(list), (std::vector<std::wstring>{L"0=" + f.Path(L"a.TXT"), L"0=" + f.Path(L"sub\\c.txt"),
                                                      L"1=" + f.Path(L"sub"), L"1=" + f.Path(L"sub\\deeper")}));
  TStringList plain;
  ASSERT_TRUE(ListDirectoryTree(f.Path() + L"\\", L".*", false, plain));
  // With the flag off only the four files remain; the two folders are left out.
  EXPECT_EQ(plain.Count(), 4);
  TStringList none;
  EXPECT_FALSE(ListDirectoryTree(f.Path(L"missing"), L".*", true, none));
}

TEST(Files, CollectFilesCounts) {
  Folder f;
  f.File(L"a.txt", "12345");
  f.File(L"sub\\b.TXT", "123");
  f.File(L"sub\\c.bin", "1");
  TStringList list;
  std::int64_t size = 0, folders = 0, files = 0;
  // Only matching files add to the size, 5 + 3 = 8 bytes, while "sub" counts as a folder
  // regardless of the filter.
  CollectFiles(f.Path() + L"\\", L".txt", list, size, folders, files);
  EXPECT_EQ(files, 2);
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(list.Count(), 2);
}

TEST(Files, MoveDirectoryTree) {
  Folder f;
  f.File(L"src\\top.txt", "top");
  f.File(L"src\\sub\\inner.txt", "inner");
  std::wstring error;
  ASSERT_TRUE(base::ForceDirectories(f.Path(L"dst")));
  // The trailing backslash and the different case of "DST" check that neither disturbs the move.
  ASSERT_TRUE(MoveDirectoryTree(f.Path(L"src") + L"\\", f.Path(L"DST"), error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(f.Exists(L"dst\\top.txt"));
  EXPECT_TRUE(f.Exists(L"dst\\sub\\inner.txt"));
  EXPECT_FALSE(f.Exists(L"src\\sub"));
  EXPECT_TRUE(f.Exists(L"src"));  // the source folder itself stays

  // The destination itself is not made: a top-level file has nowhere to go.
  f.File(L"src2\\top.txt");
  EXPECT_FALSE(MoveDirectoryTree(f.Path(L"src2"), f.Path(L"nowhere\\x"), error));
  // Searching backwards from position 0 is a test for a prefix, so any text after the two paths is
  // left open.
  EXPECT_EQ(error.rfind(L"移动文件失败:" + f.Path(L"src2\\top.txt") + L"|" + f.Path(L"nowhere\\x\\top.txt"), 0), 0u) << error;
  EXPECT_TRUE(f.Exists(L"src2\\top.txt"));
}

// Listing, collecting, moving and deleting each meet a link to an outside folder. They may handle
// the link itself but must not touch the files behind it.
TEST(Files, WalksDoNotFollowDirectoryLinks) {
  Folder outside;
  outside.File(L"keep.txt");
  outside.File(L"deep\\keep2.txt");
  Folder f;
  f.File(L"src\\a.txt");
  if (!MakeDirectoryLink(f.Path(L"src\\link"), outside.Path())) GTEST_SKIP() << "no directory links here";

  TStringList list;
  ASSERT_TRUE(ListDirectoryTree(f.Path(L"src"), L".*", true, list));
  // The link appears as a folder entry, and nothing from behind it is listed.
  EXPECT_EQ(Sorted(list), (std::vector<std::wstring>{L"0=" + f.Path(L"src\\a.txt"), L"1=" + f.Path(L"src\\link")}));

  TStringList files;
  std::int64_t size = 0, folders = 0, count = 0;
  CollectFiles(f.Path(L"src\\"), L".*", files, size, folders, count);
  EXPECT_EQ(count, 1);

  std::wstring error;
  ASSERT_TRUE(base::ForceDirectories(f.Path(L"dst")));
  EXPECT_TRUE(MoveDirectoryTree(f.Path(L"src"), f.Path(L"dst"), error)) << error;
  EXPECT_TRUE(outside.Exists(L"keep.txt"));
  EXPECT_TRUE(outside.Exists(L"deep\\keep2.txt"));
  EXPECT_FALSE(f.Exists(L"src\\link"));

  // A new link is made in the destination, so the deletion meets one whatever the move did with
  // the first.
  ASSERT_TRUE(MakeDirectoryLink(f.Path(L"dst\\link2"), outside.Path()));
  EXPECT_TRUE(DeleteFolderTree(f.Path(L"dst")));
  EXPECT_TRUE(outside.Exists(L"keep.txt"));
  EXPECT_TRUE(outside.Exists(L"deep\\keep2.txt"));
}

TEST(Files, DeleteFolderTreeAndDiskQueries) {
  Folder f;
  f.File(L"t\\a\\b.txt");
  EXPECT_TRUE(DeleteFolderTree(f.Path(L"t")));
  EXPECT_FALSE(f.Exists(L"t"));
  // Deleting a folder that is already gone reports failure.
  EXPECT_FALSE(DeleteFolderTree(f.Path(L"t")));
  EXPECT_GT(GetDiskFreeSize(L'C'), 0);
  // Relies on a machine with a drive C and without a drive Q; -1 sets an unknown drive apart from
  // a full one.
  EXPECT_EQ(GetDiskFreeSize(L'Q'), -1);
  EXPECT_TRUE(base::DirectoryExists(GetTempFolder()));
}

std::wstring SelfPath() { return base::ModuleFileName(nullptr); }

// Starts this same program in its echo role and returns what it wrote: the child's working folder
// first, then one line per argument.
std::vector<std::wstring> RunEcho(const std::vector<std::wstring>& args, const std::wstring& folder) {
  Folder out;
  const std::wstring file = out.Path(L"args.txt");
  std::vector<std::wstring> all = {L"--echo-args", file};
  all.insert(all.end(), args.begin(), args.end());
  // The file is read right after this call, so the last argument has to make RunProgram wait for
  // the child to end.
  const std::uint32_t pid = RunProgram(SelfPath(), all, folder, SW_HIDE, true);
  EXPECT_NE(pid, 0u);
  TMemoryStream s;
  s.LoadFromFile(file);
  const std::wstring text = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(s.Memory()), s.Size()));
  std::vector<std::wstring> lines;
  size_t start = 0;
  // Takes only text closed by a line feed, which keeps empty arguments: "a", "" and "b" written as
  // "a\n\nb\n" come back as three lines.
  for (size_t nl; (nl = text.find(L'\n', start)) != std::wstring::npos; start = nl + 1) lines.push_back(text.substr(start, nl - start));
  return lines;
}

TEST(Files, RunProgramArgumentsRoundTrip) {
  // Chosen to strain the quoting: an empty argument, embedded quotes, and backslashes before a
  // quote or at the end. No argument may contain a line feed, since the echo separates them by it.
  const std::vector<std::wstring> args = {
      L"plain", L"two words", L"", L"quote\"inside", L"\" --injected", L"trailing\\", L"back\\\\\"slash",
      L"tab\there", L"中文 名字", L"C:\\Program Files\\x\\"};
  const std::vector<std::wstring> lines = RunEcho(args, L"");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 1, lines.end()), args);
}

// A working folder of blanks counts as none, so the child starts in the folder of this process.
// Programs that cannot be started give process id 0.
TEST(Files, RunProgramWorkingFolderAndFailure) {
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  Folder work;
  // First line: the child's working folder.
  EXPECT_TRUE(base::SameText(base::ExcludeTrailingBackslash(RunEcho({}, L"  ")[0]), base::ExcludeTrailingBackslash(current)));
  EXPECT_TRUE(base::SameText(base::ExcludeTrailingBackslash(RunEcho({}, work.Path())[0]), work.Path()));
  EXPECT_EQ(RunProgram(L"C:\\no\\such\\program.exe", {}, L"", SW_HIDE, false), 0u);
  // A quote cannot be part of a file name, and a path holding one must be refused.
  EXPECT_EQ(RunProgram(L"C:\\a\" b.exe", {}, L"", SW_HIDE, false), 0u);
}

}  // namespace

int main(int argc, char** argv) {
  int wargc = 0;
  // Read from the wide command line, because argv is in the ANSI code page and could lose
  // characters such as the Chinese name.
  LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
  // Checked before the test framework starts, so that the child only echoes and does not run the
  // tests again.
  if (wargv && wargc >= 3 && std::wstring(wargv[1]) == L"--echo-args") {
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    std::wstring text = std::wstring(current) + L"\n";
    // Starts at 3 to skip the program, the switch and the output file.
    for (int i = 3; i < wargc; ++i) text += std::wstring(wargv[i]) + L"\n";
    const std::string utf8 = base::WideToUtf8(text);
    TMemoryStream s;
    s.Write(utf8.data(), static_cast<std::int64_t>(utf8.size()));
    // Saved before LocalFree, since the file name lives in the block that is released there.
    s.SaveToFile(wargv[2]);
    LocalFree(wargv);
    return 0;
  }
  LocalFree(wargv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
