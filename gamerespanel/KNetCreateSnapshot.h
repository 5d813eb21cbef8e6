#pragma once
// Local snapshot builds of game folders: one build at a time in the process, others queued by
// resource name; each runs on a thread of its own that frees itself when done.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The creator's stop flag. Shared, so a creator that goes away during a build does not take the
// flag from under the thread.
using TStopFlag = std::shared_ptr<std::atomic<bool>>;

// One task per resource name, kept in the task registry.
struct TCreateSnapshotInfo {
  std::atomic<bool> SignStopFlag{false};
  TStopFlag PGlobalStopFlag;
  std::wstring ResName;
  std::wstring FileName;
  std::uint64_t FileProgress = 0;
  std::atomic<std::uint64_t> TotalProgress{0};
  std::uint32_t LastRelaxTickCount = 0;
  std::uint32_t CallBackCount = 0;
  std::atomic<bool> Started{false};
};

// result (0 = success, else a Win32 or engine code), resource name, folder, need-notify-virtual-
// disk-server, need-auto-sync, need-download. Runs on the snapshot thread.
using TFinishCreateSnapShot = std::function<void(std::uint32_t result, const std::wstring& resName,
                                                 const std::wstring& resFolder, bool needNotifyVdServer,
                                                 bool needAutoSync, bool needDownload)>;

class TCreateLocalSnapshot {
 public:
  // Starts the task's thread at once; onFinish is in place before the thread runs.
  static void Create(const std::wstring& resName, bool compareMode, TStopFlag stopFlag, bool needDownload,
                     const std::wstring& resFolder, TFinishCreateSnapShot onFinish);
};

// The virtual-disk server the host named, asked to flag reads of the folder's drive during a
// build; empty means this machine.
void SetSnapshotVdServer(const std::wstring& address);

// The task registry as the add-game dialog reads it.
namespace SnapshotTasks {
// TotalProgress of the first task, empty when there is none.
std::optional<std::uint64_t> FirstProgress();
// Forgets every task; threads keep their own.
void Clear();
// Cancels the task of a resource name; false when there is none.
bool Cancel(const std::wstring& resName);
}  // namespace SnapshotTasks

// Unit tear-down: cancels every task and waits until every snapshot thread has ended.
namespace KNetCreateSnapshotUnit {
void Finalize();
}
