/*
 * Shows the operator what a batch download would do and lets OK through only when the disks have
 * room. Showing the form starts a one-shot timer, and its handler runs the same routine as a
 * change of the disk box: the automatic choice rebuilds the rows from the service's preview, while
 * a drive root asks only about room and rewrites the drive in the existing rows. The save path
 * column is the shared state: preview, disk check and path dialog write it, and the caller reads
 * it back as rows. The caller must fill GameList before that timer fires, since both routes send
 * those names.
 */
#include "uMultiAddTask.h"

#include <windowsx.h>

#include "AddGameCommon.h"
#include "FileHelpers.h"
#include "FileTimeHelpers.h"
#include "LogDebug.h"
#include "ThreadUtils.h"
#include "base/Format.h"
#include "base/StringList.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "ui/Application.h"
#include "ui/TesselVclStyle.h"

namespace {

constexpr const wchar_t* kAutoDisk = L"自动选择";
// COLORREF keeps red in its lowest byte and green in the next: 32768 is 0x8000, so green 128, and
// 255 is full red.
constexpr COLORREF kGreen = 32768;
constexpr COLORREF kRed = 255;

}  // namespace

TfrmSelectSavePath::TfrmSelectSavePath(HWND owner) {
  Create({.caption = L"修改保存路径", .clientWidth = 380, .clientHeight = 130, .owner = owner});
  // The raw %s is only a placeholder; lvAddTaskDblClick replaces the whole text with the row's
  // name before the dialog is shown.
  lbl1.Create({.parent = Handle(), .bounds = {16, 16, 364, 36}, .text = L"请选择资源 %s 的保存路径："});
  cbbSavePaths.Create({.parent = Handle(), .bounds = {16, 44, 364, 244}});
  AddOkCancel();
  TTesselStyleForm::SetTesselStyle(*this);
}

TfrmMultiAddTask::TfrmMultiAddTask(TKavoNetDataSnapConn& conn, HWND owner) : conn_(conn) {
  Create({.caption = L"资源批量下载", .clientWidth = 760, .clientHeight = 440, .owner = owner});
  const HWND h = Handle();
  lvAddTask.Create({.parent = h, .bounds = {12, 12, 748, 320}, .multiSelect = false});
  const struct {
    const wchar_t* caption;
    int width;
  } columns[] = {{L"名称", 160}, {L"所属类别", 90}, {L"大小", 90}, {L"状态", 150}, {L"保存路径", 150},
                 {L"本地更新日期", 110}};
  for (const auto& c : columns) lvAddTask.AddColumn(c.caption, c.width);
  lvAddTask.onItemDoubleClick = [this](int) { lvAddTaskDblClick(); };

  lblDisk_.Create({.parent = h, .bounds = {12, 334, 80, 354}, .text = L"保存到："});
  cbb_GameDisk.Create({.parent = h, .bounds = {80, 330, 240, 530}, .items = {kAutoDisk}});
  chkcreatesnap.Create({.parent = h, .bounds = {260, 332, 480, 352}, .text = L"修复更新（重建快照文件）"});
  cbbPrio.Create({.parent = h, .bounds = {500, 330, 580, 530},
                  .items = {L"0级", L"1级", L"2级", L"3级", L"4级", L"5级", L"6级"}});
  cbbPrio.SetVisible(false);
  lblResInfo.Create({.parent = h, .bounds = {12, 364, 748, 384}});
  lblCanDown.Create({.parent = h, .bounds = {12, 386, 500, 406}});
  AddOkCancel();
  btnOK = DefaultButton();
  btnCancel = CancelButton();
  btnOK->SetEnabled(false);

  pm1.items = {{kCmdSavePath, L"修改保存路径"}};
  pm1.onPopup = [this](ui::PopupMenu& m) { m.items[0].enabled = lvAddTask.SelectedCount() > 0; };
  pm1.onCommand = [this](int) { lvAddTaskDblClick(); };
  tmrInit.SetInterval(1);
  tmrInit.onTimer = [this] { tmrInitTimer(); };

  // FormCreate
  TTesselStyleForm::SetTesselStyle(*this);
  // Stays off until the first preview is in; cbb_GameDiskChange then enables it only if no
  // resource lacked a save path.
  cbb_GameDisk.SetEnabled(false);
  onShow = [this] { FormShow(); };
}

