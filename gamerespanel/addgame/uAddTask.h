#pragma once
// TfrmAddTask: confirms the download of one cloud resource, with its name and the save path
// chosen among those the download service offered.
#include <cstdint>
#include <string>

#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/SpinEdit.h"

class TfrmAddTask : public ui::Dialog {
 public:
  explicit TfrmAddTask(HWND owner = nullptr);

  // The caller's inputs: title (replaces "添加下载资源"), resource name, priority and the save
  // paths as the service gives them (comma list; the first is selected).
  void SetTask(const std::wstring& title, const std::wstring& name, int priority, const std::wstring& savePaths);
  // Shows the dialog; OK is judged at once, since the save-path box cannot change under the user.
  int Execute();
  // The chosen save path (the dialog shows no disk labels, so nothing is removed).
  std::wstring SavePath() const { return cbbSavePaths.Text(); }

  std::int32_t TaskClass = 0;

  ui::Edit edtResName;
  ui::ComboBox cbbSavePaths;
  ui::CheckBox chkForceSync;
  ui::GroupBox grpOptions;
  ui::SpinEdit seprio;
  ui::CheckBox chkKeepOutFile, chkCreateDskShotcut, chkAllBkUp, chkForceInst, chkInstToSSD;
  ui::CheckBox chkForceRebuildSnap;
  ui::Label lbl3;
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;

  void edtSavePathChange();

 private:
  void FormCreate();
  void OnMouseOver(ui::MouseEvent& e);

  ui::Label lblName_, lblPath_;
};

// [KAVONETSET] ForSyncNodeServer of "..\Manager\Config\KavoNetConfig.ini" beside the host program's
// folder; true when the file or the key is missing.
bool ReadForSyncNodeServer();
