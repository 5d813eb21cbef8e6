/*
 * Builds the window that asks for a quick or a full repair, runs it modally and hands the choice
 * back as an optional bool read from the first radio button.
 */
#include "TFrmResRepair.h"

#include <windowsx.h>

#include "ui/TesselVclStyle.h"

void TRadioButton::Create(HWND parent, const RECT& bounds, const std::wstring& text, bool groupStart) {
  // BS_AUTORADIOBUTTON lets Windows clear the other buttons of a group; rbFull, made without
  // WS_GROUP, joins the group that rbQuick opens.
  CreateNative(L"BUTTON", parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (groupStart ? WS_GROUP : 0),
               0, bounds, text);
}

void TRadioButton::SetChecked(bool checked) {
  if (Handle()) Button_SetCheck(Handle(), checked ? BST_CHECKED : BST_UNCHECKED);
}

bool TRadioButton::Checked() const { return Handle() && Button_GetCheck(Handle()) == BST_CHECKED; }

TFrmResRepair::TFrmResRepair(HWND owner) {
  Create({.caption = L"修复更新", .clientWidth = 420, .clientHeight = 230, .owner = owner});
  TTesselStyleForm::SetTesselStyle(*this);
  lblInfo.Create({.parent = Handle(), .bounds = {16, 14, 404, 32}, .text = L"修复更新操作，将对资源文件进行重建快照及更新操作。"});
  lblChoose.Create({.parent = Handle(), .bounds = {16, 40, 404, 58}, .text = L"请选择操作选项："});
  rbQuick.Create(Handle(), {28, 66, 200, 86}, L"快速修复", true);
  lblQuick.Create({.parent = Handle(), .bounds = {46, 88, 404, 106}, .text = L"当资源有少量文件修改时，推荐使用此选项，用时较短。"});
  rbFull.Create(Handle(), {28, 116, 200, 136}, L"完全修复", false);
  lblFull.Create({.parent = Handle(), .bounds = {46, 138, 404, 170},
                  .text = L"当资源有大量文件修改或使用资源出现异常时，推荐使用此选项，用时较长。", .wordWrap = true});
  // One button must be set beforehand: an unset rbQuick would be reported as a full repair.
  rbQuick.SetChecked(true);
  AddOkCancel();
}

std::optional<bool> ShowResRepair(HWND owner) {
  TFrmResRepair form(owner);
  if (form.Execute() != ui::mrOk) return std::nullopt;
  return form.rbQuick.Checked();
}
