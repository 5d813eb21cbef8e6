/*
 * Maps a row and a column caption to the text shown in that cell, and a row to its image index.
 * Each cell function tests the caption against the col names in turn and ends in empty text, so a
 * column that a list does not know stays blank. Sizes, times and flags go through the small
 * helpers at the top, which keeps their format the same in all lists. Nothing is stored between
 * calls.
 */
#include "WorkSpaceTexts.h"

#include <cstdio>

#include "FileHelpers.h"
#include "FileTimeHelpers.h"
#include "Publicfun.h"
#include "base/Text.h"

namespace {

// The view on the left makes this a comparison of characters, not of pointers.
bool Is(std::wstring_view caption, const wchar_t* name) { return caption == name; }

std::wstring Mb(std::int64_t size) { return FormatSize(suMB, true, size); }

std::wstring YesNo(bool value) { return value ? L"是" : L"否"; }

std::wstring TimeText(std::int64_t fileTime) { return FileTimeToLocalTimeStr(static_cast<uint64_t>(fileTime)); }

// Zero means the time was never set, so the cell stays blank instead of showing the formatted
// FILETIME zero.
std::wstring TimeTextOrEmpty(std::int64_t fileTime) { return fileTime == 0 ? std::wstring() : TimeText(fileTime); }

}  // namespace

std::wstring RemainingTimeText(std::int64_t seconds) {
  // Two digits of hours hold at most 99:59:59; everything from 100 hours on is shown as full.
  if (seconds >= 360000) return L"99:99:99";
  // Negative input arises when a task's Done exceeds its Size; it shows as 00:00:00.
  if (seconds < 0) seconds = 0;
  wchar_t buf[16];
  const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
            s = static_cast<int>(seconds % 60);
  // With seconds between 0 and 359999 each part has two digits, so the text is 8 characters and
  // fits the buffer. Example: 3725 gives 01:02:05.
  std::swprintf(buf, 16, L"%.2d:%.2d:%.2d", h, m, s);
  return buf;
}

std::wstring CloudCellText(const TCloudResData& row, std::wstring_view caption) {
  if (Is(caption, col::Name)) return row.ResName;
  if (Is(caption, col::Category)) return row.CatalogName;
  if (Is(caption, col::Ranking)) return std::to_wstring(row.Ranking);
  if (Is(caption, col::Vitality)) return std::to_wstring(row.Vitality);
  if (Is(caption, col::Size)) return Mb(row.ResSize);
  if (Is(caption, col::CloudUpdateTime)) return TimeText(row.UpdateTime);
  if (Is(caption, col::Downloaded)) return YesNo(row.Downloaded);
  if (Is(caption, col::From)) return row.ResFrom;
  return {};
}

std::wstring DownloadCellText(const TDownloadTask& task, std::wstring_view caption, bool readFailing) {
  if (Is(caption, col::Name)) return task.Name;
  if (Is(caption, col::Size)) return Mb(task.Size);
  if (Is(caption, col::Done)) return task.Done == 0 ? std::wstring() : Mb(task.Done);
  if (Is(caption, col::Speed))
    return task.Speed == 0 || readFailing ? std::wstring() : FormatSize(suKB, true, task.Speed) + L"/S";
  // The speed test also guards the division. Example: size 1000, done 400, speed 7 gives 600 / 7 =
  // 85 whole seconds, shown as 00:01:25.
  if (Is(caption, col::Remaining))
    return task.Speed <= 0 || readFailing ? std::wstring() : RemainingTimeText((task.Size - task.Done) / task.Speed);
  if (Is(caption, col::Progress))
    return task.Size > 0 && task.Done > 0 ? std::to_wstring(task.Size) : std::wstring();
  if (Is(caption, col::Status)) return task.StatusText;
  if (Is(caption, col::ServerPath)) return base::ExcludeTrailingBackslash(task.Path);
  return {};
}

std::wstring EditorCellText(const TGameRec& game, std::wstring_view caption) {
  const auto* local = static_cast<const TLocalGameData*>(game.Context);
  if (Is(caption, col::Name)) return game.Name;
  if (Is(caption, col::Category)) return game.Category();
  if (Is(caption, col::Level)) return GameLevelName(game.Level);
  if (Is(caption, col::Visual)) return YesNo(game.Visual);
  if (Is(caption, col::From)) return game.ResFrom();
  if (Is(caption, col::ClickRate)) return std::to_wstring(game.ClickRate);
  if (Is(caption, col::RunMode)) return game.RunPatternsShow();
  if (Is(caption, col::GeekGroup)) return game.GeekGroup();
  if (Is(caption, col::LastRunTime)) return game.LastRunTimeStr();
  // Columns above read the game itself and work without local data; those below dereference local,
  // so a new column based on it belongs after this line.
  if (!local) return {};
  if (Is(caption, col::Vitality)) return std::to_wstring(local->Vitality);
  if (Is(caption, col::Size)) return Mb(local->Size);
  if (Is(caption, col::CloudUpdateTime)) return TimeText(local->CloudUpdateTime);
  if (Is(caption, col::LocalUpdateTime)) return TimeTextOrEmpty(local->UpdateTime);
  if (Is(caption, col::ServerPath)) return local->LocalPath;
  return {};
}

std::wstring SlaveCellText(const TSrvGameData& row, std::wstring_view caption) {
  if (Is(caption, col::Name)) return row.Name;
  if (Is(caption, col::Category)) return row.CatalogName;
  if (Is(caption, col::Vitality)) return std::to_wstring(row.Vitality);
  if (Is(caption, col::ClickRate)) return row.ClickRate;
  if (Is(caption, col::Size)) return Mb(row.Size);
  if (Is(caption, col::LocalUpdateTime)) return TimeTextOrEmpty(row.UpdateTime);
  if (Is(caption, col::ServerPath)) return row.Path;
  if (Is(caption, col::From)) return row.From;
  return {};
}

// Only state 0 gives way to the task image: a row in state 2 that is also a download task keeps
// image 2.
int CloudRowImage(const TCloudResData& row, bool isDownloadTask) {
  return row.ResState == 0 && isDownloadTask ? 4 : row.ResState;
}

int EditorRowImage(const TGameRec& game) {
  const auto* local = static_cast<const TLocalGameData*>(game.Context);
  // A game without local data gets 0, the same image as a resource that is not downloaded.
  return local ? local->ResState : 0;
}
