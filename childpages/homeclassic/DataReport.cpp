/*
 * Builds a query-style text for each operator click and hands it to a DLL loaded on demand. Click
 * fills in the program name, Report adds version and time and contains exceptions, and Send loads
 * the library, encodes both strings and calls the entry. One static Library record holds the
 * module, the entry pointer and the cached program name for all of them. Finalize empties that
 * record, so a later Send would load the DLL again.
 */
#include "DataReport.h"

#include <windows.h>

#include <ctime>

#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "NetUtils.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"

namespace DataReport {
namespace {

constexpr const wchar_t* kLibraryName = L"Tallyfin.dll";
constexpr const char* kSendEntry = "SendDataByAnyWay";
using TSendDataByAnyWay = int(WINAPI*)(const char* queueName, const char* data, int, int);

struct Library {
  HMODULE module = nullptr;
  TSendDataByAnyWay send = nullptr;
  std::wstring app;  // the host program's file name, looked up once
};

Library& Lib() {
  static Library lib;
  return lib;
}

void Load() {
  Library& lib = Lib();
  // A missing file or failed load leaves module null, so the next Send tries again; a loaded
  // module without the entry is kept and not searched again.
  if (lib.module) return;
  const std::wstring path = KSGlobalParams::GetInstallDir() + L"Manager\\" + kLibraryName;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  lib.module = LoadLibraryW(path.c_str());
  if (!lib.module) {
    Trace2File(L"SafeLoadLibrary(%s) Error(%d).", std::wstring(kLibraryName), static_cast<int>(GetLastError()));
    return;
  }
  Trace2File(L"SafeLoadLibrary(%s) Success.", std::wstring(kLibraryName));
  lib.send = reinterpret_cast<TSendDataByAnyWay>(reinterpret_cast<void*>(GetProcAddress(lib.module, kSendEntry)));
  if (!lib.send)
    Trace2File(L"GetModuleProc \"%s\" Error(%d).", std::wstring(L"SendDataByAnyWay"), static_cast<int>(GetLastError()));
}

std::wstring ProductVersion() {
  HKEY key = nullptr;
  // KEY_WOW64_64KEY makes a 32-bit process read the 64-bit registry view instead of being
  // redirected.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Larkspur Network\\velora", 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return {};
  wchar_t value[256] = {};
  // Offers 510 of the 512 bytes, so the last zeroed character stays as terminator; a longer value
  // fails the read and gives an empty version.
  DWORD size = sizeof value - sizeof(wchar_t);
  const LSTATUS read = RegGetValueW(key, nullptr, L"ProductVersion", RRF_RT_REG_SZ, nullptr, value, &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS ? std::wstring(value) : std::wstring();
}

}  // namespace

int Send(const std::wstring& queueName, const std::wstring& data) {
  Load();
  Library& lib = Lib();
  if (!lib.send) {
    Trace2File(L"Error: SendDataByAnyWay no exist.");
    return 0;
  }
  const std::wstring queue = UrlEncodeGBK(queueName);
  const std::wstring text = UrlEncodeGBK(data);
  const std::string queueAnsi = base::WideToAnsi(queue);
  const std::string textAnsi = base::WideToAnsi(text);
  const ULONGLONG start = GetTickCount64();
  const int result = lib.send(queueAnsi.c_str(), textAnsi.c_str(), 0, 0);
  Trace(L"==== SendDataByAnyWay[%d](%dms) = \"mq=%s&data=...&%s\". ==== (%d, %d)", result,
        static_cast<int>(GetTickCount64() - start), queue, text, 0, 0);
  return result;
}

bool Report(const std::wstring& queueName, const std::wstring& app, const std::wstring& model,
            const std::wstring& page, const std::wstring& click) {
  try {
    const std::wstring data =
        base::Format(L"model=%s&page=%s&click=%s&ver=%s&time_stamp=%d&app=%s", model, page, click, ProductVersion(),
                     static_cast<long long>(std::time(nullptr)), app);
    Trace(L"rpt >");
    Send(queueName, data);
    Trace(L"rpt .");
    // True means only that nothing was thrown: Send's result is dropped, so a missing library also
    // ends here.
    return true;
  } catch (const std::exception& e) {
    Trace(L"Error! %s Exception: %s.", std::wstring(L"rpt"), base::ExceptionMessage(e));
    return false;
  }
}

bool Click(const std::wstring& module, const std::wstring& text, const std::wstring& info, const std::wstring& app) {
  Library& lib = Lib();
  if (lib.app.empty()) lib.app = base::ExtractFileName(base::ModuleFileName(nullptr));
  // The names shift by position: Click(L"a", L"b", L"c") gives "model=a&page=b&click=c&ver=...".
  return Report(L"tessel_server_click", app.empty() ? lib.app : app, module, text, info);
}

}  // namespace DataReport

namespace DataReportUnit {
void Finalize() {
  auto& lib = DataReport::Lib();
  if (lib.module) FreeLibrary(lib.module);
  // Clears the handle and entry pointer together, so no call can go into the unloaded module.
  lib = {};
}
}  // namespace DataReportUnit
