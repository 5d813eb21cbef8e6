/*
 * Reads and writes the small files in a resource folder's metadata subfolder, and carries out the
 * folder move that one of them may ask for. The save and load functions wrap the throwing
 * whole-file helpers, log failures and report them through their result. The move parses its file,
 * resolves both names to full paths below the resource folder and only then touches the disk. Its
 * outcome goes to the log alone, as it returns nothing.
 */
#include "ResMetadata.h"

#include <windows.h>

#include <cstring>

#include "FileHelpers.h"
#include "LogDebug.h"
#include "ResMetadataFiles.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "codec/Md5.h"

std::wstring ResMetadataFolder(const std::wstring& resFolder) {
  return base::IncludeTrailingBackslash(resFolder) + resmeta::kMetadataFolder + L"\\";
}

std::string ReadFileBytes(const std::wstring& path) {
  TMemoryStream stream;
  stream.LoadFromFile(path);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes, bool flush) {
  // CREATE_ALWAYS empties an existing file at once, so a failure after this point leaves it cut
  // short or empty. Others may read the file during the write but not write to it.
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  base::ThrowLastErrorIf(!file, L"CreateFileW", path);
  DWORD written = 0;
  base::ThrowLastErrorIf(!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
                         L"WriteFile", path);
  // WriteFile can succeed with fewer bytes than asked. The check also catches a string of 4 GB or
  // more, whose size the DWORD cast would cut.
  if (written != bytes.size()) throw base::Error(L"WriteFile: short write: " + path, ERROR_WRITE_FAULT);
  if (flush) base::ThrowLastErrorIf(!FlushFileBuffers(file.get()), L"FlushFileBuffers", path);
}

void MakeResId(const std::wstring& resName, std::uint8_t id[16]) {
  // Cleared first, so that the early return below leaves the all-zero identifier.
  std::memset(id, 0, 16);
  std::wstring upper = resName;
  // Touches ASCII letters only, so the identifier does not depend on the system's locale.
  for (wchar_t& c : upper)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  const std::string bytes = base::WideToCodePage(936, upper);
  // An empty result from a non-empty name means the conversion failed. An empty name is no failure
  // and gets the MD5 of zero bytes.
  if (bytes.empty() && !upper.empty()) return;
  codec::Md5(bytes.data(), bytes.size(), id);
}

bool SaveResBaseInfo(const std::wstring& resFolder, const std::string& record) {
  const std::wstring folder = ResMetadataFolder(resFolder);
  if (!base::ForceDirectories(folder)) {
    Trace2File(L"ForceDirectories err:%s", folder);
    return false;
  }
  try {
    // Written without a flush, so true means the system took the data, not that it has reached the
    // disk.
    WriteFileBytes(folder + resmeta::kBaseInfoFile, record, false);
    return true;
  } catch (const std::exception& e) {
    Trace2File(L"SaveResBaseInfo err:", e);
    return false;
  }
}

std::optional<knet::TBaseInfoFields> LoadResBaseInfo(const std::wstring& path) {
  Trace(L"KNetResBaseInfo.LoadFromFile begin:" + path);
  if (!base::FileExists(path)) {
    Trace2File(L"TKNetResBaseInfo.LoadFromFile err:" + path + L" file not found" + L" #E35");
    return std::nullopt;
  }
  // Stays empty when reading throws or parsing fails, so the caller sees one result for every
  // failure and the log tells them apart.
  std::optional<knet::TBaseInfoFields> fields;
  try {
    fields = knet::ParseBaseInfo(ReadFileBytes(path));
    if (!fields) Trace2File(L"TKNetResBaseInfo.LoadFromFile err:" + path + L" bad length" + L" #E35");
  } catch (const std::exception& e) {
    Trace2File(L"TKNetResBaseInfo.LoadFromFile err:", e);
  }
  Trace(L"KNetResBaseInfo.LoadFromFile end:" + path);
  return fields;
}

