/*
 * Asks for a profile name in a modal dialog and keeps it open until the name is neither empty nor
 * taken, or the operator cancels.
 */
#include "untInputNewName.h"

#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"

namespace {
// The limit label below spells out the same 32, so both must change together.
constexpr int kMaxNameLength = 32;
}

TFrmInputShowName::TFrmInputShowName(const std::wstring& current, std::function<bool(const std::wstring&)> isTaken)
    : isTaken_(std::move(isTaken)) {
  Create({.caption = L"修改效果名称", .clientWidth = 320, .clientHeight = 130});
  TTesselStyleForm::SetTesselStyle(*this);
  lblPrompt_.Create({.parent = Handle(), .bounds = {16, 16, 200, 34}, .text = L"请输入效果名称："});
  edtName.Create({.parent = Handle(), .bounds = {16, 38, 304, 62}, .text = current, .maxLength = kMaxNameLength});
  lblLimit_.Create({.parent = Handle(), .bounds = {16, 66, 304, 84}, .text = L"最多支持32个汉字"});
  AddOkCancel();
  DefaultButton()->onClick = [this] { OnOK(); };
  onShow = [this] {
    edtName.SetFocus();
    // From 0 to -1 selects the whole text, so typing replaces the current name.
    edtName.SetSelection(0, -1);
  };
}

// Not Dialog::Execute, which gives the focus to the default button.
int TFrmInputShowName::Execute() {
  ui::CenterOnOwner(Handle(), GetWindow(Handle(), GW_OWNER));
  return ShowModal();
}

// The button has set the modal result; an empty or taken name takes it back.
void TFrmInputShowName::OnOK() {
  const std::wstring name = edtName.Text();
  if (name.empty()) {
    // An empty name just keeps the dialog open, without a message.
    SetModalResult(ui::mrNone);
    return;
  }
  // The check is optional: without a callback any non-empty name is accepted.
  if (isTaken_ && isTaken_(name)) {
    SetModalResult(ui::mrNone);
    TesselMessageBox(Handle(), L"游戏效果名称重复，请重新输入", L"提示", MB_OK | MB_ICONINFORMATION);
  }
}
