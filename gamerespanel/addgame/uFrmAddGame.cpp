/*
 * Collects a game's folder, name, program, category and icon, checks them and has a snapshot of
 * the folder built before it closes with OK. Choosing a folder fills in the name and icon, and
 * choosing a program may supply an icon. The confirm click copies the controls into the Res
 * fields, validates them and starts the build. The build reports its end through a posted window
 * message, so the final step runs on the dialog's own thread. A shared stop flag and a shared
 * window handle link the two sides and stay valid if the dialog goes first.
 */
#include "uFrmAddGame.h"

#include <exception>

#include "AddGameCommon.h"
#include "CommaText.h"
#include "CreateOldSnapshot.h"
#include "DownloadPreview.h"
#include "ErrorTexts.h"
#include "FileHelpers.h"
#include "LogDebug.h"
#include "SelectPath.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/TesselVclStyle.h"

namespace {

constexpr int kIconSize = 48;

std::wstring MetadataFile(const std::wstring& folder, const wchar_t* name) {
  return base::IncludeTrailingBackslash(folder) + L"$ResMetadata$\\" + name;
}

bool IsIcoFile(const std::wstring& path) { return base::SameText(base::ExtractFileExt(path), L".ico"); }

}  // namespace

std::wstring ResIconFolder() { return GetTempFolder() + L"ResIcon\\"; }

// Different names can share a file: "a/b" and "a*b" both become a_b.ico, and the later icon
// replaces the earlier. An empty name gives _.ico.
std::wstring ResIconFileFor(const std::wstring& gameName) { return ResIconFolder() + SafeFileName(gameName) + L".ico"; }

// --- TIconImage ---

void TIconImage::Create(HWND parent, const RECT& bounds) { CreateCustom(parent, WS_CHILD | WS_VISIBLE, 0, bounds); }

// The control takes ownership of the icon; an empty one clears the picture.
void TIconImage::SetIcon(ui::UniqueIcon icon) {
  icon_ = std::move(icon);
  Invalidate(true);
}

LRESULT TIconImage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Reports the background as erased, because WM_PAINT fills the whole area itself; erasing first
  // would flicker.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PaintWindow([this](HDC dc, const RECT&) {
      RECT rc;
      GetClientRect(Handle(), &rc);
      // Needed before drawing: nothing else clears the old picture, and an icon can have
      // transparent parts.
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      if (icon_) ui::DrawIconStretched(dc, icon_.get(), rc);
    });
    return 0;
  }
  return Control::HandleMessage(msg, wp, lp);
}

// --- TFrmAddGame ---

