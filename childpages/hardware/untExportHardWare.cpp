/*
 * Lets the user tick configuration groups, type a cafe name and save the result as an HTML page.
 * The constructor fills the list with one ticked line per group. The export button collects the
 * ticked groups, looks up each machine's record in the model, builds the page and asks for a
 * folder. The bytes are then written under a name made from the cafe's name, and the dialog
 * closes.
 */
#include "untExportHardWare.h"

#include <windows.h>
#include <shellapi.h>

#include "LogDebug.h"
#include "base/DateTime.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "base/Text.h"
#include "ui/FileDialog.h"
#include "ui/TesselMessageBox.h"

namespace {

// The longest cafe name the edit field takes, in characters.
constexpr int kCafeNameMax = 32;

// Writes the bytes to a new file or over an old one; false on any failure.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // A failure to create or write the file becomes a logged false, so the caller can show a message
  // and no exception leaves the button's handler.
  try {
    TFileStream file(path, fmCreate);
    // A short write counts as a failure too.
    return file.Write(bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
  } catch (const std::exception& e) {
    Trace2File(L"Export hardware", e);
    return false;
  }
}

}  // namespace

// The model is kept by reference and the groups point to its records, so the model must outlive
// the dialog.
TFrmExport::TFrmExport(const HardwareModel& model, std::vector<THwType> groups)
    : model_(model), groups_(std::move(groups)) {
  Create({.caption = L"导出硬件配置", .clientWidth = 448, .clientHeight = 308});
  lvGroups.Create({.parent = Handle(), .bounds = {8, 8, 440, 236}, .checkBoxes = true, .multiSelect = false});
  lvGroups.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  lvGroups.AddColumn(L"配置", 60);
  lvGroups.AddColumn(L"CPU", 130);
  lvGroups.AddColumn(L"主板", 110);
  lvGroups.AddColumn(L"显卡", 110);
  // Lines are added in group order, so a line's index is also the index into groups_; Export
  // relies on this when it reads the ticks.
  for (size_t i = 0; i < groups_.size(); ++i) {
    const THardWaredata* r = groups_[i].sample;
    // A group without a sample record still gets its line, with empty cells.
    const int item = lvGroups.AddItem(std::to_wstring(i), {r ? r->Cpu : L"", r ? r->Mbd : L"", r ? r->Gpu : L""});
    lvGroups.SetChecked(item, true);
  }
  lblName_.Create({.parent = Handle(), .bounds = {8, 250, 80, 270}, .text = L"网吧名称："});
  edtNetbarName.Create({.parent = Handle(), .bounds = {80, 246, 280, 270}, .maxLength = kCafeNameMax});
  btnExport = &AddButton({.text = L"导出", .bounds = {280, 276, 355, 301}, .isDefault = true});
  // The button has no modal result of its own: Export decides whether the dialog closes.
  btnExport->onClick = [this] { Export(); };
  AddButton({.text = L"取消", .bounds = {363, 276, 438, 301}, .modalResult = ui::mrCancel, .isCancel = true});
}

void TFrmExport::Export() {
  const std::wstring cafe = edtNetbarName.Text();
  std::vector<TExportGroup> chosen;
  for (size_t i = 0; i < groups_.size(); ++i) {
    if (!lvGroups.Checked(static_cast<int>(i))) continue;
    TExportGroup group;
    // A group carries display names only, so the record behind each name is fetched from the model
    // again.
    for (const std::wstring& name : groups_[i].names) group.machines.emplace_back(name, model_.FindByName(name));
    chosen.push_back(std::move(group));
  }
  const std::vector<std::wstring> lines =
      BuildHardwareExport(cafe, DateTimeToStr(Now()), chosen);

  const std::wstring fileName = HardwareExportFileName(cafe);
  const std::optional<std::wstring> picked =
      ui::SaveFileDialog({.owner = Handle(), .filter = L"*.html|*.html", .fileName = fileName});
  // Cancelling the file dialog leaves this dialog open with its ticks and name intact.
  if (!picked) return;
  // Only the chosen folder counts; the file's name is always the cafe's.
  std::wstring folder = base::ExtractFileDir(*picked);
  // Without a folder in the picked path the page goes beside the running program.
  if (folder.empty()) folder = base::ExtractFileDir(base::ModuleFileName(nullptr));
  // Creates a folder that does not exist yet; if that does not work, the write below fails and is
  // reported.
  base::ForceDirectories(folder);
  const std::wstring target = base::IncludeTrailingBackslash(folder) + fileName;
  if (WriteWholeFile(target, EncodeHardwareExport(lines))) {
    if (TesselMessageBox((L"文件已保存到\r\n" + target + L"\r\n是否打开？").c_str(), L"提示", MB_YESNO) == IDYES)
      ShellExecuteW(Handle(), L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else {
    TesselMessageBox(L"文件保存失败", L"错误", MB_ICONERROR);
  }
  // Reached after a successful and after a failed save alike.
  SetModalResult(ui::mrOk);
}
