#pragma once
// The platform's web-browser control (IWebBrowser2) in an OLE container of our own, as the About
// window's information page: silent, no context menu, no 3-D border, no scroll bars, its error
// page suppressed (a failed navigation is reported through onNavigateError instead).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "untabout.h"

class TWebBrowserHost : public TInfoBrowser {
 public:
  // The control filling parent, or null when it cannot be created or activated (Wine without its
  // browser engine, for one); the first such failure of the process is logged.
  static std::unique_ptr<TWebBrowserHost> TryCreate(HWND parent, const TComCreator& create = {});
  ~TWebBrowserHost() override;

  void Navigate(const std::wstring& url) override;

  class Site;

 private:
  TWebBrowserHost() = default;
  void Create(HWND parent, const TComCreator& create);

  bool oleInitialized_ = false;
  Site* site_ = nullptr;  // one reference held
};