TFrmAddGame::TFrmAddGame(TKavoNetDataSnapConn& conn, HWND owner) : conn_(conn) {
  Create({.caption = L"资源添加", .clientWidth = 452, .clientHeight = 230, .owner = owner});
  const HWND h = Handle();
  const wchar_t* captions[] = {L"资源目录：", L"资源名称：", L"执行文件：", L"资源分类：", L"图标预览"};
  // Rows are 32 pixels apart, so label 2 starts at 20 + 64 = 84, beside the edit at 80. The fifth
  // caption belongs under the icon and is placed separately.
  for (int i = 0; i < 4; ++i)
    labels_[i].Create({.parent = h, .bounds = {16, 20 + 32 * i, 86, 38 + 32 * i}, .text = captions[i]});
  labels_[4].Create({.parent = h, .bounds = {372, 86, 440, 104}, .text = captions[4], .align = SS_CENTER});
  edtResDir.Create({.parent = h, .bounds = {86, 16, 322, 40}, .maxLength = 260});
  BtnResDir = &AddButton({L"...", {326, 16, 354, 40}});
  edGamename.Create({.parent = h, .bounds = {86, 48, 230, 72}, .maxLength = 10});
  edGameexe.Create({.parent = h, .bounds = {86, 80, 322, 104}});
  btn_exepath = &AddButton({L"...", {326, 80, 354, 104}});
  CBGameclasses.Create({.parent = h, .bounds = {86, 112, 230, 312}});
  Image1.Create(h, {382, 16, 430, 64});
  btn_Selectico = &AddButton({L"修改图标", {368, 110, 444, 135}});
  ProgressBar1.Create({.parent = h, .bounds = {16, 150, 436, 166}, .max = 100});
  ProgressBar1.SetVisible(false);
  lbl_err.Create({.parent = h, .bounds = {16, 170, 436, 188}});
  lbl_err.SetFontColor(RGB(255, 0, 0));
  lbl_err.SetVisible(false);
  btn_Application = &AddButton({L"确定", {280, 194, 355, 219}, 0, true, false});
  btn_cancel = &AddButton({L"取消", {362, 194, 437, 219}, 0, false, true});

  BtnResDir->onClick = [this] { BtnResDirClick(); };
  btn_exepath->onClick = [this] { btn_exepathClick(); };
  btn_Selectico->onClick = [this] { btn_SelecticoClick(); };
  btn_Application->onClick = [this] { btn_ApplicationClick(); };
  btn_cancel->onClick = [this] { btn_cancelClick(); };
  Timer1.SetInterval(200);
  Timer1.onTimer = [this] { Timer1Timer(); };
  // The close box and Alt+F4 never end the dialog under a running snapshot: they stop it, and the
  // dialog closes once the snapshot thread has reported its end.
  onCloseQuery = [this](ui::CloseEvent& e) {
    if (!running_) return;
    e.canClose = false;
    closeRequested_ = true;
    *PStopFlag = true;
  };

  TTesselStyleForm::SetTesselStyle(*this);
  // A failed engine start is only logged, and the dialog still opens.
  engine_ = std::make_unique<TToolHelpEngine>();
  if (!engine_->Started()) Trace2File(L"TFrmAddGame: the snapshot engine did not start (%d)", static_cast<int>(engine_->Result()));
  RefreshGameDisk();
  // The flag is shared, so a build that outlives the dialog can still read it.
  PStopFlag = std::make_shared<std::atomic<bool>>(false);
}

TFrmAddGame::~TFrmAddGame() {
  // A build still running ends early; it keeps its own stop flag and engine reference.
  if (running_ && PStopFlag) *PStopFlag = true;
  // The completion callback checks this shared handle before posting, so a build that ends after
  // this point sends nothing to the destroyed window.
  if (finishTarget_) *finishTarget_ = nullptr;
  Timer1.SetEnabled(false);
}

// Rebuilds the list from the server's answer. DiskLetter returns upper case, so "f" is stored as
// F, and it returns 0 for an item without a letter, which is left out.
void TFrmAddGame::RefreshGameDisk() {
  GameDisk.clear();
  for (const std::wstring& item : commatext::Split(conn_.GetGameDiskList()))
    if (const wchar_t letter = DiskLetter(item)) GameDisk.push_back(letter);
}

int TFrmAddGame::Execute() {
  // Copies the caller's fields into the controls, so IsEditMode, GameList and the Res values must
  // be set before Execute.
  FormShow();
  return Dialog::Execute();
}

// A category missing from the list is added and selected, so an edited game keeps its own. An
// empty one leaves the selection alone.
void TFrmAddGame::SelectCategory(const std::wstring& category) {
  for (int i = 0; i < CBGameclasses.Count(); ++i) {
    if (base::SameText(CBGameclasses.Item(i), category)) {
      CBGameclasses.SetItemIndex(i);
      return;
    }
  }
  if (!category.empty()) CBGameclasses.SetItemIndex(CBGameclasses.Add(category));
}

void TFrmAddGame::FormShow() {
  // A new game starts with the controls as the constructor left them.
  if (!IsEditMode) return;
  if (GameList.size() > 1) {
    // With several games the placeholder stands for differing values. The edits are disabled, and
    // the confirm click then looks only at the category.
    for (ui::Edit* edit : {&edtResDir, &edGameexe, &edGamename}) {
      edit->SetText(kMultipleValues);
      edit->SetEnabled(false);
    }
    BtnResDir->SetEnabled(false);
    btn_exepath->SetEnabled(false);
  } else {
    edtResDir.SetText(ResRootDir);
    edGameexe.SetText(ResExeFile);
    edGamename.SetText(ResName);
    edGamename.SetEnabled(false);
    if (!ResIconFile.empty() && base::FileExists(ResIconFile)) LoadPreview(ResIconFile);
  }
  SelectCategory(ResCategory);
}

