/*
 * Runs the download action from a list selection to started tasks. CloudResDownload checks the
 * preconditions, then branches on the number of names: several first go through a preview that
 * drops refused ones, and what remains goes to the single dialog for one name or the batch dialog
 * for more. A dialog becomes a JSON task array only after its OK; that array goes to
 * StartTasksDownload, and the caller's refresh follows. A cancelled dialog, an unusable preview or
 * a stopped service ends the action before anything is started.
 */
#include "CloudDownload.h"

#include <algorithm>

#include "AddGameCommon.h"
#include "CommaText.h"
#include "DownloadPreview.h"
#include "LogDebug.h"
#include "ThreadUtils.h"
#include "base/Format.h"
#include "base/Utf.h"
#include "ui/Application.h"
#include "uAddTask.h"
#include "uMultiAddTask.h"

namespace {

using nlohmann::json;

// The flag takes element 0 and the names follow as UTF-8, so true with the names a and b gives
// [true, "a", "b"].
json NameArray(bool single, const std::vector<std::wstring>& names) {
  json array = json::array({single});
  for (const std::wstring& name : names) array.push_back(base::WideToUtf8(name));
  return array;
}

// Texts of the preview answers that take a resource out of a multi-row download: one by one,
// then the grouped text once.
struct RefusalTexts {
  const wchar_t* single;
  const wchar_t* grouped;
};

// Null means the row stays in the download, which covers prOk and codes not listed here.
// CheckSelection handles prServiceStopped before calling, because that answer ends the whole
// action and not just one row.
const RefusalTexts* TextsOf(std::int32_t hr) {
  static const RefusalTexts notFound{L"资源[%s]未找到，请检查数据库。", L"资源[%s]等未找到，请检查数据库。这些资源都无法下载。"};
  static const RefusalTexts notCloud{L"资源[%s]不是云端提供的资源，不能进行下载。",
                                     L"资源[%s]等不是云端提供的资源，不能进行下载。"};
  static const RefusalTexts queued{L"资源[%s]正在下载列表中。", L"资源[%s]等正在下载列表中，这些资源都不再重复添加。"};
  switch (hr) {
    case prNotFound: return &notFound;
    case prNotCloud: return &notCloud;
    case prAlreadyQueued: return &queued;
    default: return nullptr;
  }
}

// With eight refused rows, the first five get a box each, the sixth shows the grouped text with
// its own name, and the last two are dropped silently.
constexpr int kSingleMessages = 5;

// The multi-row check; the names still selected afterwards, nullopt when the action stops.
std::optional<std::vector<std::wstring>> CheckSelection(const TCloudDownloadArgs& args) {
  TKavoNetDataSnapConn* conn = args.conn;
  const json names = NameArray(true, args.names);
  // On a worker thread while the window keeps pumping; the wrapper's call lock keeps the page's
  // refresh timers off the connection meanwhile.
  auto reply = MakeSyncThread([conn, names] { return conn->BuildTasksDownloadPreviewOptions(&names); });
  std::optional<TPreview> preview;
  if (reply && *reply) preview = ReadPreview(**reply);
  // An empty array counts as no answer. If all elements were unreadable, they are only logged and
  // the selection passes on unchanged.
  if (!preview || (preview->items.empty() && preview->errors.empty())) return std::nullopt;
  for (const TPreviewError& e : preview->errors)
    Trace2File(L"actCloudResDownloadExecute Exception: %s.", base::Utf8ToWide(e.message));

  std::vector<std::wstring> remaining = args.names;
  int shown = 0;
  for (const TPreviewItem& item : preview->items) {
    if (item.hr == prServiceStopped) {
      ShowHint(args.owner, L"资源更新功能未启动！");
      return std::nullopt;
    }
    const RefusalTexts* texts = TextsOf(item.hr);
    if (!texts) continue;
    if (args.deselect) args.deselect(item.name);
    // Matching is by name, so duplicates of a refused name leave the list together.
    remaining.erase(std::remove(remaining.begin(), remaining.end(), item.name), remaining.end());
    ++shown;
    if (shown <= kSingleMessages)
      ShowHint(args.owner, base::Format(texts->single, item.name));
    else if (shown == kSingleMessages + 1)
      ShowHint(args.owner, base::Format(texts->grouped, item.name));
  }
  return remaining;
}

void SingleAddTask(const TCloudDownloadArgs& args, const std::wstring& name) {
  const json names = NameArray(true, {name});
  const auto reply = args.conn->BuildTasksDownloadPreviewOptions(&names);
  const auto preview = reply ? ReadPreview(*reply) : std::nullopt;
  if (!preview || preview->items.empty()) return;
  const TPreviewItem& item = preview->items.front();
  switch (item.hr) {
    case prOk: break;
    case prNotFound: ShowHint(args.owner, L"该资源名称未找到，请检查数据库。"); return;
    case prServiceStopped: ShowHint(args.owner, L"资源更新服务已停止！"); return;
    case prNotCloud: ShowHint(args.owner, L"资源不是云端提供的资源，不能进行下载。"); return;
    case prAlreadyQueued: ShowHint(args.owner, L"该资源正在下载列表中。"); return;
    default: return;
  }
  // The answer was prOk but carried no text under "localpaths", so there is no folder to offer in
  // the dialog.
  if (!item.localPaths) {
    ShowHint(args.owner, L"无法生成资源保存路径：磁盘空间不足。");
    return;
  }
  TfrmAddTask dialog(args.owner);
  dialog.TaskClass = item.rclass;
  dialog.SetTask(args.title, item.name, item.priority, *item.localPaths);
  if (dialog.Execute() != ui::mrOk) return;
  json tasks = SingleTaskArray(dialog);
  args.conn->StartTasksDownload(&tasks);
  if (args.refresh) args.refresh();
}

void MultiAddTask(const TCloudDownloadArgs& args, const std::vector<std::wstring>& names) {
  std::vector<std::wstring> roots;
  // Items without a drive letter yield 0 and are passed over; an item such as "e" becomes "E:\".
  for (const std::wstring& item : commatext::Split(args.conn->GetGameDiskList()))
    if (const wchar_t letter = DiskLetter(item)) roots.push_back(std::wstring(1, letter) + L":\\");
  if (roots.empty()) return;
  TfrmMultiAddTask dialog(*args.conn, args.owner);
  for (const std::wstring& root : roots) dialog.AddGameDisk(root);
  dialog.GameList = names;
  if (dialog.Execute() != ui::mrOk) return;
  TWaitCursor wait;
  json tasks = MultiTaskArray(dialog);
  TKavoNetDataSnapConn* conn = args.conn;
  MakeSyncThread([conn, tasks] { return conn->StartTasksDownload(&tasks); });
  if (args.refresh) args.refresh();
}

}  // namespace

