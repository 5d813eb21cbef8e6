#pragma once
// TfrmSyncOptions ("同步选项"): which slave servers the selected games go to and, per server,
// onto which game disk.
#include <memory>

#include "DialogControls.h"
#include "base/StringList.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"

class TfrmSyncOptions : public ui::Dialog {
 public:
  explicit TfrmSyncOptions(HWND owner = nullptr);

  // Set before showing: "server=addresses" (comma-separated) and "server=disks" ("&"-separated
  // entries of a drive root, optionally labelled, "|" and the disk role).
  TStringList FServerList;
  TStringList FServerDiskList;
  // After OK: "server=" (automatic) or "server=X:\" per checked server; FServerList keeps only those.
  TStringList DestList;

  ui::CheckBox chkForceSync, chkClearOldExists;
  ui::ListView lv1;
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;
  ui::ComboBox* DiskCombo(int row) const { return FComboBoxs->Combo(row); }

 private:
  void FormShow();
  void btnOKClick();

  std::unique_ptr<resdialogs::TListCellCombos> FComboBoxs;
  ui::Label lbl1_;
};
