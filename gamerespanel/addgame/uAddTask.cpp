/*
 * Lays out the download confirmation, fills it from the caller's task and enables OK by the length
 * of the save path. The constructor builds the controls and leaves name, path and sync box
 * disabled, so SetTask supplies the values and has to run before Execute. Execute judges the path
 * once and then enters the modal loop. Mouse moves over the form look up a hint in a table of
 * check-box members and show it in the line below.
 */
#include "uAddTask.h"

#include "DownloadPreview.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "ui/TesselVclStyle.h"

namespace {

// A pointer to member names the box without an object, so one constant table serves every dialog;
// OnMouseOver binds it to its own instance.
struct OptionHint {
  ui::CheckBox TfrmAddTask::*box;
  const wchar_t* hint;
};

const OptionHint kHints[] = {
    {&TfrmAddTask::chkForceSync, L"强制在从服务器上添加这个游戏。"},
    {&TfrmAddTask::chkKeepOutFile, L"勾选此项可能会导致下载完成后花费更多的时间重新扫描目录。"},
    {&TfrmAddTask::chkAllBkUp, L"当资源有更新时,工作站可在后台更新此资源。"},
    {&TfrmAddTask::chkCreateDskShotcut, L"更新完成后在工作站上为此资源建立桌面快捷方式。"},
    {&TfrmAddTask::chkForceInst, L"当工作站上未安装此资源时，强制安装(受分组限制)。"},
    {&TfrmAddTask::chkInstToSSD, L"此资源将保存在某个服务器的高速硬盘上，供工作站在虚拟盘中快速加载。"},
};

}  // namespace

bool ReadForSyncNodeServer() {
  const std::wstring file =
      base::ExtractFilePath(base::ModuleFileName(nullptr)) + L"..\\Manager\\Config\\KavoNetConfig.ini";
  if (!base::FileExists(file)) return true;
  TIniFile ini(file);
  return ini.ReadBool(L"KAVONETSET", L"ForSyncNodeServer", true);
}

TfrmAddTask::TfrmAddTask(HWND owner) {
  Create({.caption = L"添加下载资源", .clientWidth = 420, .clientHeight = 190, .owner = owner});
  const HWND h = Handle();
  lblName_.Create({.parent = h, .bounds = {16, 20, 90, 40}, .text = L"资源名称："});
  edtResName.Create({.parent = h, .bounds = {90, 16, 404, 40}});
  lblPath_.Create({.parent = h, .bounds = {16, 56, 90, 76}, .text = L"保存路径："});
  // The height of a combo box includes its dropped list, which is why the bounds reach below the
  // 190-pixel client area.
  cbbSavePaths.Create({.parent = h, .bounds = {90, 52, 404, 252}});
  cbbSavePaths.onChange = [this] { edtSavePathChange(); };
  chkForceSync.Create({.parent = h, .bounds = {90, 86, 300, 106}, .text = L"同步到从服务器"});
  lbl3.Create({.parent = h, .bounds = {16, 116, 404, 136}});

  // The options the service no longer takes: hidden and disabled inside their hidden group (the
  // priority's arrows are a window of their own), read back by the caller.
  grpOptions.Create({.parent = h, .bounds = {16, 140, 404, 150}, .text = L"选项"});
  const HWND group = grpOptions.Handle();
  seprio.Create({.parent = group, .bounds = {0, 0, 60, 22}, .minValue = 0, .maxValue = 6, .value = 0});
  const struct {
    ui::CheckBox* box;
    const wchar_t* text;
  } hidden[] = {{&chkKeepOutFile, L"保留目录中多余文件"}, {&chkCreateDskShotcut, L"建立桌面快捷方式"},
                {&chkAllBkUp, L"允许工作站后台更新"}, {&chkForceInst, L"强制安装到客户端"},
                {&chkInstToSSD, L"保存在高速磁盘(SSD)上"}, {&chkForceRebuildSnap, L"修复更新（重建快照文件）"}};
  for (const auto& b : hidden) b.box->Create({.parent = group, .bounds = {0, 0, 10, 10}, .text = b.text});
  for (ui::Control* c : std::initializer_list<ui::Control*>{&grpOptions, &seprio, &chkKeepOutFile, &chkCreateDskShotcut,
                                                           &chkAllBkUp, &chkForceInst, &chkInstToSSD,
                                                           &chkForceRebuildSnap}) {
    c->SetVisible(false);
    c->SetEnabled(false);
  }

  // The two button pointers can be fetched only after this call has made the buttons.
  AddOkCancel();
  btnOK = DefaultButton();
  btnCancel = CancelButton();
  btnOK->SetEnabled(false);
  onMouseMove = [this](ui::MouseEvent& e) { OnMouseOver(e); };
  // Runs last because it sets the state of controls that must already exist.
  FormCreate();
}

void TfrmAddTask::FormCreate() {
  TTesselStyleForm::SetTesselStyle(*this);
  edtResName.SetEnabled(false);
  cbbSavePaths.SetEnabled(false);
  chkForceSync.SetEnabled(false);
  chkForceSync.SetChecked(ReadForSyncNodeServer());
}

// An empty title keeps the present caption. The path list is cleared first, so a second call
// replaces the old paths, and with no paths nothing is selected.
void TfrmAddTask::SetTask(const std::wstring& title, const std::wstring& name, int priority,
                          const std::wstring& savePaths) {
  if (!title.empty()) SetText(title);
  edtResName.SetText(name);
  seprio.SetValue(priority);
  cbbSavePaths.Clear();
  for (const std::wstring& path : SplitSavePaths(savePaths)) cbbSavePaths.Add(path);
  if (cbbSavePaths.Count() > 0) cbbSavePaths.SetItemIndex(0);
}

int TfrmAddTask::Execute() {
  // Windows sends no change notice when code selects a combo item, so the choice made by SetTask
  // is judged here.
  edtSavePathChange();
  return Dialog::Execute();
}

// At least five characters are needed: the bare root "E:\" has three and keeps OK disabled, while
// "E:\ab" has five and enables it.
void TfrmAddTask::edtSavePathChange() { btnOK->SetEnabled(cbbSavePaths.Text().size() > 4); }

// The option boxes are disabled, so the form sees the mouse over them: it shows the hint of the
// box under the pointer and empties the line elsewhere.
void TfrmAddTask::OnMouseOver(ui::MouseEvent& e) {
  const POINT pt{e.x, e.y};
  std::wstring hint;
  for (const OptionHint& h : kHints) {
    const ui::CheckBox& box = this->*h.box;
    const RECT rc = box.Bounds();
    // Boxes hidden by the constructor fail the visibility test, so their bounds cannot bring up a
    // hint.
    if (box.Visible() && PtInRect(&rc, pt)) hint = h.hint;
  }
  // The text is set only when it differs, which spares a repaint on every mouse move.
  if (lbl3.Text() != hint) lbl3.SetText(hint);
}
