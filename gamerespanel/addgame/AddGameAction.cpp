#include "AddGameAction.h"

#include "AddGameCommon.h"
#include "FileHelpers.h"
#include "LogDebug.h"
#include "base/StringList.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "uFrmAddGame.h"

namespace {

// The service calls back for the whole search and for each game; both are answered with true.
class TAnswerTrue : public datasnap::DbxCallback {
 public:
  nlohmann::json Execute(const nlohmann::json&) override { return true; }
  nlohmann::json ExecuteObject(const nlohmann::json&) override { return true; }
};

constexpr const wchar_t* kAddFailed = L"添加游戏到服务器失败，请检查目录是否正确\r\n或服务程序是否正常开启。";

}  // namespace

nlohmann::json AddGameRecord(const TFrmAddGame& form) {
  TStringList files;
  std::int64_t bytes = 0, folders = 0, count = 0;
  CollectFiles(base::IncludeTrailingBackslash(form.ResRootDir), L".*", files, bytes, folders, count);
  using base::WideToUtf8;
  return {{"name", WideToUtf8(form.ResName)},
          {"downloaded", true},
          {"resclass", 0},
          {"localversion", "0"},
          {"oldlocalpath", WideToUtf8(form.ResRootDir)},
          {"category", WideToUtf8(form.ResCategory)},
          {"execfile", WideToUtf8(form.ResExeFile)},
          {"icon", WideToUtf8(form.ResIconFile)},
          {"ressize", bytes},
          {"filecount", folders + count}};
}

bool AddGameToService(HWND owner, TKavoNetDataSnapConn& conn, const std::vector<std::wstring>& categories) {
  nlohmann::json games = nlohmann::json::array();
  {
    TFrmAddGame form(conn, owner);
    for (const std::wstring& category : categories) form.CBGameclasses.Add(category);
    if (form.Execute() != ui::mrOk) return false;
    games.push_back(AddGameRecord(form));
  }
  // The procedure has no result: a service that cannot be reached, or a call that fails, shows
  // only in the connection check and in the wrapper's last error.
  bool sent = conn.CheckConnection();
  if (sent) {
    conn.DoSrvSearchGamesEnd(&games, std::make_shared<TAnswerTrue>(), std::make_shared<TAnswerTrue>());
    const TLastCallError error = conn.LastCallError();
    sent = error.kind == TCallFailure::None;
    if (!sent) Trace2File(L"DoSrvSearchGamesEnd: %s", error.message);
  }
  if (!sent) ShowHint(owner, kAddFailed, MB_ICONERROR);
  return sent;
}