namespace {

// The folder below root that a checked relative name resolves to; empty when it would leave root.
std::wstring ResolveInside(const std::wstring& root, const std::wstring& relative) {
  // Works in two steps: the name itself is checked first, then the path as the system resolves it
  // must still begin with root. Root must be a full path ending in a backslash, or "D:\Res" would
  // also accept "D:\Res2".
  if (!resmeta::IsSafeRelativeFolder(relative)) return {};
  wchar_t full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW((root + relative).c_str(), MAX_PATH * 2, full, nullptr);
  // Zero is a failure, and a value of the buffer size or more is the length needed, in which case
  // the buffer holds no usable path.
  if (n == 0 || n >= MAX_PATH * 2) return {};
  const std::wstring resolved = base::IncludeTrailingBackslash(std::wstring(full, n));
  // The length test also refuses root itself. With root "D:\Res\", the name "a/b" resolves to
  // "D:\Res\a\b\" and passes.
  if (resolved.size() <= root.size() || !base::SameText(resolved.substr(0, root.size()), root)) return {};
  return resolved;
}

}  // namespace

void ApplyResImportInfo(const std::wstring& resFolder) {
  const std::wstring folder = base::IncludeTrailingBackslash(resFolder);
  const std::wstring path = ResMetadataFolder(folder) + resmeta::kImportInfoFile;
  // A missing file is the normal case of no pending move and is not logged.
  if (!base::FileExists(path)) return;
  std::optional<resmeta::TResImportInfo> info;
  try {
    info = resmeta::ParseResImportInfo(ReadFileBytes(path));
  } catch (const std::exception& e) {
    Trace2File(L"ResImportInfo err:", e);
    return;
  }
  if (!info) {
    Trace2File(L"ResImportInfo err:" + path + L" no JSON object");
    return;
  }
  const std::wstring moveFrom = base::Trim(info->moveFrom);
  const std::wstring moveTo = base::Trim(info->moveTo);
  // Two empty names ask for nothing. When only one is empty the code goes on, and the move is
  // refused below because an empty name does not resolve.
  if (moveFrom.empty() && moveTo.empty()) return;
  Trace2File(L"开始调整目录结构：" + folder + L"From:" + moveFrom + L" to " + moveTo);

  wchar_t root[MAX_PATH * 2];
  const DWORD n = GetFullPathNameW(folder.c_str(), MAX_PATH * 2, root, nullptr);
  // The root is resolved like the two folders, so that the prefix test in ResolveInside compares
  // paths of the same form. On failure it is empty and the move is refused.
  const std::wstring rootFull = n && n < MAX_PATH * 2 ? base::IncludeTrailingBackslash(std::wstring(root, n)) : L"";
  // Both results end in a backslash, which the prefix test below needs: moving "a" to "ab" is
  // allowed, while "a" to "a\b" or to "A" is refused.
  const std::wstring source = rootFull.empty() ? L"" : ResolveInside(rootFull, moveFrom);
  const std::wstring target = rootFull.empty() ? L"" : ResolveInside(rootFull, moveTo);
  // A folder cannot move into itself or below itself.
  if (source.empty() || target.empty() || base::StartsText(source, target)) {
    Trace2File(L"调整目录结构失败err：refused, MoveFrom and MoveTo must name different folders inside " + folder);
    return;
  }
  // As the import file stays in place, a later call ends here once the source folder is gone.
  if (!base::DirectoryExists(source)) {
    Trace2File(L"调整目录结构失败err2：" + folder + moveFrom + L"\\" + L" 目录不存在");
    return;
  }
  std::wstring errorText;
  // Creates the target with its parents before the move starts. If the move then fails, nothing
  // here removes the created folder.
  if (!base::ForceDirectories(target))
    Trace2File(L"调整目录结构失败err：" + base::SystemErrorMessage(GetLastError()));
  else if (MoveDirectoryTree(source, target, errorText))
    Trace2File(L"调整目录结构成功");
  else
    Trace2File(L"调整目录结构失败err：" + errorText);
}
