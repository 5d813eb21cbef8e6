/*
 * Formats sizes and walks, moves, deletes and counts folder trees, and starts programs. The tree
 * functions share one pattern: a Win32 find loop that skips the dot entries, appends names to a
 * folder path ending in a backslash and recurses into folders that are not reparse points. A move
 * is built from the other parts: it takes a full listing first, then works through that list, so
 * the walk never sees its own changes. Starting a program quotes its command line first. Failures
 * come back as return values, with texts sent to the debugger output by the move and the program
 * start.
 */
#include "FileHelpers.h"

#include <windows.h>

#include <cmath>
#include <memory>
#include <utility>

#include "ErrorTexts.h"
#include "KSGlobalRoutines.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// Indexed by TSizeUnit, in step with kDivisors in FormatSize; slot 0 (suAuto) repeats KB so that
// every unit value has an entry.
constexpr const wchar_t* kUnitNames[] = {L" KB", L" KB", L" MB", L" GB", L" TB"};

// "#,##0.00": two decimals rounded half away from zero, groups of three digits.
std::wstring FormatTwoDecimals(double value) {
  const bool negative = value < 0;
  // Working in whole hundredths lets rounding carry into the integer part: 1234.5 becomes 123450,
  // then 1234 and 50, giving "1,234.50".
  const long double cents = std::round(std::fabs(static_cast<long double>(value)) * 100.0L);
  const unsigned long long whole = static_cast<unsigned long long>(cents / 100.0L);
  const unsigned fraction = static_cast<unsigned>(cents - static_cast<long double>(whole) * 100.0L);
  std::wstring digits = std::to_wstring(whole);
  std::wstring grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three; i > 0 prevents a
    // leading one.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += L',';
    grouped += digits[i];
  }
  // The sign is dropped when the value rounds to zero, so -0.001 reads "0.00".
  std::wstring text = (negative && cents != 0 ? L"-" : L"") + grouped + L".";
  if (fraction < 10) text += L'0';
  return text + std::to_wstring(fraction);
}

// Banker's rounding, as the unit choice is specified.
double RoundHalfEven(double v) { return std::nearbyint(v); }

// Tests the reparse-point bit, which junctions and symbolic links carry; other kinds of reparse
// point count as links too.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Both walks must skip these two entries, or they would recurse into the same folder or its
// parent.
bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

bool ExtensionMatches(const std::wstring& fileName, const std::wstring& filter) {
  return filter == L".*" || base::UpperCase(base::ExtractFileExt(fileName)) == base::UpperCase(filter);
}

// Depth-first walk; folder must end in a backslash. A folder that cannot be opened adds nothing
// and raises no error, so a listing can be incomplete.
void ListInto(const std::wstring& folder, const std::wstring& filter, bool withKinds, TStringList& list) {
  WIN32_FIND_DATAW data;
  const base::UniqueFindFile find(FindFirstFileW((folder + L"*").c_str(), &data));
  if (!find) return;
  do {
    if (IsDots(data.cFileName)) continue;
    const std::wstring path = folder + data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Added before the recursion, so a parent always precedes its content. Without kinds,
      // folders are left out and the list holds files only.
      if (withKinds) list.Add(L"1=" + path);
      // A linked folder is listed but never entered.
      if (!IsLink(data.dwFileAttributes)) ListInto(path + L"\\", filter, withKinds, list);
    } else if (ExtensionMatches(path, filter)) {
      list.Add(withKinds ? L"0=" + path : path);
    }
  } while (FindNextFileW(find.get(), &data));
}

std::wstring LastErrorText() { return base::SystemErrorMessage(GetLastError()); }

// Replaces the leading source folder of path (case ignored) by destination.
std::wstring Rebase(const std::wstring& path, const std::wstring& source, const std::wstring& destination) {
  // With source "C:\a" and destination "D:\b", "C:\a\x.txt" becomes "D:\b\x.txt". Neither folder
  // may end in a backslash, since the remainder brings its own.
  if (path.size() >= source.size() && base::SameText(std::wstring_view(path).substr(0, source.size()), source)) {
    return destination + path.substr(source.size());
  }
  return path;
}

}  // namespace

