/*
 * Runs the folder cleaning dialog: choosing a disk scans it, and the clear button deletes the
 * checked rows one at a time on the server. A scan turns the server's reply, plus the game check's
 * additions on a slave, into list rows; a row carrying a TRowGame is later cleared by game status,
 * the others by path. FDirDeleting marks a run in progress and decides what the cancel button and
 * the close box do, while FDeleteDirBreak asks the loop to stop after the current row. The
 * select-all box and the rows follow each other, with checkingAll_ keeping them from answering
 * back.
 */
#include "ServerGameDirCliear.h"

#include <exception>

#include "LogDebug.h"
#include "ResDialogTexts.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "ThreadUtils.h"
#include "base/Error.h"
#include "base/Format.h"

using namespace resdialogs;

namespace {

constexpr const wchar_t* kPrompt = L"提示";
constexpr const wchar_t* kNoteColumn = L"备注";

// The game name of a row that stands for a game the main server lacks.
struct TRowGame {
  std::wstring name;
};

// Restores the earlier cursor when the scope ends, after an exception too. Copying is barred
// because a second destructor would restore it again.
class TWaitCursor {
 public:
  TWaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old_); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  HCURSOR old_;
};

}  // namespace

TFrmSerGameDirClear::TFrmSerGameDirClear(HWND owner) {
  Create({.caption = L"游戏目录清理", .clientWidth = 540, .clientHeight = 400, .owner = owner});
  TTesselStyleForm::SetTesselStyle(*this);
  label1_.Create({.parent = Handle(), .bounds = {12, 14, 100, 32}, .text = L"请选择游戏盘："});
  cbbNeedClearDirList.Create({.parent = Handle(), .bounds = {100, 10, 260, 200}});
  TTesselComboBox::SetTesselStyle(cbbNeedClearDirList);
  // Choosing a disk scans at once; the hidden scan button shares the same handler.
  cbbNeedClearDirList.onChange = [this] { btnScanClick(); };
  btnScan = &AddButton({.text = L"扫描", .bounds = {270, 9, 345, 34}});
  btnScan->SetVisible(false);
  btnScan->onClick = [this] { btnScanClick(); };
  lvClearDir.Create({.parent = Handle(), .bounds = {12, 40, 528, 330}, .checkBoxes = true});
  lvClearDir.AddColumn(L"待清理项", 330);
  lvClearDir.AddColumn(kNoteColumn, 160);
  TTesselListView::SetTesselStyle(lvClearDir);
  lvClearDir.onItemChanged = [this](ui::ListItemChangedEvent& e) {
    // The state image bits hold the check mark, so changes of selection or focus are ignored. A
    // running deletion and a select-all pass bring the box and the count up to date themselves
    // when they end.
    if (((e.oldState ^ e.newState) & LVIS_STATEIMAGEMASK) == 0 || FDirDeleting || checkingAll_) return;
    SyncSelectState();
    ShowCheckedCount();
  };
  FListSort = std::make_unique<TSortWithColumn>(&lvClearDir, 1, false);
  chkSelect.Create(Handle(), {12, 338, 120, 356}, L"全选/清空");
  chkSelect.SetEnabled(false);
  chkSelect.onClick = [this] { chkSelectClick(); };
  labelInfo.Create({.parent = Handle(), .bounds = {130, 338, 528, 356}});
  // Shortens the middle of a long path, so that the name of the folder being cleared stays
  // readable.
  SetWindowLongPtrW(labelInfo.Handle(), GWL_STYLE, GetWindowLongPtrW(labelInfo.Handle(), GWL_STYLE) | SS_PATHELLIPSIS);
  btnClear = &AddButton({.text = L"清除", .bounds = {372, 366, 447, 391}, .isDefault = true});
  btnClear->onClick = [this] { btnClearClick(); };
  btnQuite = &AddButton({.text = L"取消", .bounds = {453, 366, 528, 391}, .isCancel = true});
  btnQuite->onClick = [this] { btnQuiteClick(); };
  onCloseQuery = [this](ui::CloseEvent& e) { FormCloseQuery(e); };
}

void TFrmSerGameDirClear::SetIsMaster(bool value) {
  if (value == FIsMaster) return;
  FIsMaster = value;
  // A master runs no game check, so the note column would stay empty; the path column takes over
  // its room, 496 wide in place of 330 and 160.
  if (value && lvClearDir.ColumnCount() > 1) {
    lvClearDir.DeleteColumn(1);
    lvClearDir.SetColumnWidth(0, 496);
  }
}

