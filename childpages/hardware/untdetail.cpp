/*
 * Builds the detail dialog from its own copy of a hardware record and lets a changed configuration
 * be accepted. The constructor only lays out the controls; Execute fills the list before the modal
 * loop starts. The row vector made by Fill also drives the cell colours, so list items and rows
 * must keep the same order. Data shows the flags cleared once an acceptance succeeded.
 */
#include "untdetail.h"

#include "ui/TesselMessageBox.h"

namespace {
constexpr int kNameWidth = 40;
constexpr COLORREF kChangedText = RGB(255, 0, 0);
}  // namespace

TFrm_DetailInfo::TFrm_DetailInfo(THardWaredata data, bool canEdit, Calls calls)
    : data_(std::move(data)), canEdit_(canEdit), calls_(std::move(calls)) {
  Create({.caption = L"客户机硬件资产", .clientWidth = 381, .clientHeight = 241});
  lvDetail.Create({.parent = Handle(), .bounds = {8, 8, 373, 196}, .multiSelect = false});
  lvDetail.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // The handler may run while rows_ is still empty, hence the range check. Selection is tested
  // first, so a selected changed row is white on the highlight, not red.
  lvDetail.onGetCellStyle = [this](ui::ListCellStyleEvent& e) {
    if (e.item < 0 || e.item >= static_cast<int>(rows_.size())) return;
    if (e.selected) {
      e.backColor = GetSysColor(COLOR_HIGHLIGHT);
      e.textColor = RGB(255, 255, 255);
    } else if (rows_[static_cast<size_t>(e.item)].changed) {
      e.textColor = kChangedText;
    }
  };
  btnAccept = &AddButton({.text = L"接受变更", .bounds = {206, 206, 286, 231}});
  btnAccept->onClick = [this] { Accept(); };
  AddButton({.text = L"关闭", .bounds = {294, 206, 369, 231}, .modalResult = ui::mrCancel, .isCancel = true});
}

int TFrm_DetailInfo::Execute() {
  Fill();
  return Dialog::Execute();
}

void TFrm_DetailInfo::Fill() {
  const bool changed = data_.AnyChanged();
  std::unique_ptr<THardWaredata> first;
  if (changed && calls_.first) first = calls_.first(data_.Mac);
  rows_ = HardwareDetailRows(data_, first.get());
  RECT rc{};
  GetClientRect(lvDetail.Handle(), &rc);
  const int rest = rc.right - kNameWidth;
  lvDetail.AddColumn(L"名称", kNameWidth);
  if (changed) {
    lvDetail.AddColumn(L"原始配置", rest / 2);
    // The second half takes the odd pixel: a rest of 325 gives 162 and 163.
    lvDetail.AddColumn(L"当前配置", rest - rest / 2);
  } else {
    lvDetail.AddColumn(L"配置", rest);
  }
  for (const THardwareDetailRow& row : rows_) {
    if (changed)
      lvDetail.AddItem(row.name, {row.reference, row.current});
    else
      lvDetail.AddItem(row.name, {row.current});
  }
  btnAccept->SetEnabled(changed && canEdit_);
}

void TFrm_DetailInfo::Accept() {
  if (!canEdit_ || !data_.AnyChanged()) return;
  // The flags are cleared only after the call succeeded; on failure the dialog stays open with its
  // data untouched, so the user can try again.
  if (calls_.accept && calls_.accept(data_.Mac)) {
    data_.ClearChanged();
    SetModalResult(ui::mrOk);
    return;
  }
  TesselMessageBox(L"确认硬件变更信息时发生错误，请检查网络！", L"提交失败", MB_ICONERROR);
}
