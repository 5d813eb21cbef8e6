#pragma once
// TfrmMain: the console's borderless main window with its own title bar, the ribbon of page
// buttons and the page control whose sheets hold the page libraries' windows. It receives the
// jump commands with which pages ask for another page.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/ImgBtn.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/TabControl.h"
#include "ButtonHint.h"
#include "KeepAlive.h"
#include "UsageReport.h"
#include "untRibbonDM.h"

class TfrmMain : public ui::Form {
 public:
  static constexpr int kDesignWidth = 900;
  static constexpr int kDesignHeight = 650;
  static constexpr COLORREF kBackColor = 9192723;
  static constexpr const wchar_t* kCaption = L"Velora服务控制台";

  // pluginFolder: where the page libraries are looked for (the program's folder).
  explicit TfrmMain(std::wstring pluginFolder);
  ~TfrmMain() override;

  // Asks the main service whether the console may edit; false with the reason otherwise. Runs on
  // a worker thread.
  std::function<bool(std::wstring& reason)> checkEditPermission;
  // Shows the About window modally over the main window.
  std::function<void(HWND owner)> showAbout;
  // Whether the start timer starts the notification server, and whether showing the window starts
  // the keep-alive registration and the usage report (tests of the window leave them off).
  bool startNotifyServer = true;
  bool startBackgroundTimers = true;
  // File names of the libraries that show a modal dialog; none in this console (tests register
  // stand-ins).
  std::vector<std::wstring> modalLibraries;

  void OpenFrame(int index, int param);
  void OpenMonitorHub(int param);
  void OpenKnetViewer(int param);
  void OpenClientMgr(int param);
  void OpenVdSrvViewer(int param);
  void OpenSafeCenter(int param);
  void OpenVdiskSet(int param);
  void OpenSerBasicSet(int param);
  void OpenAbout();

  void BtnMaxClick();
  void BtnCloseClick();
  void BtnStartPageClick(TImageButton& button);
  void TmrStartTimer();
  void TmrRegAliveCallBackTimer();
  void TmrDsspTimer();

  TRibbonDM* RibbonDM() noexcept { return ribbonDM_.get(); }
  ui::TabControl& PgMain() noexcept { return PgMain_; }
  TImageButton& BtnMonitorHub() noexcept { return BtnMonitorHub_; }
  TImageButton& BtnResMgr() noexcept { return BtnResMgr_; }
  const TControlHint& BtnMonitorHubHint() const noexcept { return BtnMonitorHubHint_; }
  bool Maximized() const;
  const std::wstring& CaptionText() const noexcept { return captionText_; }

  // Placement of the window when it leaves the maximised state: centred on a screen larger than
  // the design size, else at the origin.
  static POINT RestoredPosition(int screenWidth, int screenHeight) noexcept;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void BuildControls();
  void Layout();
  void FormShow();
  // Frees the button list and the plug-in module once, whichever of close and destroy is first.
  void FreeButtonsAndPlugins() noexcept;
  LRESULT OnGetTurnToMSG(WPARAM wp, LPARAM lp);
  // "OpenAbout" as a row of the jump table, whose actions all take a page code.
  void OpenAboutFromJump(int);

  struct JumpRow {
    const wchar_t* command;
    void (TfrmMain::*open)(int);
    int code;
  };
  static constexpr int kCodeFromLParam = -1;
  static const JumpRow kJumpTable[];
  void OnWakeConsole();
  void DoResizeTableSheet(int sheetIndex);
  void HighlightButton(TImageButton& button);
  void ResetButton(TImageButton& button);
  void ResetAllButtons();
  bool EditAllowed();
  void OpenByCaption(const wchar_t* caption, int param);
  void OpenModal(const wchar_t* caption, int param);
  void ReadProduectVersion();
  void DragWindow(ui::MouseEvent& e);

  std::wstring pluginFolder_;
  std::wstring captionText_;
  ui::Panel PanelTitle_;
  ui::Label lbl_caption_;
  TImageButton BtnClose_;
  TImageButton BtnMax_;
  TImageButton btnNormal_;
  TImageButton BtnMin_;
  ui::Panel pnlRibbons_;
  TImageButton BtnMonitorHub_;
  TImageButton BtnResMgr_;
  TControlHint BtnMonitorHubHint_;
  ui::Panel RzPanelMain_;
  ui::TabControl PgMain_;
  ui::Timer tmrstart_;
  // The keep-alive registration and the usage report, each driven by its timer.
  ui::Timer tmrRegAliveCallBack_;
  ui::Timer tmrDssp_;
  TKeepAlive keepAlive_;
  TUsageReport usageReport_;
  bool backgroundStarted_ = false;
  bool editCheckRunning_ = false;
  base::UniqueFont font_;

  std::unique_ptr<std::vector<TImageButton*>> ButtonList_;
  std::unique_ptr<TRibbonDM> ribbonDM_;
};