TfrmMultiAddTask::~TfrmMultiAddTask() = default;

void TfrmMultiAddTask::FormShow() {
  // Selected before onChange is attached, so on the first showing this cannot start a preview by
  // itself; the timer does.
  if (cbb_GameDisk.Count() > 0) cbb_GameDisk.SetItemIndex(0);
  cbb_GameDisk.onChange = [this] { cbb_GameDiskChange(); };
  tmrInit.SetEnabled(true);
}

void TfrmMultiAddTask::tmrInitTimer() {
  // Stopped first, because the preview pumps messages and the 1 ms timer would otherwise fire into
  // it again.
  tmrInit.SetEnabled(false);
  cbb_GameDiskChange();
}

void TfrmMultiAddTask::cbb_GameDiskChange() {
  // Both controls go off before the work starts: the preview keeps pumping messages, and a click
  // on OK or another disk must not get in between.
  btnOK->SetEnabled(false);
  cbb_GameDisk.SetEnabled(false);
  TWaitCursor wait;
  const std::wstring disk = cbb_GameDisk.Text();
  bool canStart = false;
  if (base::SameText(disk, kAutoDisk)) {
    if (!LoadPreview(canStart, allHavePaths_)) {
      ShowHint(Handle(), L"无法获取资源下载信息！\r\n\r\n请减少资源下载数量后，再尝试下载的操作。");
      SetModalResult(ui::mrCancel);
      return;
    }
  } else {
    // CheckDisk leaves allHavePaths_ alone, so the disk box below still follows the last automatic
    // preview.
    canStart = CheckDisk(disk);
  }
  ShowCanStart(canStart);
  btnOK->SetEnabled(canStart);
  cbb_GameDisk.SetEnabled(allHavePaths_);
}

bool TfrmMultiAddTask::LoadPreview(bool& canStart, bool& allHavePaths) {
  // The request is one array with false in front of the names: for A and B it is [false, "A",
  // "B"].
  nlohmann::json names = nlohmann::json::array({false});
  for (const std::wstring& name : GameList) names.push_back(base::WideToUtf8(name));
  // On a worker thread while the dialog keeps pumping; the wrapper's call lock keeps the page's
  // timers from using the connection at the same time.
  TKavoNetDataSnapConn* conn = &conn_;
  // The worker gets the connection pointer and its own copy of the names, never the dialog, which
  // can be closed while this waits.
  auto reply = MakeSyncThread([conn, names] { return conn->BuildTasksDownloadPreviewOptions(&names); });
  if (!Handle()) return false;
  std::optional<TPreview> preview;
  if (reply && *reply) preview = ReadPreview(**reply);
  if (!preview) return false;
  for (const TPreviewError& e : preview->errors)
    Trace2File(L"TfrmMultiAddTask preview element %d: %s", static_cast<int>(e.index), base::Utf8ToWide(e.message));

  lvAddTask.BeginUpdate();
  lvAddTask.Clear();
  std::int64_t total = 0, needed = 0;
  canStart = true;
  allHavePaths = true;
  int n = 0;
  for (const TPreviewItem& item : preview->items) {
    auto data = std::make_shared<RowData>(RowData{item, 0});
    int row;
    if (item.localPaths) {
      const std::int64_t size = item.size.value_or(0);
      total += size;
      // Only classes 0, 4 and 5 give mode 1; a row without save paths keeps the 0 it was created
      // with.
      data->upMode = (item.rclass == 0 || item.rclass == 4 || item.rclass == 5) ? 1 : 0;
      const bool check = item.pathStatus != 0;
      // Only resources with path status 0 need new space. With 10 GB at status 0 and 4 GB at
      // status 1, total is 14 GB and needed is 10 GB; an absent size counts as 0.
      if (!check) needed += size;
      const auto paths = SplitSavePaths(*item.localPaths);
      row = lvAddTask.AddItem(item.name, {item.catalog.value_or(L""), FormatSize(suMB, true, size),
                                          check ? L"需要检查快照" : L"需要下载", paths.empty() ? L"" : paths[0],
                                          item.localVersion ? FileTimeToLocalTimeStr(item.localVersion) : L""});
    } else {
      row = lvAddTask.AddItem(item.name, {item.catalog.value_or(L""),
                                          item.size ? FormatSize(suMB, true, *item.size) : L"",
                                          L"磁盘剩余空间不足，无法确定保存路径", L"", L""});
      // One resource without a path blocks OK and the disk box for the whole batch, and its size
      // is in neither sum.
      canStart = false;
      allHavePaths = false;
    }
    lvAddTask.SetItemData(row, data);
    ++n;
    // Keeps the window alive during long fills: 45 rows pump after rows 13, 20 and 40. The user
    // may close the dialog in a pump, hence the handle check that follows.
    if (n == 13 || n % 20 == 0) ui::Application::Instance().ProcessMessages();
    if (!Handle()) return false;
  }
  lvAddTask.EndUpdate();
  lblResInfo.SetText(base::Format(L"共选择了%d个资源，总计：%s，估计需要空间：%s。", static_cast<int>(GameList.size()),
                                  FormatSize(suAuto, true, total), FormatSize(suAuto, true, needed)));
  return true;
}

