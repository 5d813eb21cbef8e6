#include "KNetCreateSnapshot.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "AddKVlogInterFace.h"
#include "CreateOldSnapshot.h"
#include "DiskToolHelperBinding.h"
#include "ErrorTexts.h"
#include "KNetBaseObjectHelp.h"
#include "LogDebug.h"
#include "ResMetadata.h"
#include "ResMetadataFiles.h"
#include "VDServiceDataSnapConn.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"

namespace {

constexpr int kMaxRunningCount = 1;
constexpr DWORD kQueueStepMs = 1000;
constexpr std::uint64_t kSearchWindow = 0x8000000;
constexpr std::uint32_t kReservedIdWord3 = 0x0300464D;

// The task registry. Entries are shared: the dialog may empty the registry while a thread still
// reads its own entry.
struct TTaskRegistry {
  std::mutex lock;
  std::vector<std::shared_ptr<TCreateSnapshotInfo>> tasks;  // in creation order
  int runningCount = 0;
  int liveThreads = 0;
  std::vector<std::shared_ptr<TCreateSnapshotInfo>> liveTasks;  // of running threads, for tear-down
  std::condition_variable threadsDone;
  std::wstring vdServer;
};

TTaskRegistry& Registry() {
  static TTaskRegistry* registry = new TTaskRegistry;  // outlives every thread that may still end
  return *registry;
}

// Under the registry lock.
std::shared_ptr<TCreateSnapshotInfo> FindOrAddTask(const std::wstring& resName, const TStopFlag& stopFlag) {
  TTaskRegistry& r = Registry();
  for (const auto& task : r.tasks)
    if (base::SameText(task->ResName, resName)) return task;
  auto task = std::make_shared<TCreateSnapshotInfo>();
  task->PGlobalStopFlag = stopFlag;
  task->ResName = resName;
  r.tasks.push_back(task);
  return task;
}

// The stop flag is the current creator's: a task entry outlives its first creator and is reused
// by later tasks of the same name, so the entry's own PGlobalStopFlag may be an old one.
bool StopRequested(const TCreateSnapshotInfo& task, const TStopFlag& stopFlag) {
  return task.SignStopFlag || (stopFlag && *stopFlag);
}

std::uint32_t LastErrorOr(std::uint32_t fallback) {
  const DWORD error = GetLastError();
  return error ? error : fallback;
}

// What the progress routine gets as its user value.
struct TProgressContext {
  std::shared_ptr<TCreateSnapshotInfo> task;
  TStopFlag stopFlag;
};

std::uint32_t KVN_API CreateSnapshotProgressCallBack(void* userValue, std::uint32_t, const wchar_t*, std::uint32_t,
                                                     std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                     std::uint32_t doneLow, std::uint32_t doneHigh,
                                                     KVN_RSS_BUILD_RESULT* result) noexcept {
  try {
    auto* context = static_cast<TProgressContext*>(userValue);
    if (!context || !context->task) return 0;
    TCreateSnapshotInfo& task = *context->task;
    ++task.CallBackCount;
    // Pause about as long as the build works, so the machine stays usable.
    if (task.LastRelaxTickCount == 0) {
      task.LastRelaxTickCount = GetTickCount();
    } else if (task.CallBackCount % 10 == 0) {
      const DWORD elapsed = GetTickCount() - task.LastRelaxTickCount;
      if (elapsed >= 50) {
        Sleep(std::min<DWORD>(elapsed, 200));
        task.LastRelaxTickCount = GetTickCount();
      }
    }
    if (StopRequested(task, context->stopFlag)) {
      Trace(L"CreateSnapshot CANCELLED: " + task.ResName);
      return ERROR_CANCELLED;
    }
    if (!result || result->TotalBytes == 0) return 0;
    const std::uint64_t done = std::uint64_t(doneHigh) << 32 | doneLow;
    const std::uint64_t percent = done * 100 / result->TotalBytes;
    if (percent == task.TotalProgress || percent > 100) return 0;
    task.TotalProgress = percent;
    Trace(task.ResName + L" CreateSnapshot Progress: " + std::to_wstring(percent));
    return 0;
  } catch (...) {
    return 0;
  }
}

// Asks the virtual-disk server to flag (or stop flagging) reads of the drive. A connection of the
// build's own, pointed at the host's server: calls from the window thread on the shared wrapper
// never overlap it, and no connect time-out is spent on 127.0.0.1.
class TReadHitFlag {
 public:
  explicit TReadHitFlag(const std::wstring& resFolder) {
    if (resFolder.size() < 2 || resFolder[1] != L':') return;
    drive_ = resFolder.substr(0, 1);
    std::wstring server;
    {
      std::lock_guard<std::mutex> guard(Registry().lock);
      server = Registry().vdServer;
    }
    try {
      conn_ = server.empty() ? std::make_unique<TVDSvrDataSnapConn>()
                             : std::make_unique<TVDSvrDataSnapConn>(server, TVDServerPolicy::DefaultPort());
      set_ = conn_->CacheXSetFlagOnReadHit(drive_, true);
    } catch (const std::exception& e) {
      Trace(L"CacheXSetFlagOnReadHit:", e);
    }
    Trace(set_ ? L"CacheXSetFlagOnReadHit: Snapshot Set Flag Success!" : L"CacheXSetFlagOnReadHit: Snapshot Set Flag Failed.");
  }
  ~TReadHitFlag() {
    if (!set_) return;
    try {
      conn_->CacheXSetFlagOnReadHit(drive_, false);
    } catch (const std::exception& e) {
      Trace(L"CacheXSetFlagOnReadHit:", e);
    }
    Trace(L"CacheXSetFlagOnReadHit: Snapshot Clear Flag.");
  }
  TReadHitFlag(const TReadHitFlag&) = delete;
  TReadHitFlag& operator=(const TReadHitFlag&) = delete;

