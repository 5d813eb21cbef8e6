#pragma once
// The suite stand-in as the move and profile dialogs' tests use it: fresh wrappers per case (a
// wrapper keeps the commands it prepared, with the reply they were prepared with), and readers
// of the record of calls.
#include <memory>
#include <string>
#include <vector>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServiceMethods.h"
#include "StandinControl.h"
#include "base/Utf.h"

namespace movequeue_test {

using nlohmann::json;
using testing_suite::StandinControl;

inline std::unique_ptr<TKavoNetDataSnapConn> DownloadConn() {
  auto conn = TKavoNetDataSnapConn::CreateWithCommTimeout(0);
  conn->SetServerIP(testing_suite::kStandinHost);
  return conn;
}

inline std::unique_ptr<TServiceMethodsModule> MainConn() {
  auto conn = std::make_unique<TServiceMethodsModule>();
  conn->SetServerIP(testing_suite::kStandinHost);
  return conn;
}

// The arguments of every executed call of a method ("Class.Method"), in call order.
inline std::vector<json> CallsOf(const std::string& method) {
  std::vector<json> out;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") == method) out.push_back(e["args"]);
  return out;
}

inline json Columns(std::initializer_list<const char*> names) {
  json cols = json::array();
  for (const char* n : names) cols.push_back(json::array({n, "text"}));
  return cols;
}

inline std::wstring W(const std::string& utf8) { return base::Utf8ToWide(utf8); }

}  // namespace movequeue_test
