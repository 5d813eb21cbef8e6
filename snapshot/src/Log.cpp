/*
 * Writes log lines to files named by day of the month through one background thread. Callers
 * format a line, put it on a locked queue and signal an event; the writer takes lines off, writes
 * and frees them, and handles rolling, flushing and the change of day. Once OpenLog has started
 * it, only the writer touches the file until CloseLog has waited for it to end, so the file needs
 * no lock.
 */
#include "Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <new>

#include "Allocator.h"
#include "FileIo.h"
#include "Sync.h"

namespace dth {

// link must stay the first member: PopItem casts the Link pointer back to the item. text runs on
// past the struct into the same block.
struct LogItem {
  Link link;
  uint32_t length;
  char text[1];
};

struct Log {
  uint32_t flags;
  DWORD processId;
  std::wstring folder;
  std::wstring baseName;
  uint32_t maxFileSize;
  // Both the longest sleep of the writer and the interval between flushes and day checks.
  uint32_t checkPeriodMs;
  void(WINAPI* localTime)(SYSTEMTIME*);
  int day;
  FILE* file;
  Link queue;
  EventLock queueLock;
  std::atomic<uint32_t> sequence;
  std::atomic<uint32_t> pending;
  UniqueHandle wake;
  UniqueHandle writer;
  std::atomic<bool> stop;
};

namespace {

void DebugMessage(const wchar_t* format, const std::wstring& path) {
  wchar_t text[4096];
  _snwprintf(text, 4095, format, path.c_str());
  text[4095] = 0;
  OutputDebugStringW(text);
}

bool OpenDayFile(Log* log) {
  const std::wstring path = LogFilePath(log, log->day, false);
  log->file = _wfopen(path.c_str(), L"at");
  if (!log->file) DebugMessage(L"[ERROR] Failed to open log file '%ls'.\n", path);
  return log->file != nullptr;
}

// Keeps one older file per day: _07.log replaces _07_0.log. The file is closed first because an
// open one could not be renamed; if the move fails, logging goes on at the end of the same file.
void Roll(Log* log) {
  fclose(log->file);
  log->file = nullptr;
  const std::wstring path = LogFilePath(log, log->day, false);
  const std::wstring rolled = LogFilePath(log, log->day, true);
  if (!MoveFileExW(path.c_str(), rolled.c_str(), MOVEFILE_REPLACE_EXISTING))
    DebugMessage(L"[ERROR] Failed to replace log file '%ls'.\n", rolled);
  log->file = _wfopen(path.c_str(), L"at");
  if (!log->file) DebugMessage(L"[ERROR] Failed to create log file '%ls'.\n", path);
}

// Runs after a drain, so lines written between midnight and the next check land in the old day's
// file.
void CheckDay(Log* log) {
  SYSTEMTIME now;
  log->localTime(&now);
  if (now.wDay == log->day) return;
  log->day = now.wDay;
  if (log->file) fclose(log->file);
  log->file = nullptr;
  // The new day's files are a month old.
  DeleteFileW(LogFilePath(log, log->day, false).c_str());
  DeleteFileW(LogFilePath(log, log->day, true).c_str());
  const std::wstring path = LogFilePath(log, log->day, false);
  log->file = _wfopen(path.c_str(), L"at");
  if (!log->file) DebugMessage(L"[ERROR] Failed to create log file '%ls'.\n", path);
}

LogItem* PopItem(Log* log) {
  EventLockGuard guard(log->queueLock);
  if (ListEmpty(log->queue)) return nullptr;
  Link* item = log->queue.next;
  ListUnlink(item);
  return reinterpret_cast<LogItem*>(item);
}

DWORD WINAPI WriterMain(void* arg) {
  auto* log = static_cast<Log*>(arg);
  DWORD lastCheck = GetTickCount();
  for (;;) {
    // Signals and timeouts are treated alike; one signal can stand for several lines, so the queue
    // is emptied each time.
    WaitForSingleObject(log->wake.get(), log->checkPeriodMs);
    // Read before draining: every line queued before Close set the flag is then written.
    const bool stopping = log->stop.load();
    while (LogItem* item = PopItem(log)) {
      if (log->flags & kLogStdout) fputs(item->text, stdout);
      // A file that could not be reopened after a roll or a new day is retried before each line.
      if (!log->file) log->file = _wfopen(LogFilePath(log, log->day, false).c_str(), L"at");
      if (log->file) {
        fputs(item->text, log->file);
        const long position = ftell(log->file);
        if (position >= 0 && static_cast<uint32_t>(position) >= log->maxFileSize) Roll(log);
      }
      MemFree(item);
      // Lowered only after the free, so a drained log holds no queued blocks.
      log->pending.fetch_sub(1);
    }
    // Unsigned subtraction survives the tick counter's wrap: 0x100 - 0xFFFFFF00 is 0x200, or 512
    // ms.
    if (GetTickCount() - lastCheck >= log->checkPeriodMs) {
      lastCheck = GetTickCount();
      if (log->file) fflush(log->file);
      CheckDay(log);
    }
    if (stopping) return 0;
  }
}

}  // namespace

std::wstring LogFilePath(Log* log, int day, bool rolled) {
  wchar_t name[64];
  _snwprintf(name, 63, rolled ? L"_%02d_0.log" : L"_%02d.log", day);
  name[63] = 0;
  return log->folder + log->baseName + name;
}

Log* OpenLog(const std::wstring& folder, const LogOptions& options) {
  auto* log = static_cast<Log*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Log)));
  if (!log) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  new (log) Log{};
  log->flags = options.flags;
  log->processId = GetCurrentProcessId();
  log->folder = folder;
  if (!log->folder.empty() && log->folder.back() != L'\\') log->folder += L'\\';
  log->baseName = L"TOOLHELP";
  log->maxFileSize = options.maxFileSize;
  log->checkPeriodMs = options.checkPeriodMs;
  log->localTime = options.localTime;
  ListInit(log->queue);
  // Used only while no writer thread exists, so nothing else can hold the log. The error is set
  // last because the clean-up could change it.
  auto fail = [log](DWORD e) {
    if (log->file) fclose(log->file);
    log->~Log();
    HeapFree(GetProcessHeap(), 0, log);
    SetLastError(e);
    return nullptr;
  };
  if (const DWORD e = CreateFolderTree(log->folder)) return fail(e);
  SYSTEMTIME now;
  log->localTime(&now);
  log->day = now.wDay;
  if (!OpenDayFile(log)) return fail(ERROR_OPEN_FAILED);
  if (!log->queueLock.Create()) return fail(GetLastError());
  log->wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  if (!log->wake) return fail(GetLastError());
  // Started last, since the writer uses the file, lock and event at once.
  log->writer.reset(CreateThread(nullptr, 0, WriterMain, log, 0, nullptr));
  if (!log->writer) return fail(GetLastError());
  return log;
}

