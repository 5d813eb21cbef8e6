#pragma once
// TfrmMultiAddTask: previews a batch of cloud resources with the download service, shows where
// each will be saved and whether the game disks have room, and lets the operator change a save
// path (TfrmSelectSavePath) or choose a game disk.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DownloadPreview.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

class TfrmSelectSavePath : public ui::Dialog {
 public:
  explicit TfrmSelectSavePath(HWND owner);
  ui::Label lbl1;
  ui::ComboBox cbbSavePaths;
};

class TfrmMultiAddTask : public ui::Dialog {
 public:
  // One row of the list as the caller reads it after OK.
  struct TaskRow {
    std::wstring name;
    int upMode = 0;  // the row's update mode (its state image index)
    std::wstring savePath;
  };
  enum Column { colName, colCategory, colSize, colState, colSavePath, colLocalDate };

  // conn: the download service; calls go through its wrapper and so hold its call lock.
  TfrmMultiAddTask(TKavoNetDataSnapConn& conn, HWND owner = nullptr);
  ~TfrmMultiAddTask() override;

  // Resource names, filled by the caller.
  std::vector<std::wstring> GameList;
  // The disk choices after "自动选择": the caller adds a drive root ("E:\") per game disk.
  void AddGameDisk(const std::wstring& root) { cbb_GameDisk.Add(root); }

  std::vector<TaskRow> Rows() const;
  // The chosen priority index, -1 when none.
  int Priority() const { return cbbPrio.ItemIndex(); }
  bool RebuildSnapshot() const { return chkcreatesnap.Checked(); }

  ui::ListView lvAddTask;
  ui::ComboBox cbb_GameDisk;
  ui::CheckBox chkcreatesnap;
  ui::ComboBox cbbPrio;
  ui::Label lblResInfo, lblCanDown;
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;
  ui::Timer tmrInit;
  ui::PopupMenu pm1;

  void cbb_GameDiskChange();
  void lvAddTaskDblClick();

 private:
  struct RowData {
    TPreviewItem item;
    int upMode = 0;
  };
  void FormShow();
  void tmrInitTimer();
  // The "自动选择" preview; false when the service gave no array (the dialog then closes).
  bool LoadPreview(bool& canStart, bool& allHavePaths);
  bool CheckDisk(const std::wstring& disk);
  void ShowCanStart(bool canStart);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:

  TKavoNetDataSnapConn& conn_;
  bool allHavePaths_ = true;  // no resource of the last preview lacked a save path
  ui::Label lblDisk_;
  enum { kCmdSavePath = 1 };
};
