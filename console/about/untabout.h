#pragma once
// The console's About window: product title, version and support texts of the cafe, the maker's
// information page, and two hidden mount actions on the virtual-disk server.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "AboutInfo.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

// What the window needs of its embedded browser: the platform's web-browser control, or, where
// that cannot be created, a blank area that reports every navigation as failed, so the window's
// retries end and the area stays blank.
class TInfoBrowser {
 public:
  virtual ~TInfoBrowser() = default;
  virtual void Navigate(const std::wstring& url) = 0;
  // Raised (on the window thread) when a navigation failed; the browser shows no error page.
  std::function<void()> onNavigateError;
};

// A label that takes mouse clicks (a plain static passes them to its parent), optionally with
// the hand cursor of a link.
class TActionLabel : public ui::Label {
 public:
  void Create(const CreateArgs& args, bool handCursor);
  // Width to fit the text in the label's font.
  void FitWidth();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool hand_ = false;
};

// Creates a COM object as CoCreateInstance does (the browser control's creation call).
using TComCreator = std::function<HRESULT(REFCLSID clsid, DWORD context, REFIID iid, void** object)>;

class TAboutBox : public ui::Form {
 public:
  // How the browser control is created; empty for CoCreateInstance.
  TComCreator createBrowserControl;
  // owner: the window the box is centred on and owned by. browser: null for the platform's
  // control in the window's page area (blank where it cannot be created).
  void Create(HWND owner, std::unique_ptr<TInfoBrowser> browser, const std::wstring& netbarInfo,
              const TAboutSettings& settings);

  // The page attempt of the timer (also called by tests instead of waiting a second).
  void tmr1Timer();
  void NavigateError();

  ui::Label Version;
  TActionLabel Label1;
  ui::Label LbTit;
  ui::Label ProductName;
  ui::Label Comments;
  TActionLabel Copyright_Mount;
  TActionLabel Copyright;
  TActionLabel Copyright_UnMount;
  ui::Button btnOK;
  ui::Timer tmr1;

  std::vector<std::wstring> fuStr;
  int cul = -1;
  std::wstring ServiceId;
  std::wstring UserID;
  std::wstring HelpUrl;

 private:
  void Copyright_MountDblClick();
  void Copyright_UnMountClick();

  ui::Panel header_;
  ui::Panel titlePanel_;
  ui::Panel browserArea_;
  ui::Panel footer_;
  std::unique_ptr<TInfoBrowser> browser_;
  TAboutSettings settings_;
  base::UniqueFont font_;
  base::UniqueFont boldFont_;
};

// The jump command "OpenAbout": shows the About window modally over owner (the main window) and
// returns when it is closed. Reads the cafe information from the main service first.
void ShowAboutWindow(HWND owner);
