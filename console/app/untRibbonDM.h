#pragma once
// TRibbonDM: decides which page and modal libraries exist (from the program's folder, at
// creation) and unloads them all when it is freed. A library's position in the page list is its
// page index.
#include <memory>
#include <string>
#include <vector>

#include "RibbonPlugins.h"
#include "plugins.h"

class TRibbonDM {
 public:
  // folder: where the libraries are looked for, with or without trailing backslash.
  // modalLibraries: file names of the modal libraries; none is registered in this console.
  explicit TRibbonDM(const std::wstring& folder, const std::vector<std::wstring>& modalLibraries = {});
  ~TRibbonDM();
  TRibbonDM(const TRibbonDM&) = delete;
  TRibbonDM& operator=(const TRibbonDM&) = delete;

  std::vector<std::unique_ptr<TPlugin>>& Plugins() noexcept { return plugins_; }
  int Count() const noexcept { return static_cast<int>(plugins_.size()); }
  TPlugin* Plugin(int index) noexcept;
  // The first page plug-in whose caption equals the text without regard to case, or -1.
  int FindByCaption(const std::wstring& caption);
  // The first loaded modal plug-in whose caption equals the text without regard to case.
  TRibbonPlugin* FindModalByCaption(const std::wstring& caption);
  int ModalCount() const noexcept { return static_cast<int>(modalPlugins_.size()); }

  // The page libraries in page order.
  static constexpr const wchar_t* kPageLibraries[] = {L"MonitorHub.dll", L"GameResPanel.dll"};

 private:
  std::vector<std::unique_ptr<TPlugin>> plugins_;
  // Libraries that show a modal dialog instead of a page.
  std::vector<std::unique_ptr<TRibbonPlugin>> modalPlugins_;
};