// If loading throws, SetIcon is never reached and the former picture stays. The result tells
// btn_SelecticoClick whether the file may be used as the game's icon.
bool TFrmAddGame::LoadPreview(const std::wstring& iconFile) {
  try {
    Image1.SetIcon(ui::LoadIconFile(iconFile, kIconSize));
    return true;
  } catch (const std::exception& e) {
    Trace2File(L"TFrmAddGame: icon " + iconFile, e);
    return false;
  }
}

void TFrmAddGame::BtnResDirClick() {
  // The picker works on a copy, so a cancelled or refused choice leaves the edit unchanged.
  std::wstring folder = edtResDir.Text();
  if (!SelectPath(Handle(), L"请选择资源存放目录：", folder)) return;
  // Read again for each choice, so game disks that changed while the dialog was open are taken
  // into account.
  RefreshGameDisk();
  // Only the first character is examined: E:\g gives E, which must be in GameDisk. A path without
  // a drive letter gives 0 and is refused.
  const wchar_t drive = DiskLetter(folder.substr(0, 1));
  if (!drive || std::find(GameDisk.begin(), GameDisk.end(), drive) == GameDisk.end()) {
    ShowHint(Handle(), L"资源目录不在游戏盘中，请先将需要导入的资源存放至游戏盘中！", kNoIcon);
    return;
  }
  edtResDir.SetText(folder);
  // The backslash must go first, since the file name part of "E:\g\" would be empty.
  edGamename.SetText(base::ExtractFileName(base::ExcludeTrailingBackslash(folder)));

  // The folder's own icon is the game's icon; the default icon is only shown.
  HaveResIcon = false;
  // The previous folder's icon is dropped before the search; otherwise it would stay with the new
  // folder if that has none.
  ResIconFile.clear();
  Image1.SetIcon({});
  const std::wstring dir = base::IncludeTrailingBackslash(folder);
  // The order sets the preference: Game48.ico wins over Game.ico, and the return skips the default
  // icon.
  for (const wchar_t* name : {L"Game48.ico", L"Game.ico"}) {
    if (base::FileExists(dir + name)) {
      HaveResIcon = true;
      ResIconFile = dir + name;
      LoadPreview(ResIconFile);
      return;
    }
  }
  // Without its final backslash the program folder can be stepped up one level: D:\App\Bin becomes
  // D:\App, and the icon is sought in D:\App\Manager\Res.
  const std::wstring programDir = base::ExcludeTrailingBackslash(base::ExtractFilePath(base::ModuleFileName(nullptr)));
  const std::wstring defaultIcon = base::ExtractFileDir(programDir) + L"\\Manager\\Res\\默认图标.ico";
  // HaveResIcon stays false here, so a program chosen later can still supply the icon.
  if (base::FileExists(defaultIcon)) LoadPreview(defaultIcon);
}

// Extracts the first icon of a file and stores it under the current game name. A file without an
// icon changes nothing.
void TFrmAddGame::TakeIconOf(const std::wstring& file) {
  ui::UniqueIcon icon = ui::ExtractFileIcon(file, 0, kIconSize);
  if (!icon) return;
  const std::wstring target = ResIconFileFor(edGamename.Text());
  try {
    base::ForceDirectories(ResIconFolder());
    ui::SaveIconFile(icon.get(), target);
    // Set only after saving has succeeded, so a failed save keeps the earlier file name.
    ResIconFile = target;
  } catch (const std::exception& e) {
    Trace2File(L"TFrmAddGame: saving " + target, e);
  }
  // Comes last because the move gives the icon away and saving still needs it. The preview changes
  // even when the save failed.
  Image1.SetIcon(std::move(icon));
}

