#pragma once
// The windowless part of moving games between game disks: the move request, the rows and sizes of
// the target dialog, and the queue's state machine that starts one move at a time and waits for
// the download service's "finished" notification. Plain C++ without the Windows headers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/IniFiles.h"

// One game of a move request (one section of the request's ini, named after the game).
struct TMoveRequestEntry {
  std::wstring Name;
  std::wstring Category;
  std::wstring Path;
  std::int64_t Size = 0;
  std::wstring MoveTo;
};

// Adds one game to a move request. The request stays in memory, so a name that could not stand
// in an ini file (a "]" or a line break) still keeps its own section.
void AddMoveRequestEntry(TMemIniFile& request, const TMoveRequestEntry& entry);
// Every section of the request, in order.
std::vector<TMoveRequestEntry> ReadMoveRequest(TMemIniFile& request);

// The target drive root of a drive letter: "D:\".
std::wstring DriveRoot(wchar_t letter);

// What the target dialog shows and checks.
struct TMoveSelection {
  std::vector<TMoveRequestEntry> rows;  // the valid sections
  std::vector<std::wstring> dropped;    // names of the sections that are erased
  std::int64_t totalSize = 0;
};
// Sections with a non-empty name, a path longer than 3 characters and a positive size.
TMoveSelection SelectMovableRows(TMemIniFile& request);
// Bytes to move to target: the rows whose path does not already begin with it.
std::int64_t MoveSizeTo(const std::vector<TMoveRequestEntry>& rows, const std::wstring& target);
// True when the move fits: nothing to move, or less than free space minus what must stay free.
bool MoveFits(std::int64_t moveSize, std::int64_t freeSpace, std::int64_t keepFree);

enum TMoveFlag { mfNone = 0, mfMoving = 1, mfFinish = 2, mfError = 3 };

struct TResMoveInfo {
  std::wstring Name, Path, Category;
  std::int64_t Size = 0;
  std::wstring MoveTo;
  int State = 0;  // 0 queued, 1 moving, 2 done
};

struct TMoveState {
  TMoveFlag MoveFlag = mfNone;
  int MovingIndex = 0;
  int ErrorRetry = 0;
};

// "排队中", "移动中", "已完成", else "未知".
std::wstring MoveStateText(int state);

// Results of the download service's RemoveResEx.
constexpr std::int32_t kRemoveStarted = 0;
constexpr std::int32_t kRemoveFailed = 1;
constexpr std::int32_t kRemoveSnapshotBusy = 170;
// Countdown ticks after a failed start; the start itself is the fourth tick.
constexpr int kMoveRetryTicks = 3;

// The queue of moves, one entry at a time, driven by a one-second tick.
class TResMoveQueue {
 public:
  // Starts a move (name, target); answers the service's code.
  using TRemoveResEx = std::function<std::int32_t(const std::wstring& name, const std::wstring& target)>;

  // Appends the request's entries with a non-empty name, a path longer than 3 characters and a
  // non-empty "moveto"; answers how many were appended.
  int Add(TMemIniFile& request);
  // One tick of the queue.
  void Tick(const TRemoveResEx& removeResEx);
  // The service's notification: an empty name with both numbers 0 finishes the move in flight.
  void RemoveCallBack(const std::wstring& name, std::int64_t total, std::int64_t current);

  bool AllDone() const { return state_.MovingIndex >= static_cast<int>(entries_.size()); }
  // True when the game is queued or moving.
  bool TaskExist(const std::wstring& name) const;

  const std::vector<TResMoveInfo>& Entries() const { return entries_; }
  const TMoveState& State() const { return state_; }
  std::int64_t TotalSize() const { return totalSize_; }
  // The progress label and the progress bar's position (its maximum is the entry count).
  const std::wstring& ProgressText() const { return progressText_; }
  int ProgressPosition() const { return progressPosition_; }

 private:
  void StartCurrent(const TRemoveResEx& removeResEx);
  void ShowDone();

  std::vector<TResMoveInfo> entries_;
  TMoveState state_;
  std::int64_t totalSize_ = 0;
  std::wstring progressText_;
  int progressPosition_ = 0;
};