 private:
  std::wstring drive_;
  std::unique_ptr<TVDSvrDataSnapConn> conn_;
  bool set_ = false;
};

using TChain = std::unique_ptr<KVN_LINKED_BUFFER, TChainDeleter>;

TChain Build(const std::wstring& folder, const std::wstring& output, bool compare, TProgressContext& context,
             KVN_RSS_BUILD_RESULT& result) {
  KVN_RSS_BUILD_PARAMS params{};
  params.Size = sizeof(params);
  params.Flags = compare ? 0u : static_cast<std::uint32_t>(KVN_BUILD_HASH_ALL);
  params.RootPath = folder.c_str();
  params.OutputPath = output.c_str();
  params.BasePath = compare ? folder.c_str() : nullptr;
  params.ExistingSnapshotPath = compare ? output.c_str() : nullptr;
  params.Mode = 0;
  params.Window = kSearchWindow;
  result = {};
  result.Size = sizeof(result);
  return TChain(ToolHelp().BuildResSnapshot(&params, &result, CreateSnapshotProgressCallBack, &context));
}

// Base info, then the record of ResSnapshot.dat in RssFileInfo.dat.
std::uint32_t WriteMetadata(const std::wstring& resName, const std::wstring& folder, KVN_LINKED_BUFFER* snapshot,
                            const KVN_RSS_BUILD_RESULT& result) {
  const std::wstring meta = ResMetadataFolder(folder);
  std::uint8_t resId[16];
  MakeResId(resName, resId);
  const std::u16string name(resName.begin(), resName.end());
  SaveResBaseInfo(folder, knet::BuildBaseInfo(name, resId, result.TotalBytes, result.FolderCount + result.FileCount));

  const KVN_TOOLHELP_ROUTINES& th = ToolHelp();
  const std::uint32_t totalLength = knet::ReadU32(snapshot->Data);
  const TChain record(th.NewSnapshotRecord(KVN_RECORD_ENTROPY_TABLE, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                           kReservedIdWord3, nullptr, totalLength, 0));
  if (!record) return LastErrorOr(ERROR_NOT_ENOUGH_MEMORY);
  auto* fixed = reinterpret_cast<KVN_RSS_RECORD*>(record->Data);
  if (const std::uint32_t error = th.ComputeRecordChecksums(fixed, snapshot)) {
    Trace2File(L"UpdateFileHashInfo err:" + std::to_wstring(error) + L" #E81");
    return error;
  }
  const std::wstring rssFileInfo = meta + resmeta::kRssFileInfoFile;
  if (const std::uint32_t error = WriteChainToFile(rssFileInfo, record.get(), fixed->Length)) return error;
  if (!base::FileExists(rssFileInfo)) {
    Trace2File(L"RssFileInfoFile not found :" + rssFileInfo + L" #E82");
    return LastErrorOr(ERROR_FILE_NOT_FOUND);
  }
  Trace(L"重建快照完成: " + resName);
  return 0;
}

}  // namespace

void SetSnapshotVdServer(const std::wstring& address) {
  std::lock_guard<std::mutex> guard(Registry().lock);
  Registry().vdServer = address;
}

