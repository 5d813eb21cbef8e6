/*
 * Moves selected games of a slave server to another of its game disks. ExecuteSlaveRemoveRes
 * collects the disks, fills the dialog and runs it. Choosing a disk starts a short timer whose
 * tick compares the space needed with the space free and enables OK when the games fit. OK then
 * sends one command per game and removes the rows that succeeded. The steps share chosen_, and
 * rows_ must match the list view, as disks_ must match the combo box, index by index.
 */
#include "frmSlaveRemoveRes.h"

#include <cwctype>

#include "FileHelpers.h"
#include "MoveModel.h"
#include "base/Format.h"
#include "base/Text.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"

namespace {
constexpr COLORREF kGreen = 32768;
constexpr COLORREF kRed = 255;
constexpr int kGameDiskType = 2;
constexpr const wchar_t* kMoveQuestion =
    L"此操作将增加游戏盘读写压力，影响客户机游戏体验，建议在服务器带机较少时操作。\r\n\r\n是否继续移动资源？";

// An empty folder is on no drive, so OnCheckSpace counts that row's size for every target.
bool OnDrive(const std::wstring& folder, wchar_t letter) {
  return !folder.empty() && std::towupper(folder[0]) == std::towupper(letter);
}
}  // namespace

TfrmSlaveRemoveRes::TfrmSlaveRemoveRes(std::unique_ptr<TKAVOSerInfo> serverInfo, std::int64_t keepFreeSize)
    : Global_KeepFreeSize(keepFreeSize), ServerInfo(std::move(serverInfo)) {
  // The window has to exist first, because each control below takes Handle() as its parent.
  Create({.caption = L"资源移动", .clientWidth = 592, .clientHeight = 407});
  TTesselStyleForm::SetTesselStyle(*this);
  lvRes.Create({.parent = Handle(), .bounds = {12, 12, 580, 290}});
  lvRes.AddColumn(L"名称", 150);
  lvRes.AddColumn(L"所属类别", 88);
  lvRes.AddColumn(L"大小", 100, LVCFMT_RIGHT);
  lvRes.AddColumn(L"路径", 200);
  TTesselListView::SetTesselStyle(lvRes);
  lblInfo.Create({.parent = Handle(), .bounds = {12, 298, 580, 316}});
  lblPath_.Create({.parent = Handle(), .bounds = {12, 327, 112, 345}, .text = L"资源移动路径："});
  cbDisk.Create({.parent = Handle(), .bounds = {112, 323, 262, 443}});
  TTesselComboBox::SetTesselStyle(cbDisk);
  lblWarning.Create({.parent = Handle(), .bounds = {272, 327, 580, 345}, .text = L"可用空间不足，请重新选择。"});
  lblWarning.SetFontColor(kRed);
  lblWarning.SetVisible(false);
  AddOkCancel();
  btnOK = DefaultButton();
  // OK stays off until OnCheckSpace has approved a chosen disk.
  btnOK->SetEnabled(false);
  btnOK->onClick = [this] { OnOK(); };
  cbDisk.onChange = [this] { OnDiskChanged(); };
  tmrCheck_.SetInterval(100);
  tmrCheck_.onTimer = [this] { OnCheckSpace(); };
}

void TfrmSlaveRemoveRes::AddDisk(wchar_t letter) {
  // Stored in the order of the combo box, so OnDiskChanged can use ItemIndex to find the letter.
  disks_.push_back(letter);
  cbDisk.Add(DriveRoot(letter));
}

void TfrmSlaveRemoveRes::AddRow(const TSlaveResRow& row) {
  rows_.push_back(row);
  lvRes.AddItem(row.Name, {row.Category, row.SizeText, row.Folder});
}

int TfrmSlaveRemoveRes::Execute() {
  lblInfo.SetText(MoveInfo);
  return Dialog::Execute();
}

void TfrmSlaveRemoveRes::OnDiskChanged() {
  const int index = cbDisk.ItemIndex();
  if (index < 0 || index >= static_cast<int>(disks_.size())) return;
  chosen_ = disks_[index];
  lblWarning.SetVisible(false);
  // The result for the previous disk no longer holds, so OK is locked until the timer has checked
  // the new one.
  btnOK->SetEnabled(false);
  tmrCheck_.SetEnabled(true);
}

