/*
 * Lets the operator pick one target disk for a batch of games and, once confirmed, hands the batch
 * to the move queue. The request ini is both input and output: rows that can't move are erased
 * from it, and OK writes the chosen root into each section left. Choosing a disk only works out
 * the needed space and sets a flag; a one-second timer then compares it with the free space and
 * decides whether OK is enabled. ExecuteRemoveRes ties the dialog and the queue together.
 */
#include "uFrmRemoveRes.h"

#include "FileHelpers.h"
#include "LogDebug.h"
#include "base/Format.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "uFrmResRemoving.h"

namespace {
constexpr COLORREF kGreen = 32768;  // RGB(0, 128, 0)
constexpr COLORREF kRed = 255;      // RGB(255, 0, 0)
constexpr const wchar_t* kMoveQuestion =
    L"此操作将增加游戏盘读写压力，影响客户机游戏体验，建议在服务器带机较少时操作。\r\n\r\n是否继续移动资源？";
}  // namespace

TRemoveResForm::TRemoveResForm(TKavoNetDataSnapConn& conn, TMemIniFile& request, TKAVOSerInfo* serverInfo)
    : conn_(conn), RemoveData(request), ServerInfo(serverInfo) {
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
  // The height of 120 includes the opened list, as usual for a Win32 drop-down.
  cbDisk.Create({.parent = Handle(), .bounds = {112, 323, 262, 443}});
  TTesselComboBox::SetTesselStyle(cbDisk);
  lblWarning.Create({.parent = Handle(), .bounds = {272, 327, 580, 345}, .text = L"可用空间不足，请重新选择"});
  lblWarning.SetFontColor(kRed);
  lblWarning.SetVisible(false);
  AddOkCancel();
  btnOK = DefaultButton();
  // Without a disk the target would be ":\": OK waits for a choice that fits.
  btnOK->SetEnabled(false);
  btnOK->onClick = [this] { OnOK(); };
  cbDisk.onChange = [this] { OnDiskChanged(); };
  tmrCheck_.SetInterval(1000);
  tmrCheck_.onTimer = [this] { OnCheckSize(); };

  // The disks and the size to keep free are read once, here; later checks use these values for as
  // long as the dialog lives.
  const std::wstring disks = conn_.GetGameDiskList();
  GameDiskList = ParseGameDiskList(disks);
  Global_keep_FreeSize = conn_.GetKeepFreeSzie();
  if (const TLastCallError err = conn_.LastCallError(); err.kind != TCallFailure::None)
    Trace(L"GetGlobalKeepFreeSize err: %s", err.message);
}

// The entries are added in the order of GameDiskList, and OnDiskChanged relies on it to turn the
// selected index back into a letter. The timer runs only while the dialog is shown.
int TRemoveResForm::Execute() {
  // Disk types come from a main-server object; without one the roots stand alone.
  for (wchar_t letter : GameDiskList) cbDisk.Add(AddDiskTypeLabels(ServerInfo, DriveRoot(letter)));
  FillRows();
  tmrCheck_.SetEnabled(true);
  const int result = Dialog::Execute();
  tmrCheck_.SetEnabled(false);
  return result;
}

void TRemoveResForm::FillRows() {
  TMoveSelection s = SelectMovableRows(RemoveData);
  // Erasing matters beyond the list: OnOK gives a target to each section it finds, so a dropped
  // one left here would be queued as well.
  for (const auto& name : s.dropped) RemoveData.EraseSection(name);
  rows_ = std::move(s.rows);
  TotalSize = s.totalSize;
  lvRes.BeginUpdate();
  for (const auto& r : rows_) lvRes.AddItem(r.Name, {r.Category, FormatSize(suMB, true, r.Size), r.Path});
  lvRes.EndUpdate();
  // Kept without its full stop, because OnDiskChanged appends the needed space to it.
  moveInfoHead_ =
      base::Format(L"共选择了%d个资源，总计：%s", static_cast<int>(rows_.size()), FormatSize(suAuto, true, TotalSize));
  lblInfo.SetText(moveInfoHead_ + L"。");
}

void TRemoveResForm::OnDiskChanged() {
  const int index = cbDisk.ItemIndex();
  // The index is -1 while nothing is selected.
  if (index < 0 || index >= static_cast<int>(GameDiskList.size())) return;
  DestDisk = DriveRoot(GameDiskList[index]);
  // Games already on the target need no space: with 30 MB on C: and 20 MB on Z:, choosing Z: gives
  // 30 MB.
  MoveSize = MoveSizeTo(rows_, DestDisk);
  lblInfo.SetText(moveInfoHead_ + base::Format(L"，估计需要空间：%s。", FormatSize(suAuto, true, MoveSize)));
  lblInfo.SetFontColor(GetSysColor(COLOR_WINDOWTEXT));
  // The disk is not read here but on the next timer tick, so several quick changes lead to one
  // check, of the last choice.
  CheckSizeFlag = true;
}

void TRemoveResForm::OnCheckSize() {
  if (!CheckSizeFlag || DestDisk.empty()) return;
  // Cleared first, so each choice is checked once and later ticks leave the result alone.
  CheckSizeFlag = false;
  btnOK->SetEnabled(false);
  // Read on this computer: right on the main server, where the console normally runs beside the
  // download service; a console on another PC reads its own drive of that letter.
  const std::int64_t freeSpace = GetDiskFreeSize(DestDisk[0]);
  const bool fits = MoveFits(MoveSize, freeSpace, Global_keep_FreeSize);
  lblWarning.SetVisible(!fits);
  lblInfo.SetFontColor(fits ? kGreen : kRed);
  lblInfo.Invalidate(true);
  btnOK->SetEnabled(fits);
}

// The button has set the modal result already; declining the question takes it back.
void TRemoveResForm::OnOK() {
  // The order of the conditions matters: without a disk the question is not even asked.
  if (DestDisk.empty() ||
      TesselMessageBox(Handle(), kMoveQuestion, L"提示", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
    SetModalResult(ui::mrNone);
    return;
  }
  TStringList sections;
  RemoveData.ReadSections(sections);
  // Games already on the target get it too; the queue finishes those without a call to the
  // service.
  for (int i = 0; i < sections.Count(); ++i) RemoveData.WriteString(sections[i], L"moveto", DestDisk);
}

// Returns false if the operator cancels, and the request then has no targets but has still lost
// its dropped sections. Otherwise the result is that of the queue.
bool ExecuteRemoveRes(TKavoNetDataSnapConn& conn, TMemIniFile& request) {
  TRemoveResForm form(conn, request);
  if (form.Execute() != ui::mrOk) return false;
  return TFrmResRemoving::AddRemoveRes(request, conn);
}
