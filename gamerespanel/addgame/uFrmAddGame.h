#pragma once
// TFrmAddGame: adds a game that already lies in a folder on one of the server's game disks (its
// folder, executable, category and icon) and builds the folder's resource snapshot before it
// closes. In edit mode it shows one or several installed games for the modify action.
#include <memory>
#include <string>
#include <vector>

#include "DiskToolHelperBinding.h"
#include "KNetCreateSnapshot.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/Icon.h"
#include "ui/Label.h"
#include "ui/Menu.h"

// Posted by the snapshot thread: wParam 1 when the result is not 0, lParam the result code.
constexpr UINT WM_SNAPSHOT_FINISHED = 1025;

// The text shown for several games in edit mode.
constexpr const wchar_t* kMultipleValues = L"<多个值>";

// An icon drawn stretched over the whole control.
class TIconImage : public ui::Control {
 public:
  void Create(HWND parent, const RECT& bounds);
  void SetIcon(ui::UniqueIcon icon);
  HICON Icon() const noexcept { return icon_.get(); }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  ui::UniqueIcon icon_;
};

class TFrmAddGame : public ui::Dialog {
 public:
  // conn gives the game disks (GetGameDiskList).
  explicit TFrmAddGame(TKavoNetDataSnapConn& conn, HWND owner = nullptr);
  ~TFrmAddGame() override;

  // Shows the dialog modally (the edit-mode fields are applied first).
  int Execute();
  // Starts the snapshot thread for the folder; true.
  bool CreateSnapShot(const std::wstring& resName, const std::wstring& resRootDir);
  // A snapshot was started and has not reported its end yet.
  bool SnapshotRunning() const noexcept { return running_; }

  bool IsEditMode = false;
  std::wstring ResRootDir, ResName, ResExeFile, ResCategory, ResIconFile;
  std::vector<std::wstring> GameList;
  std::vector<wchar_t> GameDisk;  // drive letters of the game disks, upper case
  bool HaveResIcon = false;
  TStopFlag PStopFlag;
  bool isCreateSnapShot = false;

  ui::Edit edtResDir;
  ui::Edit edGamename;
  ui::Edit edGameexe;
  ui::ComboBox CBGameclasses;
  TIconImage Image1;
  ui::ProgressBar ProgressBar1;
  ui::Label lbl_err;
  ui::Button* BtnResDir = nullptr;
  ui::Button* btn_exepath = nullptr;
  ui::Button* btn_Selectico = nullptr;
  ui::Button* btn_Application = nullptr;
  ui::Button* btn_cancel = nullptr;
  ui::Timer Timer1;

  void BtnResDirClick();
  void btn_exepathClick();
  void btn_SelecticoClick();
  void btn_ApplicationClick();
  void btn_cancelClick();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void FormShow();
  void SelectCategory(const std::wstring& category);
  void RefreshGameDisk();
  void Timer1Timer();
  void OnSnapshotFinished(bool failed, std::uint32_t code);
  void ShowError(const std::wstring& text);
  bool LoadPreview(const std::wstring& iconFile);
  // Takes the icon of an executable or icon library, shows it and saves it as the name's .ico.
  void TakeIconOf(const std::wstring& file);
  // Message with its focus rule: the edit gets the focus when it is enabled.
  bool Refuse(const std::wstring& text, UINT flags, ui::Edit* focus);

  TKavoNetDataSnapConn& conn_;
  std::unique_ptr<TToolHelpEngine> engine_;
  // Where the snapshot thread posts its end; emptied when the dialog goes, so a thread that
  // outlives it never posts to a window handle that may belong to another window by then.
  std::shared_ptr<std::atomic<HWND>> finishTarget_;
  bool running_ = false;
  bool closeRequested_ = false;
  ui::Label labels_[5];
};

// The folder that icons taken from executables are saved in ("ResIcon\" below the temporary
// folder), and the file for a game name: the name made safe, so it stays in that folder.
std::wstring ResIconFolder();
std::wstring ResIconFileFor(const std::wstring& gameName);