void TfrmSlaveRemoveRes::OnCheckSpace() {
  // Stopping the timer here makes it a single check per choice.
  tmrCheck_.SetEnabled(false);
  std::int64_t moveSize = 0;
  for (const auto& r : rows_)
    if (!OnDrive(r.Folder, chosen_)) moveSize += r.Size;
  // Built from MoveInfo each time, so a second choice replaces the estimate instead of adding
  // another.
  lblInfo.SetText(MoveInfo + base::Format(L"，估计需要空间：%s。", FormatSize(suAuto, true, moveSize)));
  bool fits = true;
  // When all rows are on the chosen disk the server is not asked. An unreadable disk gives 0 free
  // bytes, which no positive size fits unless the keep-free size is negative.
  if (moveSize > 0) fits = moveSize < FreeBytesOf(chosen_) - Global_KeepFreeSize;
  lblWarning.SetVisible(!fits);
  lblInfo.SetFontColor(fits ? kGreen : kRed);
  lblInfo.Invalidate(true);
  btnOK->SetEnabled(fits);
}

// {"Error": 0, "List": [{"Size": {"FreeBytes": n}}]}; any other answer counts as no space.
std::int64_t TfrmSlaveRemoveRes::FreeBytesOf(wchar_t letter) {
  const TJson info = ServerInfo->GetDiskInfo(std::wstring(1, letter));
  const TJson* error = JsonMember(info, "Error");
  const TJson* list = JsonMember(info, "List");
  if (!error || !error->is_number_integer() || error->get<std::int64_t>() != 0 || !list || !list->is_array() ||
      list->empty())
    return 0;
  const TJson* size = JsonMember((*list)[0], "Size");
  return size ? JsonInt64(*size, "FreeBytes", 0) : 0;
}

void TfrmSlaveRemoveRes::OnOK() {
  if (TesselMessageBox(Handle(), kMoveQuestion, L"提示", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
    SetModalResult(ui::mrCancel);
    return;
  }
  // Clears the result before the loop; if a move fails, the function returns with it still mrNone
  // and the failed rows still listed.
  SetModalResult(ui::mrNone);
  int failed = 0;
  {
    THourGlass hourGlass;
    // The index advances only past rows that stay; deleting a row brings the next one to the same
    // index.
    for (int i = 0; i < lvRes.ItemCount();) {
      const TSlaveResRow row = rows_[i];
      lblInfo.SetText(L"正在移动：" + row.Name);
      std::wstring target = row.Folder;
      // Only the drive letter changes: with E chosen, "D:\Games\LOL" becomes "E:\Games\LOL".
      if (!target.empty()) target[0] = chosen_;
      // True for a row already on the chosen disk or without a folder; it stays listed, gets no
      // command and is not a failure.
      if (base::SameText(target, row.Folder)) {
        ++i;
        continue;
      }
      const std::int32_t code = SendGameStatus(*ServerInfo, row.Name, 2, target);
      if (code != 0) {
        ++failed;
        ++i;
        ShowGameStatusError(Handle(), code);
        continue;
      }
      // Both deletions belong together, or the next pass would read another game's data for the
      // row.
      lvRes.DeleteItem(i);
      rows_.erase(rows_.begin() + i);
    }
  }
  if (failed > 0) {
    TesselMessageBox(Handle(), base::Format(L"列表中的 %d 个资源移动失败！", failed).c_str(), L"提示",
                     MB_OK | MB_ICONINFORMATION);
    return;
  }
  lblInfo.SetText(L"资源移动已完成！");
  TesselMessageBox(Handle(), L"资源移动已完成！", L"提示", MB_OK | MB_ICONINFORMATION);
  SetModalResult(ui::mrOk);
}

int ExecuteSlaveRemoveRes(TKAVOSerInfo& slave, const std::vector<TSlaveResRow>& rows, TKavoNetDataSnapConn& conn) {
  std::vector<wchar_t> disks;
  for (int i = 0; i < slave.LocalDisks.Count(); ++i) {
    const TLocalDiskInfo& disk = slave.LocalDisks.Objects(i);
    if (disk.SType == kGameDiskType && !disk.Name.empty() && std::iswalpha(disk.Name[0]))
      disks.push_back(static_cast<wchar_t>(std::towupper(disk.Name[0])));
  }
  // One disk would leave no target other than the source.
  if (disks.size() < 2) {
    TesselMessageBox(nullptr, L"没有多余的游戏盘可供移动操作。", L"提示", MB_OK | MB_ICONINFORMATION);
    return ui::mrCancel;
  }
  std::int64_t total = 0;
  // Covers all the rows, unlike the estimate in OnCheckSpace, which leaves out those already on
  // the target.
  for (const auto& r : rows) total += r.Size;
  TfrmSlaveRemoveRes form(CopyServerInfo(slave), conn.GetKeepFreeSzie());
  for (wchar_t d : disks) form.AddDisk(d);
  for (const auto& r : rows) form.AddRow(r);
  // Must be set before Execute, which shows it as the first text of the label.
  form.MoveInfo =
      base::Format(L"共选择了%d个资源，总计：%s", static_cast<int>(rows.size()), FormatSize(suAuto, true, total));
  return form.Execute();
}
