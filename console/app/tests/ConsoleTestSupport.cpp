#include "ConsoleTestSupport.h"

#include <cstdio>
#include <sstream>

#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace console_test {

namespace {
// Only makes a name. The process id separates programs running at once and the counter, shared by
// both prefixes, separates names within one: process 1234 gives ks_plugins_1234_1, then
// ks_record_1234_2.
std::wstring TempFolder(const wchar_t* prefix) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  return std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
}
}  // namespace

std::wstring BinDir() { return base::ExtractFilePath(base::ModuleFileName(nullptr)); }

PluginFolder::PluginFolder(std::initializer_list<std::pair<std::wstring, std::wstring>> libraries)
    : path_(TempFolder(L"ks_plugins_")) {
  CreateDirectoryW(path_.c_str(), nullptr);
  for (const auto& [built, name] : libraries) {
    const std::wstring from = BinDir() + L"standins\\" + built;
    CopyFileW(from.c_str(), (path_ + L"\\" + name).c_str(), FALSE);
  }
}

PluginFolder::~PluginFolder() {
  // The libraries stay mapped until the process ends (the host never frees them): leave the
  // folder to the temp cleaner when a file is still in use.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path_ + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((path_ + L"\\" + fd.cFileName).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // Removes only an empty folder, so one that still holds a mapped library or a subfolder stays.
  RemoveDirectoryW(path_.c_str());
}

void PluginFolder::SetCaption(const std::wstring& libraryName, const std::wstring& caption) const {
  const std::string text = base::WideToUtf8(caption);
  if (FILE* f = _wfopen((path_ + L"\\" + libraryName + L".caption").c_str(), L"wb")) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
}

CallRecord::CallRecord() : path_(TempFolder(L"ks_record_") + L".txt") {
  SetEnvironmentVariableW(L"KS_STANDIN_RECORD", path_.c_str());
}

CallRecord::~CallRecord() {
  SetEnvironmentVariableW(L"KS_STANDIN_RECORD", nullptr);
  DeleteFileW(path_.c_str());
}

// Deleting is enough, because Lines reads a missing file as no lines.
void CallRecord::Clear() const { DeleteFileW(path_.c_str()); }

std::vector<std::wstring> CallRecord::Lines() const {
  std::string all;
  if (FILE* f = _wfopen(path_.c_str(), L"rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) all.append(buf, n);
    fclose(f);
  }
  std::stringstream ss(all);
  std::vector<std::wstring> lines;
  std::string line;
  while (std::getline(ss, line)) lines.push_back(base::Utf8ToWide(line));
  return lines;
}

std::vector<std::wstring> CallRecord::Calls(const std::wstring& library, const std::wstring& call) const {
  std::vector<std::wstring> out;
  const std::wstring prefix = library + L" ";
  for (const auto& line : Lines()) {
    // The prefix ends in a space, so a library whose name merely begins the same way does not
    // match.
    if (line.rfind(prefix, 0) != 0) continue;
    std::wstring rest = line.substr(prefix.size());
    // Keeps the bare call or the call followed by a space: "SetParam" matches "SetParam 0" but not
    // "SetParams 0". An empty name keeps every call.
    if (!call.empty() && rest != call && rest.rfind(call + L" ", 0) != 0) continue;
    out.push_back(rest);
  }
  return out;
}

HWND FindTopWindow(const std::wstring& caption) { return FindWindowW(nullptr, caption.c_str()); }

namespace {
struct Search {
  const std::wstring* text;
  HWND found;
};
BOOL CALLBACK FindByText(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (WindowText(h) == *s->text) {
    s->found = h;
    // Stops the enumeration, so the first match is the one returned.
    return FALSE;
  }
  return TRUE;
}
BOOL CALLBACK CollectStatic(HWND h, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(h, cls, 32);
  const std::wstring t = WindowText(h);
  // The enumeration runs on, so the last static control with text wins; one without text is passed
  // over.
  if (_wcsicmp(cls, L"Static") == 0 && !t.empty()) *reinterpret_cast<std::wstring*>(lp) = t;
  return TRUE;
}
}  // namespace

std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, &CollectStatic, reinterpret_cast<LPARAM>(&text));
  return text;
}

HWND FindChildByText(HWND parent, const std::wstring& text) {
  Search s{&text, nullptr};
  EnumChildWindows(parent, &FindByText, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buf[512] = {};
  GetWindowTextW(hwnd, buf, 512);
  return buf;
}

}  // namespace console_test