std::wstring FormatSize(int unit, bool withUnit, std::int64_t size) {
  constexpr double kDivisors[] = {1024.0, 1024.0, 1048576.0, 1073741824.0, 1099511627776.0};
  if (unit < suAuto || unit > suTB) unit = suAuto;
  // The loop keeps hundredths of the current unit and moves up while they exceed 999999, that is
  // 9,999.99. For 10485760 bytes it starts at 1024000 in KB, steps to 1000 in MB and stops, giving
  // "10.00 MB".
  if (unit == suAuto) {
    unit = suKB;
    double v = RoundHalfEven(static_cast<double>(size) / 1024.0 * 100.0);
    while (v > 999999.0 && unit < suTB) {
      ++unit;
      v = RoundHalfEven(v / 100.0 / 1024.0 * 100.0);
    }
  }
  // Divides the original size again, so rounding done while choosing the unit does not reach the
  // printed number.
  std::wstring text = FormatTwoDecimals(static_cast<double>(size) / kDivisors[unit]);
  if (withUnit) text += kUnitNames[unit];
  return text;
}

std::int64_t GetDiskFreeSize(wchar_t driveLetter) {
  const std::wstring root = std::wstring(1, driveLetter) + L":\\";
  ULARGE_INTEGER available{};
  // The first output is what the calling user may still use, so a disk quota can make it smaller
  // than the volume's free space.
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) return -1;
  return static_cast<std::int64_t>(available.QuadPart);
}

bool ListDirectoryTree(const std::wstring& folder, const std::wstring& filter, bool withKinds, TStringList& list) {
  const std::wstring root = base::IncludeTrailingBackslash(folder);
  if (!base::DirectoryExists(root)) return false;
  ListInto(root, filter, withKinds, list);
  return true;
}

// Works in four passes: list, create folders, move files, remove old folders. The first failure
// ends it with no rollback, so files already moved stay at the destination. The source folder
// itself remains, because the listing holds only what lies below it.
bool MoveDirectoryTree(const std::wstring& source, const std::wstring& destination, std::wstring& errorText) {
  const std::wstring from = base::ExcludeTrailingBackslash(source);
  const std::wstring to = base::ExcludeTrailingBackslash(destination);
  errorText.clear();
  auto fail = [&](std::wstring text) {
    errorText = std::move(text);
    OutputDebugStringW(errorText.c_str());
    return false;
  };

  TStringList entries;
  if (!ListDirectoryTree(from, L".*", true, entries)) {
    return fail(L"遍历目录失败：" + from + LastErrorText());
  }
  std::vector<std::pair<std::wstring, std::wstring>> folders;
  std::vector<std::pair<std::wstring, std::wstring>> files;
  for (int i = 0; i < entries.Count(); ++i) {
    const std::wstring oldPath = entries.ValueFromIndex(i);
    // The kind before the equals sign, "1" for folders and "0" for files, picks the list.
    auto& target = entries.Names(i) == L"1" ? folders : files;
    target.emplace_back(oldPath, Rebase(oldPath, from, to));
  }
  for (const auto& [oldPath, newPath] : folders) {
    if (!base::ForceDirectories(newPath)) return fail(L"建立目录失败:" + newPath + LastErrorText());
  }
  for (const auto& [oldPath, newPath] : files) {
    try {
      // MoveFileW does not replace an existing file, so a name clash at the destination ends the
      // move here.
      if (!MoveFileW(oldPath.c_str(), newPath.c_str())) {
        return fail(L"移动文件失败:" + oldPath + L"|" + newPath + LastErrorText());
      }
    } catch (const std::exception& e) {
      return fail(L"移动文件失败2:" + oldPath + L"|" + newPath + base::ExceptionMessage(e));
    }
  }
  // Parents come first and are deleted with their content, so entries for their sub-folders are
  // usually gone by their turn and get skipped.
  for (const auto& [oldPath, newPath] : folders) {
    try {
      // A linked folder is not a directory to DirectoryExists when its target is gone; check the entry.
      if (GetFileAttributesW(oldPath.c_str()) == INVALID_FILE_ATTRIBUTES || base::SameText(oldPath, to)) continue;
      if (!DeleteFolderTree(oldPath)) return fail(L"删除目录失败:" + oldPath + LastErrorText());
    } catch (const std::exception& e) {
      return fail(L"删除目录失败2:" + oldPath + base::ExceptionMessage(e));
    }
  }
  return true;
}

