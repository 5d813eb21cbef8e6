#pragma once
// Tab pages over SysTabControl32: each page is a panel laid over the tab's display area; only the
// active page is visible. With tabs hidden the pages take the whole area (the console's page
// control never shows tabs).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"
#include "Panel.h"

namespace ui {

class TabControl : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    bool showTabs = true;
  };
  void Create(const CreateArgs& args);

  Panel& AddPage(std::wstring_view caption);
  int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
  Panel& Page(int index) { return *pages_.at(static_cast<size_t>(index)); }
  void SetActivePage(int index);
  int ActivePage() const noexcept { return active_; }
  // The area the pages take, in this control's client coordinates.
  RECT PageArea() const;

  std::function<void(int index)> onChange;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void LayoutPages();
  std::vector<std::unique_ptr<Panel>> pages_;
  int active_ = -1;
  bool showTabs_ = true;
};

}  // namespace ui
