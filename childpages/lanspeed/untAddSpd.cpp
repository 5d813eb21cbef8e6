/*
 * Builds a modal dialog with one editable combo box per direction and turns their texts into
 * limits. OK runs Confirm, which closes the dialog only when both texts parse. A caller reads the
 * two limit fields only after mrOk.
 */
#include "untAddSpd.h"

#include <optional>
#include <string>
#include <vector>

#include "SpeedModel.h"
#include "ui/TesselMessageBox.h"

namespace {

std::vector<std::wstring> LimitChoices() {
  // Entry 0 is "no limit" and entry n is n MB/s, so index 5 means 5.
  std::vector<std::wstring> items{L"无限制"};
  for (int n = 1; n <= 20; ++n) items.push_back(std::to_wstring(n));
  return items;
}

}  // namespace

TFrmAddSpd::TFrmAddSpd() {
  Create({.caption = L"临时限速", .clientWidth = 247, .clientHeight = 169});
  struct Row {
    const wchar_t* caption;
    ui::ComboBox* combo;
  } rows[] = {{L"下载：", &cbbDownload}, {L"上传：", &cbbUpload}};
  int top = 24;
  int n = 0;
  for (const Row& row : rows) {
    labels_[n++].Create({.parent = Handle(), .bounds = {24, top + 4, 64, top + 22}, .text = row.caption});
    row.combo->Create({.parent = Handle(), .bounds = {64, top, 174, top + 240}, .kind = ui::ComboBox::Kind::DropDown,
                       .items = LimitChoices()});
    row.combo->SetItemIndex(0);
    labels_[n++].Create({.parent = Handle(), .bounds = {180, top + 4, 230, top + 22}, .text = L"MB/S"});
    top += 40;
  }
  btnOk = &AddButton({.text = L"确定", .bounds = {80, 132, 155, 157}, .isDefault = true});
  // Unlike Cancel, this button has no modal result, so refused input leaves the dialog open.
  btnOk->onClick = [this] { Confirm(); };
  AddButton({.text = L"取消", .bounds = {163, 132, 238, 157}, .modalResult = ui::mrCancel, .isCancel = true});
}

void TFrmAddSpd::Confirm() {
  const std::optional<int64_t> download = ParseLimitChoice(cbbDownload.Text());
  const std::optional<int64_t> upload = ParseLimitChoice(cbbUpload.Text());
  if (!download || !upload) {
    TesselMessageBox(L"您输入的限速值有误，请重新输入！", L"提示", MB_ICONERROR);
    return;
  }
  // Both fields are set together, after both texts parsed: "5" becomes 5120.
  DownLoadLimit = *download;
  UpLoadLimit = *upload;
  SetModalResult(ui::mrOk);
}