void TFrmAddGame::btn_exepathClick() {
  const std::wstring folder = edtResDir.Text();
  // The program is stored relative to the resource folder, so the folder must be known first.
  if (folder.empty()) {
    ShowHint(Handle(), L"请先选择资源的存放目录！", kNoIcon);
    return;
  }
  const auto file = ui::OpenFileDialog({.owner = Handle(), .title = L"选择执行文件",
                                        .filter = L"可执行程序(*.bat;*.exe)|*.bat;*.exe|所有文件(*.*)|*.*",
                                        .initialDir = folder});
  if (!file) return;
  // For folder E:\Games\LOL, the file E:\Games\LOL\Game\lol.exe becomes Game\lol.exe. A file
  // outside the folder gives no value and is refused.
  const auto relative = RelativeToFolder(folder, *file, [](std::wstring_view a, std::wstring_view b) {
    return base::SameText(a, b);
  });
  if (!relative) {
    ShowHint(Handle(), L"请在资源目录中选择执行文件！");
    return;
  }
  edGameexe.SetText(*relative);
  // An icon found in the game folder takes precedence over the program's own.
  if (!HaveResIcon) TakeIconOf(*file);
}

void TFrmAddGame::btn_SelecticoClick() {
  const auto file = ui::OpenFileDialog({.owner = Handle(), .title = L"选择游戏图标",
                                        .filter = L"所有文件(*.*)|*.*|图标(*.ico)|*.ico|图标库(*.exe)|*.exe",
                                        .initialDir = edtResDir.Text()});
  if (!file) return;
  // An .ico file is used where it lies, and only if it can be loaded. Any other file has its icon
  // extracted into the temporary icon folder.
  if (IsIcoFile(*file)) {
    if (LoadPreview(*file)) ResIconFile = *file;
  } else {
    TakeIconOf(*file);
  }
}

bool TFrmAddGame::Refuse(const std::wstring& text, UINT flags, ui::Edit* focus) {
  ShowHint(Handle(), text, flags);
  // A disabled edit cannot take the focus, as with the name of an edited game.
  if (focus && focus->Enabled()) focus->SetFocus();
  return false;
}

