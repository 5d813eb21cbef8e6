/*
 * Keeps one non-modal window that works off a queue of game moves. AddRemoveRes creates the window
 * on demand and appends the request, then a one-second timer drives the queue's Tick, which starts
 * moves through the connection. RemoveResNotify feeds progress and completion back into the same
 * queue, and ShowStates copies the queue's states to the list, bar and buttons. List row i shows
 * queue entry i, so rows may only be added in queue order. The connection is borrowed and must
 * outlive the window.
 */
#include "uFrmResRemoving.h"

#include <chrono>
#include <memory>

#include "FileHelpers.h"
#include "LogDebug.h"
#include "base/Format.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"

namespace {
enum Column { kColName, kColCategory, kColSize, kColPath, kColTarget, kColState };

// The open window, and a closed one waiting to be freed outside its own handlers.
struct Instance {
  std::unique_ptr<TFrmResRemoving> open;
  std::unique_ptr<TFrmResRemoving> closed;
  ui::Timer reaper;
};
Instance& Inst() {
  static Instance instance;
  return instance;
}

// Runs from the window's own onClose handler, where destroying the object would pull it away from
// under the running code. The window therefore moves to "closed", which makes GetInst answer null
// at once, and a 1 ms timer frees it after the handler has returned.
void ScheduleFree() {
  Instance& inst = Inst();
  inst.closed = std::move(inst.open);
  inst.reaper.onTimer = [] {
    Inst().reaper.SetEnabled(false);
    Inst().closed.reset();
  };
  inst.reaper.SetInterval(1);
  inst.reaper.SetEnabled(true);
}
}  // namespace

TFrmResRemoving* TFrmResRemoving::GetInst() { return Inst().open.get(); }

bool TFrmResRemoving::AddRemoveRes(TMemIniFile& request, TKavoNetDataSnapConn& conn) {
  Instance& inst = Inst();
  if (!inst.open) inst.open = std::make_unique<TFrmResRemoving>();
  inst.open->conn_ = &conn;
  inst.open->Append(request);
  return true;
}

bool TFrmResRemoving::TaskExist(const std::wstring& name) {
  const TFrmResRemoving* inst = GetInst();
  return inst && inst->queue_.TaskExist(name);
}

void TFrmResRemoving::RemoveResNotify(bool finished, const std::wstring& name, std::int64_t total,
                                      std::int64_t current) {
  TFrmResRemoving* inst = GetInst();
  if (!inst) return;
  // The end of a move is passed on as an empty name with two zeros, whatever values came with the
  // notification.
  if (finished) inst->RemoveCallBack(L"", 0, 0);
  else inst->RemoveCallBack(name, total, current);
}

void TFrmResRemoving::FreeInst() {
  Instance& inst = Inst();
  inst.reaper.SetEnabled(false);
  inst.closed.reset();
  inst.open.reset();
}

TFrmResRemoving::TFrmResRemoving() {
  Create({.caption = L"资源移动任务", .clientWidth = 709, .clientHeight = 584});
  TTesselStyleForm::SetTesselStyle(*this);
  lblInfo.Create({.parent = Handle(), .bounds = {12, 12, 697, 30}});
  lvRes.Create({.parent = Handle(), .bounds = {12, 36, 697, 470}});
  lvRes.AddColumn(L"名称", 150);
  lvRes.AddColumn(L"所属类别", 88);
  lvRes.AddColumn(L"大小", 100, LVCFMT_RIGHT);
  lvRes.AddColumn(L"路径", 200);
  lvRes.AddColumn(L"移动到", 58);
  lvRes.AddColumn(L"状态", 58);
  TTesselListView::SetTesselStyle(lvRes);
  lblProgress.Create({.parent = Handle(), .bounds = {12, 480, 697, 498}});
  pbMove.Create({.parent = Handle(), .bounds = {12, 504, 697, 524}, .max = 1});
  constexpr int kTop = 584 - 12 - 25;
  btnOK = &AddButton({L"确定", {537, kTop, 612, kTop + 25}, ui::mrNone, true, false});
  btnCancel = &AddButton({L"取消", {622, kTop, 697, kTop + 25}, ui::mrNone, false, true});
  btnOK->onClick = [this] { Close(); };
  btnCancel->onClick = [this] { Close(); };
  onCloseQuery = [this](ui::CloseEvent& e) { OnCloseQuery(e); };
  onClose = [this] {
    tmrQueue_.SetEnabled(false);
    ScheduleFree();
  };
  tmrQueue_.SetInterval(1000);
  tmrQueue_.onTimer = [this] { OnQueueTimer(); };
}