namespace {

// Builds the folder's snapshot and its metadata files; 0 or an error code, with the total size and
// the entry count. The thread passes its own task entry, so emptying the registry meanwhile does
// not detach the build from its cancel flag.
std::uint32_t CreateResSnapshot(const std::shared_ptr<TCreateSnapshotInfo>& task, const TStopFlag& stopFlag,
                                 const std::wstring& resFolder, bool compareMode, std::uint64_t& resSize,
                                 std::uint32_t& entryCount) {
  const std::wstring& resName = task->ResName;
  Trace2File(L"开始重建快照: " + resName);
  if (resName.empty()) return ERROR_INVALID_PARAMETER;
  const std::wstring folder = base::IncludeTrailingBackslash(resFolder);
  const std::wstring meta = ResMetadataFolder(folder);
  const std::wstring output = meta + resmeta::kSnapshotFile;
  // Only a complete previous snapshot (all three metadata files) is a base to compare against.
  const bool compare = compareMode && base::FileExists(output) && base::FileExists(meta + resmeta::kBaseInfoFile) &&
                       base::FileExists(meta + resmeta::kRssFileInfoFile);

  TProgressContext context{task, stopFlag};
  task->Started = true;

  KVN_RSS_BUILD_RESULT result{};
  TChain snapshot;
  DWORD buildError = 0;
  {
    TReadHitFlag flag(folder);
    snapshot = Build(folder, output, compare, context, result);
    buildError = snapshot ? 0 : GetLastError();
    // A previous snapshot that cannot be loaded must not block every later build of the folder.
    if (!snapshot && compare && buildError == KVN_ERROR_BAD_RES_SNAPSHOT) {
      Trace2File(L"ResSnapshot.dat damaged, building in full: " + output);
      snapshot = Build(folder, output, false, context, result);
      buildError = snapshot ? 0 : GetLastError();
    }
  }
  if (!snapshot) {
    std::uint32_t error = buildError ? buildError : ERROR_INVALID_FUNCTION;
    Trace(SysErrorText(error));
    // The engine may lose the progress routine's 1223 on its way out; a stop asked for is a cancel.
    if (StopRequested(*task, stopFlag)) error = ERROR_CANCELLED;
    return error;
  }
  if (!base::FileExists(output)) {
    Trace2File(L"Snapshotfile not found :" + output + L" #E79");
    return LastErrorOr(ERROR_FILE_NOT_FOUND);
  }
  resSize = result.TotalBytes;
  entryCount = result.FolderCount + result.FileCount;
  Trace(L"ResSize: " + std::to_wstring(resSize));
  Trace(L"FileCount: " + std::to_wstring(entryCount));
  return WriteMetadata(resName, folder, snapshot.get(), result);
}

class TSnapshotThread {
 public:
  TSnapshotThread(std::wstring resName, bool compareMode, TStopFlag stopFlag, bool needDownload,
                  std::wstring resFolder, TFinishCreateSnapShot onFinish)
      : FResRootPath(std::move(resFolder)),
        FResName(std::move(resName)),
        FOnFinishCreateSnapShot(std::move(onFinish)),
        FStopFlag(stopFlag ? std::move(stopFlag) : std::make_shared<std::atomic<bool>>(false)),
        FNeedDownLoad(needDownload),
        FCompareMode(compareMode) {}

  // When the object goes, the next queued task may start.
  ~TSnapshotThread() {
    TTaskRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (FTaskStarted) r.runningCount = std::max(0, r.runningCount - 1);
  }

  void Execute();

 private:
  bool WaitForTurn(const std::shared_ptr<TCreateSnapshotInfo>& task);
  void Finish(std::uint32_t result);

  std::wstring FResRootPath;
  std::wstring FResName;
  TFinishCreateSnapShot FOnFinishCreateSnapShot;
  TStopFlag FStopFlag;
  bool FNeedDownLoad;
  bool FNeedAutoSync = false;
  bool FNeedNotifyVdServer = false;
  bool FCompareMode;
  bool FTaskStarted = false;
  TToolHelpEngine engine_;  // the thread's own reference: the engine stays up until the thread ends
};

// Waits in one-second steps; the test that lets a task go and the start of its build are one
// step under the lock, so two queued tasks never start together. False when cancelled.
bool TSnapshotThread::WaitForTurn(const std::shared_ptr<TCreateSnapshotInfo>& task) {
  TTaskRegistry& r = Registry();
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(r.lock);
      const bool stop = StopRequested(*task, FStopFlag);
      if (stop || r.runningCount < kMaxRunningCount) {
        Trace(L"CreateSnapshotThreadCount:" + std::to_wstring(r.runningCount) +
              L" CreateSnapshotMaxThreadCount:" + std::to_wstring(kMaxRunningCount));
        if (task->SignStopFlag) {
          Trace2File(L"已取消排队中的重建快照任务：" + FResName);
          r.tasks.erase(std::remove(r.tasks.begin(), r.tasks.end(), task), r.tasks.end());
          return false;
        }
        task->Started = true;
        ++r.runningCount;
        FTaskStarted = true;
        return true;
      }
    }
    Sleep(kQueueStepMs);
  }
}