void TFrmSerGameDirClear::SetGameDrives(const std::vector<std::wstring>& drives) {
  cbbNeedClearDirList.Clear();
  for (const std::wstring& drive : drives) cbbNeedClearDirList.Add(drive);
  cbbNeedClearDirList.SetItemIndex(-1);
}

void TFrmSerGameDirClear::btnScanClick() {
  btnScan->SetEnabled(false);
  const std::wstring disk = cbbNeedClearDirList.Text();
  if (!disk.empty()) {
    ScanDir(disk);
    ShowCheckedCount();
  }
  btnScan->SetEnabled(true);
}

void TFrmSerGameDirClear::ScanDir(const std::wstring& diskText) {
  const std::wstring root = DriveRootOf(diskText);
  std::unique_ptr<TMemoryStream> reply = ServerInfo->GetInvalidDirectoryFromDriver(root);
  if (!reply) return;
  lvClearDir.Clear();
  // Needed for the emptied list as well, because the failure exit below leaves it empty and the
  // box must then be disabled.
  SyncSelectState();
  std::vector<TDirCandidate> candidates;
  try {
    for (std::wstring& line : ReplyLines(reply->Bytes())) candidates.push_back({std::move(line), std::nullopt});
  } catch (const std::exception& e) {
    Trace2File(L"ScanDir Exception: %s.", base::ExceptionMessage(e));
    TesselMessageBox(Handle(), L"目录扫描失败！", kPrompt, MB_ICONINFORMATION);
    return;
  }
  if (!FIsMaster && FGameCheck) FGameCheck(root, candidates);
  lvClearDir.BeginUpdate();
  for (const TCleanRow& row : CleaningRows(SortedCandidates(std::move(candidates)), root, FIsMaster)) {
    const int item = lvClearDir.AddItem(row.path);
    if (!row.gameName) continue;
    lvClearDir.SetItemText(item, 1, L"主服务器无此资源");
    // ClearRow looks for this data; a row without it is cleared as a plain folder.
    lvClearDir.SetItemData(item, std::make_shared<TRowGame>(TRowGame{*row.gameName}));
  }
  lvClearDir.EndUpdate();
  SyncSelectState();
}

int TFrmSerGameDirClear::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < lvClearDir.ItemCount(); ++i)
    if (lvClearDir.Checked(i)) ++n;
  return n;
}

void TFrmSerGameDirClear::ShowCheckedCount() { labelInfo.SetText(base::Format(L"待清理目录：%d个。", CheckedCount())); }

// The box follows the rows (none, all, some) without acting on them.
void TFrmSerGameDirClear::SyncSelectState() {
  const int rows = lvClearDir.ItemCount();
  chkSelect.SetEnabled(rows > 0 && !FDirDeleting);
  if (rows == 0) {
    chkSelect.SetState(TTriStateCheckBox::cbUnchecked);
    return;
  }
  // With four rows, none checked gives an empty box, four a full one, and one to three a grayed
  // one.
  const int checked = CheckedCount();
  chkSelect.SetState(checked == 0      ? TTriStateCheckBox::cbUnchecked
                     : checked == rows ? TTriStateCheckBox::cbChecked
                                       : TTriStateCheckBox::cbGrayed);
}

void TFrmSerGameDirClear::chkSelectClick() {
  // A click on a mixed box leaves it undecided; it then clears the rows, as a click on a full box does.
  const bool all = chkSelect.State() == TTriStateCheckBox::cbChecked;
  if (!all) chkSelect.SetState(TTriStateCheckBox::cbUnchecked);
  checkingAll_ = true;  // the rows follow the box, not the other way round
  for (int i = 0; i < lvClearDir.ItemCount(); ++i) lvClearDir.SetChecked(i, all);
  checkingAll_ = false;
  ShowCheckedCount();
}