void TFrmResRemoving::Append(TMemIniFile& request) {
  tmrQueue_.SetEnabled(false);
  // The size before Add marks where the new rows begin: with 3 entries queued and 2 accepted, the
  // loop lists entries 3 and 4 and leaves rows 0 to 2 alone.
  const size_t first = queue_.Entries().size();
  queue_.Add(request);
  const auto& entries = queue_.Entries();
  lvRes.BeginUpdate();
  for (size_t i = first; i < entries.size(); ++i) {
    const TResMoveInfo& e = entries[i];
    lvRes.AddItem(e.Name, {e.Category, FormatSize(suAuto, true, e.Size), e.Path, e.MoveTo, MoveStateText(e.State)});
  }
  lvRes.EndUpdate();
  tmrQueue_.SetEnabled(true);
  pbMove.SetRange(0, static_cast<int>(entries.size()));
  lblInfo.SetText(base::Format(L"需要移动的资源有%d个，总计：%s", static_cast<int>(entries.size()),
                               FormatSize(suAuto, true, queue_.TotalSize())));
  ShowStates();
  Show();
}

void TFrmResRemoving::RemoveCallBack(const std::wstring& name, std::int64_t total, std::int64_t current) {
  queue_.RemoveCallBack(name, total, current);
}

void TFrmResRemoving::OnQueueTimer() {
  tmrQueue_.SetEnabled(false);
  // A worker of the page may be inside a call on the same wrapper; waiting for it here would
  // freeze the window thread, so the start waits for a later tick instead.
  const bool wrapperFree = !conn_ || conn_->WaitIdle(std::chrono::milliseconds(0));
  if (wrapperFree) {
    try {
      queue_.Tick([this](const std::wstring& name, const std::wstring& target) {
        // Without a connection the start answers kRemoveFailed, so the queue still gets a result
        // for the entry.
        return conn_ ? conn_->RemoveResEx(name, target) : kRemoveFailed;
      });
    } catch (const std::exception& e) {
      Trace2File(L"TFrmResRemoving.Timer", e);
    }
    ShowStates();
  }
  // Reached after a caught exception and after a busy wrapper too; otherwise one bad tick would
  // stop the queue for good.
  tmrQueue_.SetEnabled(true);
}

void TFrmResRemoving::ShowStates() {
  const auto& entries = queue_.Entries();
  for (size_t i = 0; i < entries.size() && static_cast<int>(i) < lvRes.ItemCount(); ++i) {
    const std::wstring text = MoveStateText(entries[i].State);
    // Writes a cell only when its text has changed, as this runs on every tick that finds the
    // wrapper free.
    if (lvRes.ItemText(static_cast<int>(i), kColState) != text) lvRes.SetItemText(static_cast<int>(i), kColState, text);
  }
  if (!queue_.ProgressText().empty()) lblProgress.SetText(queue_.ProgressText());
  pbMove.SetPosition(queue_.ProgressPosition());
  // The two buttons are opposites: OK opens once the whole queue is done, Cancel works until then.
  // Both call Close, and OnCloseQuery decides whether to ask.
  btnOK->SetEnabled(queue_.AllDone());
  btnCancel->SetEnabled(!queue_.AllDone());
}

void TFrmResRemoving::OnCloseQuery(ui::CloseEvent& e) {
  if (queue_.AllDone()) return;
  // The question box runs its own message loop, in which ticks would go on starting moves. The
  // timer resumes only when the operator stays; after IDOK it remains off for the close.
  tmrQueue_.SetEnabled(false);
  if (TesselMessageBox(Handle(), L"正在移动资源，是否退出？", L"提示", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
    e.canClose = false;
    tmrQueue_.SetEnabled(true);
  }
}