void CloseLog(Log* log) {
  if (!log) return;
  // Set the flag before the signal, so the woken writer sees it, drains once more and returns.
  log->stop.store(true);
  SetEvent(log->wake.get());
  WaitForSingleObject(log->writer.get(), INFINITE);
  while (LogItem* item = PopItem(log)) MemFree(item);
  if (log->file) fclose(log->file);
  log->~Log();
  HeapFree(GetProcessHeap(), 0, log);
}

namespace {

void WriteV(Log* log, const wchar_t* format, va_list args) {
  wchar_t message[4095];
  int n = _vsnwprintf(message, 4094, format, args);
  if (n < 0 || n > 4094) n = 4094;
  message[n] = 0;
  if (log->flags & kLogDebuggerOutput) OutputDebugStringW(message);
  if (n == 0 || message[n - 1] != L'\n') {
    // At the full 4094 characters the last one gives way, putting the newline at index 4093 and
    // the terminator at 4094.
    if (n == 4094) --n;
    message[n++] = L'\n';
    message[n] = 0;
  }
  const int ansiLength = WideCharToMultiByte(CP_ACP, 0, message, n, nullptr, 0, nullptr, nullptr);
  if (ansiLength <= 0) return;
  // 56 bytes hold the prefix, at most 37 characters long, and text[1] in the struct leaves room
  // for the terminator.
  auto* item = static_cast<LogItem*>(MemAlloc(static_cast<uint32_t>(ansiLength) + 56 + sizeof(LogItem)));
  if (!item) return;
  SYSTEMTIME now;
  log->localTime(&now);
  // Taken before the queue lock, so lines from two threads may be queued out of numeric order.
  const uint32_t sequence = log->sequence.fetch_add(1) + 1;
  int prefix = _snprintf(item->text, 56, "%u\t%2u:%02u:%02u.%03u [%u] ", sequence, now.wHour, now.wMinute, now.wSecond,
                         now.wMilliseconds, static_cast<unsigned>(log->processId));
  if (prefix < 0) prefix = 0;
  WideCharToMultiByte(CP_ACP, 0, message, n, item->text + prefix, ansiLength, nullptr, nullptr);
  item->text[prefix + ansiLength] = 0;
  item->length = static_cast<uint32_t>(prefix + ansiLength);
  // Raised before the line is queued; otherwise the writer could lower it first and wrap it below
  // zero.
  log->pending.fetch_add(1);
  {
    EventLockGuard guard(log->queueLock);
    ListPushBack(log->queue, &item->link);
  }
  SetEvent(log->wake.get());
}

// Publishing the pointer does not keep the log alive: clear it and let running Trace calls end
// before CloseLog.
std::atomic<Log*> gLog{nullptr};

}  // namespace

void LogWrite(Log* log, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteV(log, format, args);
  va_end(args);
}

void LogDrain(Log* log) {
  while (log->pending.load() != 0) Sleep(1);
}

Log* GlobalLog() { return gLog.load(); }
void SetGlobalLog(Log* log) { gLog.store(log); }

// Does nothing while no log is published, unlike LogWrite, which needs a valid log.
void Trace(const wchar_t* format, ...) {
  Log* log = gLog.load();
  if (!log) return;
  va_list args;
  va_start(args, format);
  WriteV(log, format, args);
  va_end(args);
}

}  // namespace dth
