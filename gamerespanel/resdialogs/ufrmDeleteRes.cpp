/*
 * Deletes the selected game resources one by one from a modal dialog and keeps those that failed
 * in its list. ShowDeleteRes fills the list, the OK button fixes the options and starts a timer,
 * and each tick handles one row through DeleteOne. FIndex marks the next row, while FCancel and
 * FPause let the close query stop or hold the run between rows. The tick that finds no further row
 * calls RunEnded, which reports the result and closes the dialog only if the list is empty.
 */
#include "ufrmDeleteRes.h"

#include <exception>
#include <memory>

#include "FileHelpers.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "ResDialogLogic.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "ThreadUtils.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"

using namespace resdialogs;

namespace {
constexpr const wchar_t* kPrompt = L"提示";
enum TColumn { colName, colCategory, colSize, colServerPath };
}  // namespace

TFrmDeleteRes::TFrmDeleteRes(TKavoNetDataSnapConn& knet, HWND owner) : knet_(knet) {
  Create({.caption = L"删除资源", .clientWidth = 600, .clientHeight = 360, .sizeable = true, .owner = owner});
  SetConstraints({.minWidth = 500, .minHeight = 300});
  TTesselStyleForm::SetTesselStyle(*this);
  Lvlst.Create({.parent = Handle(), .bounds = {10, 10, 590, 250}});
  Lvlst.AddColumn(L"名称", 170);
  Lvlst.AddColumn(L"所属类别", 90);
  Lvlst.AddColumn(L"大小", 90, LVCFMT_RIGHT);
  Lvlst.AddColumn(L"服务器路径", 220);
  TTesselListView::SetTesselStyle(Lvlst);
  pnlOption.Create({.parent = Handle(), .bounds = {10, 258, 590, 284}});
  // Deleting the server folder is preselected; deleting the client folder has to be chosen.
  chkDelDir.Create({.parent = pnlOption.Handle(), .bounds = {0, 4, 150, 22}, .text = L"删除服务器目录", .checked = true});
  chkDelClientGameDir.Create({.parent = pnlOption.Handle(), .bounds = {160, 4, 310, 22}, .text = L"删除客户机目录"});
  pbProgress.Create(Handle(), {10, 290, 590, 306});
  lblHint.Create({.parent = Handle(), .bounds = {10, 330, 420, 348}});
  btnDel = &AddButton({.text = L"确定", .bounds = {434, 326, 509, 351}, .isDefault = true});
  btnDel->onClick = [this] { btnDelClick(); };
  btnClose = &AddButton({.text = L"取消", .bounds = {515, 326, 590, 351}, .isCancel = true});
  btnClose->onClick = [this] { Close(); };
  tmrAsyncDelete.SetInterval(100);
  tmrAsyncDelete.onTimer = [this] { tmrAsyncDeleteTimer(); };
  onCloseQuery = [this](ui::CloseEvent& e) { FormCloseQuery(e); };
}

// Returns false for an empty selection, which makes ShowDeleteRes skip the dialog.
bool TFrmDeleteRes::GetListByMainForm(const std::vector<TDeleteResRow>& selected) {
  for (const TDeleteResRow& row : selected) {
    ++totalSelect;
    const int item = Lvlst.AddItem(row.name, {row.category, FormatSize(suMB, true, row.size), row.serverPath});
    Lvlst.SetChecked(item, true);
  }
  return !selected.empty();
}

// Goes one level above the program's folder: for C:\App\Bin\x.exe the result is
// C:\App\Manager\Config\GameList.ini.
std::wstring TFrmDeleteRes::GameListFile() {
  const std::wstring hostFolder = base::ExtractFileDir(base::ModuleFileName(nullptr));
  return base::ExtractFilePath(hostFolder) + L"Manager\\Config\\GameList.ini";
}

void TFrmDeleteRes::btnDelClick() {
  if (!knet_.CheckConnection()) {
    TesselMessageBox(Handle(), L"无法连接到KAVONET服务器！", L"错误", MB_ICONERROR);
    return;
  }
  // Read once here, and the panel is disabled below, so that all rows of a run use the same
  // options.
  FDelOptions = DeleteOptions(chkDelDir.Checked(), chkDelClientGameDir.Checked());
  btnDel->SetEnabled(false);
  pnlOption.SetEnabled(false);
  FDeleting = true;
  FCancel = false;
  FPause = false;
  // One step per row. The range is fixed before rows start to disappear from the list.
  pbProgress.SetRange(Lvlst.ItemCount());
  pbProgress.SetPosition(0);
  pbProgress.SetVisible(true);
  FIndex = 0;
  tmrAsyncDelete.SetEnabled(true);
}