void TSnapshotThread::Finish(std::uint32_t result) {
  if (!FOnFinishCreateSnapShot) return;
  try {
    FOnFinishCreateSnapShot(result, FResName, FResRootPath, FNeedNotifyVdServer, FNeedAutoSync, FNeedDownLoad);
  } catch (const std::exception& e) {
    Trace2File(L"TCreateLocalSnapshot err:", e);
  }
}

void TSnapshotThread::Execute() {
  std::shared_ptr<TCreateSnapshotInfo> task;
  {
    std::lock_guard<std::mutex> guard(Registry().lock);
    task = FindOrAddTask(FResName, FStopFlag);
    Registry().liveTasks.push_back(task);
  }
  struct LiveTaskGuard {
    std::shared_ptr<TCreateSnapshotInfo> task;
    ~LiveTaskGuard() {
      auto& live = Registry().liveTasks;
      std::lock_guard<std::mutex> guard(Registry().lock);
      live.erase(std::find(live.begin(), live.end(), task));
    }
  } liveTask{task};
  if (!WaitForTurn(task)) return;

  std::uint32_t result = ERROR_INVALID_FUNCTION;
  std::wstring failure;
  try {
    ApplyResImportInfo(FResRootPath);
    std::uint64_t resSize = 0;
    std::uint32_t entryCount = 0;
    result = engine_.Started() ? CreateResSnapshot(task, FStopFlag, FResRootPath, FCompareMode, resSize, entryCount)
                               : engine_.Result();
    if (result != 0) {
      LogAndReport(L"重建快照失败 " + FResRootPath + L"  Error:" + std::to_wstring(result) + L" #E83", 0);
    } else {
      result = MakeOldSnapshotFileFromNewResEx(FResRootPath, 0);
      if (result != 0)
        LogAndReport(L"重建快照失败2 " + FResRootPath + L"  Error:" + std::to_wstring(result) + L" #E83", 0);
      else
        LogAndReport(L"重建快照成功:" + FResRootPath, 0);
    }
  } catch (const knet::TAssertionFailure& e) {
    failure = base::ExceptionMessage(e);
    result = ERROR_FILE_CORRUPT;
  } catch (const base::Error& e) {
    failure = e.Message();
    result = e.Code() ? e.Code() : ERROR_INVALID_FUNCTION;
  } catch (const std::exception& e) {
    failure = base::ExceptionMessage(e);
    result = ERROR_INVALID_FUNCTION;
  }
  // An exception never reaches the creator as success.
  Finish(result);
  if (!failure.empty()) Trace2File(L"TCreateLocalSnapshot err:" + failure + L" #E84");
}

}  // namespace

void TCreateLocalSnapshot::Create(const std::wstring& resName, bool compareMode, TStopFlag stopFlag, bool needDownload,
                                  const std::wstring& resFolder, TFinishCreateSnapShot onFinish) {
  auto thread = std::make_unique<TSnapshotThread>(resName, compareMode, std::move(stopFlag), needDownload, resFolder,
                                                  std::move(onFinish));
  TTaskRegistry& r = Registry();
  {
    std::lock_guard<std::mutex> guard(r.lock);
    ++r.liveThreads;
  }
  try {
    std::thread([self = thread.get()]() noexcept {
      try {
        self->Execute();
      } catch (...) {
        Trace2File(L"TCreateLocalSnapshot err:" + base::CurrentExceptionMessage() + L" #E84");
      }
      delete self;
      TTaskRegistry& reg = Registry();
      std::lock_guard<std::mutex> guard(reg.lock);
      --reg.liveThreads;
      reg.threadsDone.notify_all();
    }).detach();
    thread.release();  // the thread frees itself
  } catch (...) {
    std::lock_guard<std::mutex> guard(r.lock);
    --r.liveThreads;
    throw;
  }
}

std::optional<std::uint64_t> SnapshotTasks::FirstProgress() {
  std::lock_guard<std::mutex> guard(Registry().lock);
  if (Registry().tasks.empty()) return std::nullopt;
  return Registry().tasks.front()->TotalProgress.load();
}

void SnapshotTasks::Clear() {
  std::lock_guard<std::mutex> guard(Registry().lock);
  Registry().tasks.clear();
}

bool SnapshotTasks::Cancel(const std::wstring& resName) {
  std::lock_guard<std::mutex> guard(Registry().lock);
  for (const auto& task : Registry().tasks)
    if (base::SameText(task->ResName, resName)) {
      task->SignStopFlag = true;
      return true;
    }
  return false;
}

void KNetCreateSnapshotUnit::Finalize() {
  TTaskRegistry& r = Registry();
  std::unique_lock<std::mutex> guard(r.lock);
  for (const auto& task : r.tasks) task->SignStopFlag = true;
  for (const auto& task : r.liveTasks) task->SignStopFlag = true;
  r.threadsDone.wait(guard, [&] { return r.liveThreads == 0; });
  r.tasks.clear();
}
