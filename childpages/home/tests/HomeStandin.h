#pragma once
// The home page's tests against the suite stand-in: the cafe's servers as childhome_peers.py
// answers them, the record of calls in a compact form, and a console stand-in that records the
// jump commands it receives.
#include <windows.h>

#include <string>
#include <vector>

#include "KSGPPluginParamDef.h"
#include "StandinControl.h"
#include "base/Utf.h"

namespace home_test {

using nlohmann::json;
using testing_suite::StandinControl;

// The answers that the shared fixture files give otherwise; defined again after each reset.
inline void DefineCafe() {
  StandinControl::Define("main", "TSMMethodsModule.GetNetBarInfo", json::array({json::array({"NeedAgentinfo", "boolean"})}),
                         "text", {{"result", "barname=星海网咖&BarNiceName=星海&gid=1001"}});
  for (const char* vds : {"vds", "vds2"}) {
    StandinControl::Define(vds, "TVDSSrvMethods.GetServerInfo", json::array(), "json",
                           {{"result", {{"$peer", std::string("childhome:server_info:") + vds}}}});
    StandinControl::Define(vds, "TVDSSrvMethods.GetDiskState", json::array(), "text",
                           {{"result", {{"$peer", std::string("childhome:disk_state:") + vds}}}});
  }
}

// The calls in order: "<service> <method>" for executed methods, "udp <port>@<host>" for probes,
// "download connect" for connections to the download service.
inline std::vector<std::string> Calls() {
  std::vector<std::string> out;
  for (const auto& e : StandinControl::Record()) {
    const std::string event = e.value("event", "");
    const std::string service = e.value("service", "");
    if (event == "execute") {
      const std::string method = e.value("method", "");
      out.push_back(service + " " + method.substr(method.find('.') + 1));
    } else if (event == "probe") {
      out.push_back("udp " + std::to_string(e.value("port", 0)) + "@" + e.value("host", ""));
    } else if (event == "connect" && service == "download") {
      out.push_back("download connect");
    }
  }
  return out;
}

inline int Count(const std::vector<std::string>& calls, const std::string& call) {
  int n = 0;
  for (const auto& c : calls) n += c == call ? 1 : 0;
  return n;
}

// A window that takes jump commands as the console does: records the text and page code and
// frees the block.
class JumpHost {
 public:
  struct Jump {
    std::wstring text;
    int code;
    bool freed;
  };
  JumpHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HomeTestJumpHost";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"console", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                            wc.hInstance, nullptr);
    Jumps().clear();
  }
  ~JumpHost() { DestroyWindow(hwnd_); }
  HWND Handle() const { return hwnd_; }
  static std::vector<Jump>& Jumps() {
    static std::vector<Jump> jumps;
    return jumps;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_TURN_TO_OTHER_FORM) return DefWindowProcW(hwnd, msg, wp, lp);
    HLOCAL block = reinterpret_cast<HLOCAL>(wp);
    const std::wstring text = jump_command::Read(block);
    Jumps().push_back({text, static_cast<int>(lp), LocalFree(block) == nullptr});
    return 1;
  }
  HWND hwnd_ = nullptr;
};

}  // namespace home_test
