/*
 * Carries game moves from a request to their end without a window. A request is an in-memory ini
 * with one section per game; ReadMoveRequest turns it into entries, which the target dialog's
 * selection and the queue each filter by their own rule. In the queue, Tick starts moves and
 * advances the index, while RemoveCallBack merely flags the running move as finished, so a finish
 * takes effect on the next tick. Entries stay in the list once done and the index only grows, so
 * requests can be added at any time.
 */
#include "MoveModel.h"

#include <algorithm>

#include "base/Format.h"
#include "base/Text.h"

namespace {
constexpr const wchar_t* kCategory = L"category";
constexpr const wchar_t* kPath = L"path";
constexpr const wchar_t* kSize = L"sizenum";
constexpr const wchar_t* kMoveTo = L"moveto";

// A bare root such as "D:\" has exactly 3 characters, so a path must name something below the root
// to pass.
bool HasGamePath(const std::wstring& path) { return path.size() > 3; }
}  // namespace

void AddMoveRequestEntry(TMemIniFile& request, const TMoveRequestEntry& entry) {
  request.WriteString(entry.Name, kCategory, entry.Category);
  request.WriteString(entry.Name, kPath, entry.Path);
  request.WriteString(entry.Name, kSize, std::to_wstring(entry.Size));
  if (!entry.MoveTo.empty()) request.WriteString(entry.Name, kMoveTo, entry.MoveTo);
}

std::vector<TMoveRequestEntry> ReadMoveRequest(TMemIniFile& request) {
  TStringList sections;
  request.ReadSections(sections);
  std::vector<TMoveRequestEntry> out;
  for (int i = 0; i < sections.Count(); ++i) {
    const std::wstring& name = sections[i];
    TMoveRequestEntry e;
    e.Name = name;
    e.Category = request.ReadString(name, kCategory, L"");
    e.Path = request.ReadString(name, kPath, L"");
    // A missing or unreadable size becomes 0, which SelectMovableRows drops but TResMoveQueue::Add
    // lets through.
    e.Size = base::StrToInt64Def(request.ReadString(name, kSize, L""), 0);
    e.MoveTo = request.ReadString(name, kMoveTo, L"");
    out.push_back(std::move(e));
  }
  return out;
}

std::wstring DriveRoot(wchar_t letter) { return std::wstring(1, letter) + L":\\"; }

TMoveSelection SelectMovableRows(TMemIniFile& request) {
  TMoveSelection s;
  for (auto& e : ReadMoveRequest(request)) {
    if (!e.Name.empty() && HasGamePath(e.Path) && e.Size > 0) {
      s.totalSize += e.Size;
      s.rows.push_back(std::move(e));
    } else {
      s.dropped.push_back(e.Name);
    }
  }
  return s;
}

std::int64_t MoveSizeTo(const std::vector<TMoveRequestEntry>& rows, const std::wstring& target) {
  std::int64_t size = 0;
  // The prefix test ignores case, so "e:\Games\B" already lies on "E:\" and adds nothing.
  for (const auto& r : rows)
    if (!base::StartsText(target, r.Path)) size += r.Size;
  return size;
}

bool MoveFits(std::int64_t moveSize, std::int64_t freeSpace, std::int64_t keepFree) {
  // The limit itself does not fit: with 200 free and 100 to keep, 99 passes and 100 fails.
  return moveSize <= 0 || moveSize < freeSpace - keepFree;
}

std::wstring MoveStateText(int state) {
  switch (state) {
    case 0: return L"排队中";
    case 1: return L"移动中";
    case 2: return L"已完成";
    default: return L"未知";
  }
}

int TResMoveQueue::Add(TMemIniFile& request) {
  int added = 0;
  for (auto& e : ReadMoveRequest(request)) {
    if (e.Name.empty() || !HasGamePath(e.Path) || e.MoveTo.empty()) continue;
    TResMoveInfo info;
    info.Name = e.Name;
    info.Path = e.Path;
    info.Category = e.Category;
    info.Size = e.Size;
    info.MoveTo = e.MoveTo;
    totalSize_ += info.Size;
    entries_.push_back(std::move(info));
    ++added;
  }
  return added;
}

bool TResMoveQueue::TaskExist(const std::wstring& name) const {
  // An entry waiting for a retry has state 1 and still counts; a done one does not, so its game
  // can be queued again.
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const TResMoveInfo& e) { return e.State != 2 && base::SameText(e.Name, name); });
}

void TResMoveQueue::RemoveCallBack(const std::wstring& name, std::int64_t total, std::int64_t current) {
  // Only a move this queue started can finish: a notification that arrives while the entry waits
  // for a snapshot or a retry belongs to another move and must not mark it done.
  if (name.empty() && total == 0 && current == 0 && state_.MoveFlag == mfMoving) state_.MoveFlag = mfFinish;
}

void TResMoveQueue::Tick(const TRemoveResEx& removeResEx) {
  if (AllDone()) {
    ShowDone();
    return;
  }
  switch (state_.MoveFlag) {
    case mfMoving:
      return;
    case mfFinish:
      entries_[state_.MovingIndex].State = 2;
      ++state_.MovingIndex;
      // Without this reset the flag would outlive the last entry, and a game added later would be
      // marked done without being moved.
      state_.MoveFlag = mfNone;
      break;
    case mfError:
      // After a failed start the ticks show 3, 2 and 1; the next one finds 0 and falls through to
      // StartCurrent for the same entry.
      if (state_.ErrorRetry > 0) {
        progressText_ = base::Format(L"移动资源[%s]时出错，等待%d秒后重试...", entries_[state_.MovingIndex].Name,
                                     state_.ErrorRetry);
        --state_.ErrorRetry;
        return;
      }
      break;
    case mfNone:
      break;
  }
  StartCurrent(removeResEx);
}

void TResMoveQueue::StartCurrent(const TRemoveResEx& removeResEx) {
  if (AllDone()) {
    ShowDone();
    return;
  }
  progressPosition_ = state_.MovingIndex;
  TResMoveInfo& e = entries_[state_.MovingIndex];
  if (base::StartsText(e.MoveTo, e.Path)) {
    state_.MoveFlag = mfFinish;  // already on the target disk: done on the next tick
  } else {
    const std::int32_t code = removeResEx ? removeResEx(e.Name, e.MoveTo) : kRemoveFailed;
    if (code == kRemoveSnapshotBusy) {
      // Returning before the state is set leaves a first-time entry queued, and mfNone makes the
      // next tick ask again without a countdown.
      state_.MoveFlag = mfNone;
      progressText_ = L"检测到有资源正在创建快照，移动任务将在其完成后开始...";
      return;
    }
    if (code == kRemoveFailed) {
      state_.MoveFlag = mfError;
      state_.ErrorRetry = kMoveRetryTicks;
    } else {
      state_.MoveFlag = mfMoving;
    }
  }
  // A failed start gets here too, so its entry counts as moving while the countdown runs.
  e.State = 1;
  progressText_ = base::Format(L"正在移动：%s...", e.Name);
}

void TResMoveQueue::ShowDone() {
  progressText_ = L"资源移动已完成！";
  progressPosition_ = static_cast<int>(entries_.size());
}