// One game through the download service; a false answer still counts when the console can see
// that the game and, if asked for, its server folder are gone.
bool TFrmDeleteRes::DeleteOne(const std::wstring& name, const std::wstring& serverPath) {
  TLocalDeleteCheck check;
  check.serverDirBit = (FDelOptions & kDeleteServerDirBit) != 0;
  // Has to be recorded before the service call, since afterwards nobody could tell a deleted
  // folder from one that was never there.
  check.dirExistedBefore = !serverPath.empty() && base::DirectoryExists(serverPath);
  // Local copies let the lambda capture plain values instead of reading the form's fields from the
  // thread.
  TKavoNetDataSnapConn* knet = &knet_;
  const std::int32_t options = FDelOptions;
  // An empty result from the thread counts as a false answer and leads to the local check.
  const bool answered = MakeSyncThread([knet, options, name] {
                          const bool deleted = knet->DoDelAgame(options, name, 0);
                          Sleep(10);
                          return deleted;
                        }).value_or(false);
  if (answered) return true;
  const std::wstring gameList = GameListFile();
  check.gameListExists = base::FileExists(gameList);
  // Without the list file, a missing section would say nothing about the game, so it is looked up
  // only if the file exists.
  if (check.gameListExists) check.hasSection = TMemIniFile(gameList).SectionExists(name);
  check.dirExistsNow = check.dirExistedBefore && base::DirectoryExists(serverPath);
  return DeletedLocally(check);
}

void TFrmDeleteRes::tmrAsyncDeleteTimer() {
  try {
    // Off while a row is in work, so that no second tick can start on the same row; the paths that
    // go on switch it back on.
    tmrAsyncDelete.SetEnabled(false);
    if (FCancel || FPause) {
      // While paused, the timer keeps polling without touching a row; after a cancel it stays off.
      if (!FCancel) tmrAsyncDelete.SetEnabled(true);
      return;
    }
    if (FIndex < Lvlst.ItemCount()) {
      const std::wstring name = Lvlst.ItemText(FIndex, colName);
      lblHint.SetText(L"正在删除：" + name);
      // A deleted row makes the next one move up to FIndex, so the index advances only on failure.
      // With A, B, C where B fails, FIndex goes 0, 0, 1, 1 and B is left at 0.
      if (DeleteOne(name, Lvlst.ItemText(FIndex, colServerPath)))
        Lvlst.DeleteItem(FIndex);
      else
        ++FIndex;
      pbProgress.SetPosition(pbProgress.Position() + 1);
      // Checked again because the user may have cancelled while the row was being deleted.
      if (!FCancel) tmrAsyncDelete.SetEnabled(true);
      return;
    }
    RunEnded();
  } catch (const std::exception& e) {
    Trace2File(L"TFrmDeleteRes.tmrAsyncDeleteTimer", e);
  }
}

void TFrmDeleteRes::RunEnded() {
  btnDel->SetEnabled(true);
  pnlOption.SetEnabled(true);
  FDeleting = false;
  FCancel = true;
  lblHint.SetText(L"");
  pbProgress.SetVisible(false);
  // Successful rows are gone by now, so what remains is the number of failures.
  const int left = Lvlst.ItemCount();
  TesselMessageBox(Handle(), DeleteFinalText(left).c_str(), kPrompt, MB_ICONINFORMATION);
  // With failures the dialog stays open, and OK starts a new run over the remaining rows.
  if (left == 0) SetModalResult(ui::mrOk);
}

void TFrmDeleteRes::FormCloseQuery(ui::CloseEvent& e) {
  if (!FDeleting) return;
  // Set before the question, because the timer can still fire while the message box is open, and
  // no new row may start until the user answers.
  FPause = true;
  const int answer = TesselMessageBox(Handle(), L"正在删除资源，是否退出？", kPrompt, MB_OKCANCEL | MB_ICONQUESTION);
  if (answer == IDOK) {
    // The tick in flight, if any, ends its row and starts no other; the dialog closes after it.
    FCancel = true;
    FDeleting = false;
  } else {
    e.canClose = false;
  }
  FPause = false;
}

int ShowDeleteRes(TKavoNetDataSnapConn& knet, const std::vector<TDeleteResRow>& selected, HWND owner) {
  auto dialog = std::make_unique<TFrmDeleteRes>(knet, owner);
  if (!dialog->GetListByMainForm(selected)) return ui::mrCancel;
  return dialog->Execute();
}