bool TfrmMultiAddTask::CheckDisk(const std::wstring& disk) {
  TStringList names;
  for (const std::wstring& name : GameList) names.Add(name);
  const bool room = conn_.CheckRemoveSize(names.DelimitedText(), disk);
  for (int i = 0; i < lvAddTask.ItemCount(); ++i) {
    const std::wstring path = lvAddTask.ItemText(i, colSavePath);
    // The drive is rewritten even when there is no room, so the list shows the chosen disk either
    // way; rows without a path stay empty.
    if (!path.empty()) lvAddTask.SetItemText(i, colSavePath, ReplaceDriveRoot(path, disk));
  }
  return room;
}

void TfrmMultiAddTask::ShowCanStart(bool canStart) {
  const COLORREF color = canStart ? kGreen : kRed;
  lblResInfo.SetFontColor(color);
  lblCanDown.SetFontColor(color);
  lblCanDown.SetText(canStart ? L"点击确定开始处理。" : L"游戏盘空间不足，请先进行清理再下载。");
}

void TfrmMultiAddTask::lvAddTaskDblClick() {
  const int row = lvAddTask.NextSelected(-1);
  if (row < 0) return;
  const RowData* data = lvAddTask.ItemDataAs<RowData>(row);
  if (!data) return;
  TfrmSelectSavePath dialog(Handle());
  dialog.lbl1.SetText(base::Format(L"请选择资源 %s 的保存路径：", lvAddTask.ItemText(row, colName)));
  // The choices are the preview's paths kept with the row, not the text now in the column.
  for (const std::wstring& path : SplitSavePaths(data->item.localPaths.value_or(L""))) dialog.cbbSavePaths.Add(path);
  if (dialog.cbbSavePaths.Count() > 0) dialog.cbbSavePaths.SetItemIndex(0);
  // Status 1 pins the resource to the path shown.
  dialog.cbbSavePaths.SetEnabled(data->item.pathStatus != 1);
  if (dialog.Execute() == ui::mrOk) lvAddTask.SetItemText(row, colSavePath, dialog.cbbSavePaths.Text());
}

std::vector<TfrmMultiAddTask::TaskRow> TfrmMultiAddTask::Rows() const {
  std::vector<TaskRow> rows;
  for (int i = 0; i < lvAddTask.ItemCount(); ++i) {
    const RowData* data = lvAddTask.ItemDataAs<RowData>(i);
    // The path comes from the cell, so later changes of disk or path count; the mode comes from
    // the preview.
    rows.push_back({lvAddTask.ItemText(i, colName), data ? data->upMode : 0, lvAddTask.ItemText(i, colSavePath)});
  }
  return rows;
}

LRESULT TfrmMultiAddTask::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wp) == lvAddTask.Handle()) {
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // A context menu opened from the keyboard reports -1, -1 instead of a position, so the
    // cursor's place is used.
    if (pt.x == -1 && pt.y == -1) GetCursorPos(&pt);
    pm1.Popup(Handle(), pt);
    return 0;
  }
  return Dialog::HandleMessage(msg, wp, lp);
}
