#pragma once
// What the dialog tests share: a download-service connection to the suite stand-in, the test
// seams, and readers of the stand-in's call record and of the boxes shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "StandinControl.h"
#include "ui/TestSeams.h"

namespace addgame_test {

using nlohmann::json;
using testing_suite::StandinControl;

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }

  // A stand-in reset cuts open connections: the wrapper is pointed at it anew.
  void Restart() {
    StandinControl::Reset();
    conn_.SetServerIP(testing_suite::kStandinHost);
  }

  // The arguments of each call of a download-service method, in call order.
  static std::vector<json> Calls(const std::string& method) {
    std::vector<json> calls;
    for (const auto& e : StandinControl::Record())
      if (e.value("event", "") == "execute" && e.value("method", "") == "TKnetDmMethods." + method)
        calls.push_back(e["args"]);
    return calls;
  }
  // A connection keeps the methods it prepared, with their old answers: it is opened anew.
  void DefineReply(const std::string& method, const json& params, const json& result, const json& reply) {
    StandinControl::Define("download", "TKnetDmMethods." + method, params, result, {{"result", reply}});
    conn_.Connection().Close();
  }
  void DefinePreview(const json& reply) {
    DefineReply("BuildTasksDownloadPreviewOptions", json::array({json::array({"value", "json"})}), "json", reply);
  }
  void DefineGameDisks(const std::string& disks) { DefineReply("GetGameDiskList", json::array(), "text", disks); }

  // Texts of the message boxes shown, in order.
  std::vector<std::wstring> Messages() const {
    std::vector<std::wstring> texts;
    for (const auto& m : seams_.Shown())
      if (m.kind == L"TMessageForm") texts.push_back(m.text);
    return texts;
  }
  bool Showed(const std::wstring& text) const {
    for (const auto& t : Messages())
      if (t.find(text) != std::wstring::npos) return true;
    return false;
  }

  TKavoNetDataSnapConn conn_;
  ui::TestSeams seams_;
};

}  // namespace addgame_test
