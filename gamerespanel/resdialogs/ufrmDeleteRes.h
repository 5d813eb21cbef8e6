#pragma once
// TFrmDeleteRes ("删除资源"): deletes the selected games one per timer tick through the download
// service, optionally with their folders on the server and the clients; games that could not be
// deleted stay in its list.
#include <cstdint>
#include <string>
#include <vector>

#include "DialogControls.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

class TKavoNetDataSnapConn;

// One selected game of the workspace's cloud or editor list.
struct TDeleteResRow {
  std::wstring name;
  std::wstring category;
  std::int64_t size = 0;
  std::wstring serverPath;
};

class TFrmDeleteRes : public ui::Dialog {
 public:
  explicit TFrmDeleteRes(TKavoNetDataSnapConn& knet, HWND owner = nullptr);

  // Takes over the workspace's selection; false when nothing is selected.
  bool GetListByMainForm(const std::vector<TDeleteResRow>& selected);

  // The local game list: "Manager\Config\GameList.ini" below the parent of the host program's folder.
  static std::wstring GameListFile();

  int totalSelect = 0;
  std::int64_t TotalGameSize = 0, TotalUsedSize = 0;
  bool Deleting() const { return FDeleting; }
  std::int32_t DelOptions() const { return FDelOptions; }

  ui::ListView Lvlst;
  ui::CheckBox chkDelDir, chkDelClientGameDir;
  ui::Button* btnDel = nullptr;
  ui::Button* btnClose = nullptr;
  resdialogs::TProgressBar pbProgress;
  ui::Label lblHint;
  ui::Timer tmrAsyncDelete;

 private:
  void btnDelClick();
  void tmrAsyncDeleteTimer();
  void FormCloseQuery(ui::CloseEvent& e);
  bool DeleteOne(const std::wstring& name, const std::wstring& serverPath);
  void RunEnded();

  TKavoNetDataSnapConn& knet_;
  bool FDeleting = false;
  bool FCancel = false;
  bool FPause = false;
  std::int32_t FDelOptions = 0;
  int FIndex = 0;
  ui::Panel pnlOption;
};

// Opens the delete dialog modally for the selected games; mrOk when it closed itself after
// deleting every one of them.
int ShowDeleteRes(TKavoNetDataSnapConn& knet, const std::vector<TDeleteResRow>& selected, HWND owner = nullptr);
