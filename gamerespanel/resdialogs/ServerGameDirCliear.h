#pragma once
// TFrmSerGameDirClear ("游戏目录清理"): lists the folders a server reports as unused on one of
// its game disks (and, on a slave, the folders of games the main server lacks), and deletes the
// checked ones one by one through the server's virtual-disk service.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/ControlInListView.h"
#include "DialogControls.h"
#include "ResDialogLogic.h"
#include "ServerInfoHelper.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"

// Adds to the candidates, for the drive root, the slave's game folders that the main server lacks.
using TGameCheck = std::function<void(const std::wstring& driveRoot, std::vector<resdialogs::TDirCandidate>& list)>;

class TFrmSerGameDirClear : public ui::Dialog {
 public:
  explicit TFrmSerGameDirClear(HWND owner = nullptr);

  void SetIsMaster(bool value);
  bool IsMaster() const { return FIsMaster; }
  void SetGameCheck(TGameCheck check) { FGameCheck = std::move(check); }
  // The disk box's entries, none selected.
  void SetGameDrives(const std::vector<std::wstring>& drives);
  // Lists the unused folders of the disk (a disk box entry).
  void ScanDir(const std::wstring& diskText);
  bool DirDeleting() const { return FDirDeleting; }

  // The dialog's own server object; the caller assigns its server to it. Shared with the calls in
  // flight, which may outlive the dialog when the program ends during one.
  const std::shared_ptr<TKAVOSerInfo> ServerInfo = std::make_shared<TKAVOSerInfo>();

  ui::ComboBox cbbNeedClearDirList;
  ui::ListView lvClearDir;
  resdialogs::TTriStateCheckBox chkSelect;
  ui::Label labelInfo;
  ui::Button* btnScan = nullptr;
  ui::Button* btnClear = nullptr;
  ui::Button* btnQuite = nullptr;

 private:
  void btnScanClick();
  void btnClearClick();
  void btnQuiteClick();
  void FormCloseQuery(ui::CloseEvent& e);
  bool AskStop();
  bool ClearRow(int item);
  void chkSelectClick();
  void SyncSelectState();
  int CheckedCount() const;
  void ShowCheckedCount();

  std::unique_ptr<TSortWithColumn> FListSort;
  bool FDirDeleting = false;
  bool FDeleteDirBreak = false;
  bool FIsMaster = false;
  TGameCheck FGameCheck;
  bool checkingAll_ = false;
  ui::Label label1_;
};

// Opens the cleaning dialog modally for a server (a copy of the caller's object is used) and its
// game disks; a slave server's game check offers the games the main server lacks.
int ShowSerGameDirClear(TKAVOSerInfo& server, bool isMaster, const std::vector<std::wstring>& drives,
                        TGameCheck gameCheck, HWND owner = nullptr);