// One checked row through the server: a game the main server lacks by its status, any other
// folder by the deletion list, whose reply must name the folder.
bool TFrmSerGameDirClear::ClearRow(int item) {
  const std::shared_ptr<TKAVOSerInfo> server = ServerInfo;
  if (const TRowGame* game = lvClearDir.ItemDataAs<TRowGame>(item)) {
    const nlohmann::json request = GameStatusRequest(game->name);
    // No result from the thread counts as 1, a failure; the row is cleared just when 0 comes back.
    return MakeSyncThread([server, request] { return server->SetAGameStatus(request); }).value_or(1) == 0;
  }
  const std::wstring path = lvClearDir.ItemText(item, 0);
  const std::vector<std::uint8_t> request = ClearRequest(path);
  const auto reply = MakeSyncThread([server, request] {
    TMemoryStream list;
    list.Write(request.data(), static_cast<std::int64_t>(request.size()));
    // Writing leaves the position at the end, and the list has to be read from its start.
    list.SetPosition(0);
    const std::unique_ptr<TMemoryStream> answer = server->ClearDirectoryFromList(&list);
    return answer ? answer->Bytes() : std::vector<std::uint8_t>();
  });
  return reply && ClearReplyConfirms(*reply, path);
}

void TFrmSerGameDirClear::btnClearClick() {
  int left = CheckedCount();
  if (left == 0) {
    TesselMessageBox(Handle(), L"请至少选择一个删除的目录。", kPrompt, MB_ICONINFORMATION);
    return;
  }
  if (TesselMessageBox(Handle(), L"确定要删除选中的文件或目录吗?", kPrompt, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return;
  {
    TWaitCursor wait;
    btnClear->SetEnabled(false);
    chkSelect.SetEnabled(false);
    btnScan->SetEnabled(false);
    FDirDeleting = true;
    // Reset for each run, or a stop confirmed in an earlier one would end this one before its
    // first row.
    FDeleteDirBreak = false;
    try {
      int item = 0;
      // Deleting a row moves the next one to the same index, so the index grows just past
      // unchecked and failed rows. With A, B and C checked and B refused, A goes, B stays at 0, C
      // is deleted at 1 and left ends as 1.
      while (item < lvClearDir.ItemCount() && left > 0 && !FDeleteDirBreak) {
        if (!lvClearDir.Checked(item)) {
          ++item;
          continue;
        }
        labelInfo.SetText(base::Format(L"待清理目录：%d个。正在清理：%s", left, lvClearDir.ItemText(item, 0)));
        if (ClearRow(item)) {
          lvClearDir.DeleteItem(item);
          --left;
        } else {
          ++item;
        }
      }
      // Holds after a confirmed stop too, as the rows not reached are still counted.
      if (left > 0) TesselMessageBox(Handle(), L"部分目录清理失败！", kPrompt, MB_ICONINFORMATION);
    } catch (const std::exception& e) {
      Trace2File(L"TFrmSerGameDirClear.btnClearClick", e);
    }
  }
  btnClear->SetEnabled(true);
  btnScan->SetEnabled(true);
  // Must come before SyncSelectState, which leaves the select-all box disabled while the flag is
  // set.
  FDirDeleting = false;
  SyncSelectState();
  labelInfo.SetText(base::Format(L"待清理目录：%d个。", left));
}

bool TFrmSerGameDirClear::AskStop() {
  if (TesselMessageBox(Handle(), L"是否取消正在进行的目录清理操作?", kPrompt, MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
    FDeleteDirBreak = true;
  // Returns the flag and not the answer: a stop once confirmed holds for the rest of the run, even
  // if a later question is declined.
  return FDeleteDirBreak;
}

void TFrmSerGameDirClear::btnQuiteClick() {
  if (FDirDeleting)
    AskStop();
  else
    SetModalResult(ui::mrCancel);
}

// The close box during a run asks as the stop button does; the dialog stays until the run ends.
void TFrmSerGameDirClear::FormCloseQuery(ui::CloseEvent& e) {
  if (!FDirDeleting) return;
  // Refused even when the stop is confirmed, because btnClearClick is still in its loop and uses
  // the dialog's controls until it returns.
  e.canClose = false;
  AskStop();
}

int ShowSerGameDirClear(TKAVOSerInfo& server, bool isMaster, const std::vector<std::wstring>& drives,
                        TGameCheck gameCheck, HWND owner) {
  auto dialog = std::make_unique<TFrmSerGameDirClear>(owner);
  // A scan needs the server, the role and the game check, so all three are in place before Execute
  // lets the user choose a disk.
  dialog->ServerInfo->Assign(server);
  dialog->SetIsMaster(isMaster);
  dialog->SetGameCheck(std::move(gameCheck));
  dialog->SetGameDrives(drives);
  return dialog->Execute();
}