void TFrmAddGame::btn_ApplicationClick() {
  // The fields are copied before the checks, so they hold the entered values even after a refusal.
  ResName = edGamename.Text();
  ResCategory = CBGameclasses.Text();
  ResExeFile = edGameexe.Text();
  ResRootDir = edtResDir.Text();

  // Several games: only the category can change, so there is no folder to check or snapshot.
  if (IsEditMode && GameList.size() > 1) {
    if (ResCategory.empty()) {
      Refuse(L"请选择资源所属的分类！", MB_ICONQUESTION, nullptr);
      return;
    }
    SetModalResult(ui::mrOk);
    return;
  }

  // The first empty value in table order decides the message and the focus. The references see the
  // values just copied above.
  const struct {
    const std::wstring& value;
    const wchar_t* text;
    ui::Edit* focus;
  } required[] = {{ResName, L"请输入正确的资源名称！", &edGamename},
                  {ResExeFile, L"请选择资源的可执行文件！", &edGameexe},
                  {ResRootDir, L"请输入资源目录！", &edtResDir},
                  {ResCategory, L"请选择资源所属的分类！", nullptr}};
  for (const auto& r : required)
    if (r.value.empty()) {
      Refuse(r.text, MB_ICONQUESTION, r.focus);
      return;
    }
  // The folder is checked before the program, so a missing folder is reported as such and not as a
  // missing file.
  if (!base::DirectoryExists(ResRootDir)) {
    Refuse(L"资源目录不存在！", kNoIcon, &edtResDir);
    return;
  }
  if (!base::FileExists(base::IncludeTrailingBackslash(ResRootDir) + ResExeFile)) {
    Refuse(L"执行文件不存在！", kNoIcon, &edGameexe);
    return;
  }
  // A resource may not bear the name of a listed category; the name is compared with the entries
  // in the box, including one added by SelectCategory.
  for (int i = 0; i < CBGameclasses.Count(); ++i)
    if (base::SameText(CBGameclasses.Item(i), ResName)) {
      Refuse(L"资源名称与其中一个资源分类名称相同，请修改资源名称！", kNoIcon, &edGamename);
      return;
    }
  if (ShowHint(Handle(), L"资源同步需要用到快照，现在开始新建快照，可能需要一点时间，是否继续？",
               MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Disabled before the build starts, so a second click cannot start another one beside it.
  btn_Application->SetEnabled(false);
  lbl_err.SetVisible(false);
  ProgressBar1.SetPosition(0);
  ProgressBar1.SetVisible(true);
  Timer1.SetEnabled(true);
  CreateSnapShot(ResName, ResRootDir);
}

bool TFrmAddGame::CreateSnapShot(const std::wstring& resName, const std::wstring& resRootDir) {
  // Compare mode needs all three metadata files of an earlier snapshot; if one is missing it is
  // off.
  const bool compareMode = base::FileExists(MetadataFile(resRootDir, L"ResBaseInfo.dat")) &&
                           base::FileExists(MetadataFile(resRootDir, L"ResSnapshot.dat")) &&
                           base::FileExists(MetadataFile(resRootDir, L"RssFileInfo.dat"));
  if (!finishTarget_) finishTarget_ = std::make_shared<std::atomic<HWND>>(Handle());
  isCreateSnapShot = true;
  // Must be true before the end is handled, because HandleMessage ignores the finish message while
  // it is false.
  running_ = true;
  // The callback captures the shared handle, not the dialog, and touches no controls. It posts
  // instead of sending, so it does not wait for the window. Result 5 arrives as wp 1 and lp 5,
  // success as 0 and 0.
  TCreateLocalSnapshot::Create(resName, compareMode, PStopFlag, false, resRootDir,
                               [target = finishTarget_](std::uint32_t result, const std::wstring&, const std::wstring&,
                                                        bool, bool, bool) {
                                 if (const HWND self = *target)
                                   PostMessageW(self, WM_SNAPSHOT_FINISHED, result != 0 ? 1 : 0,
                                                static_cast<LPARAM>(result));
                               });
  return true;
}

void TFrmAddGame::Timer1Timer() {
  if (!isCreateSnapShot) return;
  // Without a reported progress the bar keeps its position. The limit of 100 is applied to the
  // 64-bit value before the cast, so a large number cannot wrap into a wrong position.
  if (const auto progress = SnapshotTasks::FirstProgress())
    ProgressBar1.SetPosition(static_cast<int>(std::min<std::uint64_t>(*progress, 100)));
}

void TFrmAddGame::ShowError(const std::wstring& text) {
  lbl_err.SetText(text);
  lbl_err.SetVisible(true);
}

// Runs on the dialog's thread. A successful build still needs the old-format snapshot file, and
// only when that also succeeds does the dialog close with OK. An error code or exception from this
// step is shown like a failed build.
void TFrmAddGame::OnSnapshotFinished(bool failed, std::uint32_t code) {
  Timer1.SetEnabled(false);
  // Cleared first, so Cancel and the close box work normally again whatever follows.
  running_ = false;
  bool done = false;
  if (failed) {
    ShowError(L"新建快照失败:" + KavoNetErrorText(code));
  } else {
    try {
      const std::uint32_t result = MakeOldSnapshotFileFromNewResEx(ResRootDir, 0);
      if (result != 0) {
        ShowError(L"新建快照失败:" + KavoNetErrorText(result));
      } else {
        done = true;
      }
    } catch (const std::exception& e) {
      Trace2File(L"TFrmAddGame MakeOldSnapshotFileFromNewResEx", e);
      ShowError(L"新建快照失败:" + base::ExceptionMessage(e));
    }
  }
  // Clears the task list after success and failure alike.
  SnapshotTasks::Clear();
  if (done) {
    ProgressBar1.SetPosition(100);
    // Lets the full bar be painted before the dialog closes.
    ui::Application::Instance().ProcessMessages();
    SetModalResult(ui::mrOk);
  } else if (closeRequested_) {
    SetModalResult(ui::mrCancel);
  }
}

// While a snapshot runs Cancel stops it and the dialog stays open for its end; afterwards (also
// after a failed snapshot) Cancel closes the dialog.
void TFrmAddGame::btn_cancelClick() {
  // Unlike the close box, this does not set closeRequested_, so the stopped build's error stays on
  // screen until the next Cancel.
  if (running_) {
    *PStopFlag = true;
    return;
  }
  SetModalResult(ui::mrCancel);
}

LRESULT TFrmAddGame::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SNAPSHOT_FINISHED) {
    // The check drops a finish message that arrives when no build is running, such as a repeated
    // one. The cast restores the 32-bit code that was widened for posting.
    if (running_) OnSnapshotFinished(wp != 0, static_cast<std::uint32_t>(lp));
    return 0;
  }
  return Dialog::HandleMessage(msg, wp, lp);
}