std::wstring GetTempFolder() {
  wchar_t buffer[256] = {};
  const DWORD n = GetTempPathW(255, buffer);
  // On success the count excludes the terminator; when the buffer is too small it is the size
  // needed, so a count above 255 means the buffer holds no usable path.
  if (n == 0 || n > 255) return {};
  return std::wstring(buffer, n);
}

// The shared folder deletion removes links as links and never walks into them.
bool DeleteFolderTree(const std::wstring& folder) {
  const std::wstring path = base::ExcludeTrailingBackslash(folder);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  TGlobalRoutines::DelDir(path, true, true);
  // Success is judged by looking for the folder again, so one that could only be partly emptied
  // gives false.
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Adds to the totals without resetting them, which the recursion relies on; the caller must set
// them to zero first. A linked folder is counted but its content is not.
void CollectFiles(const std::wstring& folder, const std::wstring& filter, TStringList& list, std::int64_t& totalSize,
                  std::int64_t& folderCount, std::int64_t& fileCount) {
  WIN32_FIND_DATAW data;
  const base::UniqueFindFile find(FindFirstFileW((folder + L"*.*").c_str(), &data));
  if (!find) return;
  const bool all = base::SameText(filter, L".*");
  do {
    if (IsDots(data.cFileName)) continue;
    const std::wstring path = folder + data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ++folderCount;
      if (!IsLink(data.dwFileAttributes)) CollectFiles(path + L"\\", filter, list, totalSize, folderCount, fileCount);
    } else if (all || ExtensionMatches(path, filter)) {
      list.Add(path);
      ++fileCount;
      // The high half is widened before the shift, since shifting a 32-bit value by 32 is
      // undefined. High 1 and low 0 give 4294967296 bytes.
      totalSize += static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    }
  } while (FindNextFileW(find.get(), &data));
}

// Arguments follow the rules CommandLineToArgvW applies: backslashes are literal unless they
// precede a double quote, where each pair gives one backslash and an odd one escapes the quote.
std::wstring QuoteCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  // The program name ends at the next double quote whatever precedes it, so none may be inside.
  if (program.find(L'"') != std::wstring::npos) throw base::Error(L"A program path cannot hold a double quote.");
  std::wstring line = L"\"" + program + L"\"";
  for (const std::wstring& arg : arguments) {
    line += L' ';
    // An empty argument needs quotes too, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
      line += arg;
      continue;
    }
    line += L'"';
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be doubled.
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') {
        // One backslash before a quote becomes three: two for the literal backslash and one to
        // escape the quote.
        line.append(backslashes * 2 + 1, L'\\');
      } else {
        line.append(backslashes, L'\\');
      }
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
  }
  return line;
}

std::uint32_t RunProgram(const std::wstring& program, const std::vector<std::wstring>& arguments,
                         const std::wstring& workingFolder, int showCommand, bool wait) {
  // Declared outside the try block so the handler can log it; it is still empty if the quoting
  // threw, and then the program path is logged.
  std::wstring commandLine;
  try {
    commandLine = QuoteCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Without this flag the new process ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION info{};
    const std::wstring folder = base::Trim(workingFolder);
    // CreateProcessW may write into the command line, hence the mutable buffer. With no
    // application name given, the program is taken from the quoted first token. An empty working
    // folder becomes null, and the child then starts in the caller's current folder.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                        nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
      // Read before any other call can overwrite it.
      const DWORD code = GetLastError();
      OutputDebugStringW(commandLine.c_str());
      OutputDebugStringW((L"RunExeErr:" + SysErrorText(code)).c_str());
      return 0;
    }
    // Closing these handles does not end the process, so it runs on when wait is false.
    const base::UniqueHandle process(info.hProcess);
    const base::UniqueHandle thread(info.hThread);
    if (wait) WaitForSingleObject(process.get(), INFINITE);
    // After a wait this is the id of a process that has ended; its exit code is not reported.
    return info.dwProcessId;
  } catch (const std::exception& e) {
    OutputDebugStringW(commandLine.empty() ? program.c_str() : commandLine.c_str());
    OutputDebugStringW((L"RunExeErr:" + base::ExceptionMessage(e)).c_str());
    return 0;
  }
}
