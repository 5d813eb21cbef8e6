/*
 * Deletes the listed games from a slave server one at a time, driven by a 100 ms timer so that the
 * window can respond between games. OnOK resets the counters and starts the timer, each tick lets
 * DeleteNext handle one row, and Finish reports once the index reaches the end of the list.
 * Deleted rows leave the list while failed rows stay. FPause and FCancel let the close question
 * hold or end the run between two games.
 */
#include "untDeleteSalveServerRes.h"

#include "LogDebug.h"
#include "base/Format.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"

TFrmDeleteSlaveRes::TFrmDeleteSlaveRes(std::unique_ptr<TKAVOSerInfo> slave, TDeletedProc deletedProc)
    : FCurrentSlaveInfo(std::move(slave)), FDeletedProc(std::move(deletedProc)) {
  Create({.caption = L"删除资源", .clientWidth = 560, .clientHeight = 380});
  TTesselStyleForm::SetTesselStyle(*this);
  lvRes.Create({.parent = Handle(), .bounds = {12, 12, 548, 270}});
  lvRes.AddColumn(L"名称", 150);
  lvRes.AddColumn(L"所属类别", 88);
  lvRes.AddColumn(L"大小", 100, LVCFMT_RIGHT);
  lvRes.AddColumn(L"服务器路径", 180);
  TTesselListView::SetTesselStyle(lvRes);
  chkDeleteDir.Create({.parent = Handle(), .bounds = {12, 280, 200, 298}, .text = L"删除服务器目录", .checked = true});
  lblHint.Create({.parent = Handle(), .bounds = {12, 304, 548, 322}});
  pbDelete.Create({.parent = Handle(), .bounds = {12, 326, 548, 340}, .max = 1});
  pbDelete.SetVisible(false);
  AddOkCancel();
  btnOK = DefaultButton();
  // OK only starts the run, so it must not end the modal loop; Finish sets mrOk once every row is
  // gone without a counted failure.
  btnOK->SetModalResult(ui::mrNone);
  btnOK->onClick = [this] { OnOK(); };
  // Cancel goes through the close question while games are being deleted.
  CancelButton()->SetModalResult(ui::mrNone);
  CancelButton()->onClick = [this] { Close(); };
  onCloseQuery = [this](ui::CloseEvent& e) { OnCloseQuery(e); };
  tmrDelete_.SetInterval(100);
  tmrDelete_.onTimer = [this] { OnDeleteTimer(); };
}

void TFrmDeleteSlaveRes::AddRow(const TSlaveResRow& row) {
  lvRes.AddItem(row.Name, {row.Category, row.SizeText, row.Folder});
}

void TFrmDeleteSlaveRes::OnOK() {
  // Read once at the start, with the checkbox then disabled, so all games of a run are deleted in
  // the same way.
  FDeleteFlag = chkDeleteDir.Checked() ? kDeleteWithFolder : kDeleteRecordOnly;
  chkDeleteDir.SetEnabled(false);
  btnOK->SetEnabled(false);
  FDelIndex = 0;
  FFailedCount = 0;
  FCancel = false;
  FPause = false;
  FDeleting = true;
  pbDelete.SetRange(0, lvRes.ItemCount());
  pbDelete.SetPosition(0);
  pbDelete.SetVisible(true);
  tmrDelete_.SetEnabled(true);
}

void TFrmDeleteSlaveRes::OnDeleteTimer() {
  if (FPause || FCancel) return;
  // A failure's box runs its own message loop; the next tick waits until this one is over.
  tmrDelete_.SetEnabled(false);
  try {
    DeleteNext();
  } catch (const std::exception& e) {
    Trace2File(L"TFrmDeleteSlaveRes.Timer", e);
    // Steps over the row that threw, which the next tick would otherwise try again without end.
    ++FDelIndex;
  }
  // FDeleting is tested again because the operator may have cancelled while a failure's box was
  // open.
  if (FDelIndex >= lvRes.ItemCount()) Finish();
  else if (FDeleting) tmrDelete_.SetEnabled(true);
}

// FDelIndex moves only past failed rows, since deleting a row brings the next one to the same
// index. With rows A, B, C and B failing: A goes at index 0, B is now row 0 and fails, the index
// becomes 1, C goes at index 1, and the count of 1 ends the run.
void TFrmDeleteSlaveRes::DeleteNext() {
  if (FDelIndex >= lvRes.ItemCount()) return;
  const std::wstring name = lvRes.ItemText(FDelIndex, 0);
  lblHint.SetText(L"正在删除：" + name);
  const std::int32_t code = SendGameStatus(*FCurrentSlaveInfo, name, FDeleteFlag);
  pbDelete.SetPosition(pbDelete.Position() + 1);
  if (code != 0) {
    ++FFailedCount;
    ++FDelIndex;
    ShowGameStatusError(Handle(), code);
    return;
  }
  if (FDeletedProc) FDeletedProc(name);
  lvRes.DeleteItem(FDelIndex);
}

void TFrmDeleteSlaveRes::Finish() {
  FDeleting = false;
  tmrDelete_.SetEnabled(false);
  chkDeleteDir.SetEnabled(true);
  btnOK->SetEnabled(true);
  pbDelete.SetVisible(false);
  // After failures the dialog stays open with the failed rows listed, and another OK starts again
  // at row 0 to retry them.
  if (FFailedCount > 0) {
    TesselMessageBox(Handle(), base::Format(L"列表中的 %d 个资源删除失败！", FFailedCount).c_str(), L"提示",
                     MB_OK | MB_ICONINFORMATION);
    return;
  }
  TesselMessageBox(Handle(), L"执行完毕！", L"提示", MB_OK | MB_ICONINFORMATION);
  SetModalResult(ui::mrOk);
}

void TFrmDeleteSlaveRes::OnCloseQuery(ui::CloseEvent& e) {
  if (!FDeleting) return;
  // The timer keeps ticking during the question, but OnDeleteTimer returns at once while FPause is
  // set.
  FPause = true;
  if (TesselMessageBox(Handle(), L"正在删除从服务器资源，是否退出？", L"提示", MB_OKCANCEL | MB_ICONINFORMATION) ==
      IDOK) {
    FCancel = true;
    FDeleting = false;
    tmrDelete_.SetEnabled(false);
  } else {
    e.canClose = false;
  }
  FPause = false;
}

int ExecuteDeleteSlaveRes(TKAVOSerInfo& slave, const std::vector<TSlaveResRow>& rows,
                          TFrmDeleteSlaveRes::TDeletedProc deletedProc) {
  TFrmDeleteSlaveRes form(CopyServerInfo(slave), std::move(deletedProc));
  for (const auto& r : rows) form.AddRow(r);
  return form.Execute();
}
