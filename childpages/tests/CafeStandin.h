#pragma once
// The demo cafe as the child pages' tests serve it through the suite stand-in.
#include <cstdio>
#include <initializer_list>
#include <string>

#include "StandinControl.h"

namespace cafe {

using nlohmann::json;
using testing_suite::StandinControl;

constexpr int kCafeClients = 24;
constexpr int kReportingClients = 22;  // two of the cafe's clients are switched off

inline std::string Mac(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "00-1A-2B-3C-4D-%02X", n);
  return text;
}

// Text parameters as the stand-in's method table lists them: [name, kind] pairs.
inline json Params(std::initializer_list<const char*> names) {
  json params = json::array();
  for (const char* name : names) params.push_back(json::array({name, "text"}));
  return params;
}

// The cafe's client list as the page reads it: mac, computer, ip.
inline void DefineClients() {
  json rows = json::array();
  for (int n = 1; n <= kCafeClients; ++n) {
    char name[16], ip[32];
    std::snprintf(name, sizeof name, "KF%03d", n);
    std::snprintf(ip, sizeof ip, "192.168.10.%d", 100 + n);
    rows.push_back(json::array({Mac(n), name, ip}));
  }
  StandinControl::Define("main", "TSMMethodsModule.GetClientList",
                         Params({"AField", "Value", "AFieldType"}), "dataset",
                         {{"result", {{"columns", json::array({json::array({"mac", "text"}), json::array({"computer", "text"}),
                                                               json::array({"ip", "text"})})},
                                      {"rows", rows}}}});
}

inline int Calls(const std::string& method) {
  int n = 0;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") == "TSMMethodsModule." + method) ++n;
  return n;
}

}  // namespace cafe
