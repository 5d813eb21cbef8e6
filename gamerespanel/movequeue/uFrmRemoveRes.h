#pragma once
// TRemoveResForm: the operator picks the game disk that the selected games of the main server
// move to. OK waits for a disk whose free space, less what must stay free, takes the games.
#include <cstdint>
#include <string>
#include <vector>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "MoveModel.h"
#include "ReplyTexts.h"
#include "ServerInfoHelper.h"
#include "base/IniFiles.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

class TRemoveResForm : public ui::Dialog {
 public:
  // The request's invalid sections are erased when the dialog shows; on OK every section gets
  // "moveto". ServerInfo may be null (the page holds no main-server object).
  TRemoveResForm(TKavoNetDataSnapConn& conn, TMemIniFile& RemoveData, TKAVOSerInfo* ServerInfo = nullptr);

  int Execute();

  std::int64_t MoveSize = 0;
  std::int64_t TotalSize = 0;
  std::int64_t Global_keep_FreeSize = 0;
  std::vector<wchar_t> GameDiskList;
  std::wstring DestDisk;

  ui::ListView lvRes;
  ui::ComboBox cbDisk;
  ui::Label lblInfo, lblWarning;
  ui::Button* btnOK = nullptr;

 private:
  void FillRows();
  void OnDiskChanged();
  void OnCheckSize();
  void OnOK();

  TKavoNetDataSnapConn& conn_;
  TMemIniFile& RemoveData;
  TKAVOSerInfo* ServerInfo;
  std::vector<TMoveRequestEntry> rows_;
  std::wstring moveInfoHead_;  // "共选择了%d个资源，总计：%s" filled in
  bool CheckSizeFlag = false;
  ui::Label lblPath_;
  ui::Timer tmrCheck_;
};

// The move action's dialogs: the target dialog over the request, then, on OK, the request joins
// the move queue (TFrmResRemoving). True when the games were queued.
bool ExecuteRemoveRes(TKavoNetDataSnapConn& conn, TMemIniFile& request);