json SingleTaskArray(const TfrmAddTask& dialog) {
  return json::array({{{"Name", base::WideToUtf8(dialog.edtResName.Text())},
                       {"localpri", dialog.seprio.Value()},
                       {"localpaths", base::WideToUtf8(dialog.SavePath())},
                       {"ForceRebuildsnap", dialog.chkForceRebuildSnap.Checked()},
                       {"Forcesync", dialog.chkForceSync.Checked()}}});
}

json MultiTaskArray(const TfrmMultiAddTask& dialog) {
  json tasks = json::array();
  int n = 0;
  for (const TfrmMultiAddTask::TaskRow& row : dialog.Rows()) {
    json task = {{"Name", base::WideToUtf8(row.name)}};
    // A negative priority leaves the key out of the task altogether.
    if (dialog.Priority() >= 0) task["localpri"] = dialog.Priority();
    task["upmode"] = row.upMode;
    task["localpaths"] = base::WideToUtf8(row.savePath);
    task["ForceRebuildsnap"] = dialog.RebuildSnapshot();
    tasks.push_back(std::move(task));
    // After rows 20, 40, 60 and so on, waiting window messages are handled, so a long batch does
    // not freeze the window.
    if (++n % 20 == 0) ui::Application::Instance().ProcessMessages();
  }
  return tasks;
}

void CloudResDownload(const TCloudDownloadArgs& args) {
  try {
    if (args.names.empty() || !args.conn) return;
    if (!args.serviceStarted) {
      ShowHint(args.owner, L"资源更新服务未启动！\r\n请检查游戏盘是否设置或者是否手动停止了更新服务。");
      return;
    }
    std::vector<std::wstring> names = args.names;
    // A single name skips this check because SingleAddTask asks for its own preview. When the
    // check leaves just one of several names, that name is previewed again there, which supplies
    // its paths and priority.
    if (names.size() > 1) {
      auto remaining = CheckSelection(args);
      if (!remaining) return;
      names = std::move(*remaining);
    }
    if (names.size() == 1)
      SingleAddTask(args, names.front());
    else if (names.size() > 1)
      MultiAddTask(args, names);
  } catch (const std::exception& e) {
    Trace2File(L"actCloudResDownloadExecute", e);
  }
}
