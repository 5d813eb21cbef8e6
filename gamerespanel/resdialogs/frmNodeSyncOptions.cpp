/*
 * Asks which slave servers take part in a sync and onto which disk. FormShow turns the two input
 * lists, which the caller must fill before showing, into one checked row per server with a disk
 * box. OK reads the rows back into DestList and cuts FServerList to match; Cancel leaves both
 * lists alone.
 */
#include "frmNodeSyncOptions.h"

#include <exception>

#include "LogDebug.h"
#include "ResDialogLogic.h"
#include "ui/TesselListView.h"
#include "ui/TesselVclStyle.h"

using namespace resdialogs;

TfrmSyncOptions::TfrmSyncOptions(HWND owner) {
  Create({.caption = L"同步选项", .clientWidth = 460, .clientHeight = 300, .owner = owner});
  TTesselStyleForm::SetTesselStyle(*this);
  lbl1_.Create({.parent = Handle(), .bounds = {12, 10, 300, 28}, .text = L"请选择需要同步的从服务器："});
  lv1.Create({.parent = Handle(), .bounds = {12, 32, 448, 230}, .checkBoxes = true, .multiSelect = false});
  lv1.AddColumn(L"名称", 130);
  lv1.AddColumn(L"IP", 150);
  lv1.AddColumn(L"路径", 140);
  TTesselListView::SetTesselStyle(lv1);
  FComboBoxs = std::make_unique<TListCellCombos>(lv1, 2, CenteredComboPlace, nullptr);
  chkForceSync.Create({.parent = Handle(), .bounds = {12, 238, 300, 256}, .text = L"强制同步(目录不存在时直接拷贝)",
                       .checked = true});
  // Hidden but created as checked, so a caller that reads it finds it set; the visible box below
  // takes the same place.
  chkForceSync.SetVisible(false);
  chkClearOldExists.Create({.parent = Handle(), .bounds = {12, 238, 300, 256}, .text = L"完全同步(同步前删除已有资源)"});
  btnOK = &AddButton({.text = L"确定", .bounds = {292, 266, 367, 291}, .isDefault = true});
  // The button has no modal result of its own, because the handler must build the lists before the
  // dialog closes.
  btnOK->onClick = [this] { btnOKClick(); };
  btnCancel = &AddButton({.text = L"取消", .bounds = {373, 266, 448, 291}, .modalResult = ui::mrCancel,
                          .isCancel = true});
  onShow = [this] { FormShow(); };
}

void TfrmSyncOptions::FormShow() {
  try {
    FComboBoxs->Clear();
    for (int i = 0; i < FServerList.Count(); ++i) {
      const std::wstring server = FServerList.Names(i);
      const int row = lv1.AddItem(server, {FServerList.ValueFromIndex(i), L""});
      ui::ComboBox& combo = FComboBoxs->Attach(row);
      // The automatic choice comes first, so index 0 selects it for each server; a server without
      // a disk entry offers nothing else.
      combo.Add(kAutoDiskChoice);
      for (const std::wstring& disk : DiskChoices(FServerDiskList, server)) combo.Add(disk);
      combo.SetItemIndex(0);
      lv1.SetChecked(row, true);
    }
  } catch (const std::exception& e) {
    Trace2File(L"TfrmSyncOptions.FormShow", e);
  }
}

void TfrmSyncOptions::btnOKClick() {
  std::vector<TSyncRow> rows;
  for (int row = 0; row < lv1.ItemCount(); ++row) {
    const ui::ComboBox* combo = FComboBoxs->Combo(row);
    if (!combo) continue;
    rows.push_back({lv1.ItemText(row, 0), lv1.Checked(row), combo->Text()});
  }
  // DestList must be filled first, since ReduceServerList keeps the servers it names.
  BuildDestList(rows, DestList);
  ReduceServerList(FServerList, DestList);
  SetModalResult(ui::mrOk);
}
