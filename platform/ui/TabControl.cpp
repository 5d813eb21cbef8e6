/*
 * Ties a native tab control to one panel per tab, where a tab's index is also its page's index.
 * Pages are switched through SetActivePage, whether by code, by AddPage for the first page or by
 * OnNotify when the user picks a tab; only OnNotify also calls onChange.
 */
#include "TabControl.h"

#include <windows.h>
#include <commctrl.h>

namespace ui {

void TabControl::Create(const CreateArgs& args) {
  showTabs_ = args.showTabs;
  CreateNative(WC_TABCONTROLW, args.parent, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, args.bounds);
}

Panel& TabControl::AddPage(std::wstring_view caption) {
  std::wstring text(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  const int index = PageCount();
  SendMessageW(Handle(), TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item));
  auto page = std::make_unique<Panel>();
  page->Create({Handle(), PageArea(), RGB(255, 255, 255), false, false});
  pages_.push_back(std::move(page));
  // Must follow push_back: SetActivePage rejects an index not below PageCount, so index 0 would be
  // refused while the list is empty.
  if (active_ < 0) SetActivePage(index);
  return *pages_.back();
}

RECT TabControl::PageArea() const {
  RECT rc{};
  GetClientRect(Handle(), &rc);
  if (showTabs_) SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

void TabControl::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  active_ = index;
  SendMessageW(Handle(), TCM_SETCURSEL, index, 0);
  for (int i = 0; i < PageCount(); ++i) pages_[static_cast<size_t>(i)]->SetVisible(i == index);
  BringWindowToTop(pages_[static_cast<size_t>(index)]->Handle());
}

void TabControl::LayoutPages() {
  const RECT rc = PageArea();
  // Hidden pages are resized too, so a page shown later already fits.
  for (auto& page : pages_) page->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

bool TabControl::OnNotify(NMHDR* hdr, LRESULT& result) {
  if (hdr->code != TCN_SELCHANGE) return false;
  // TCN_SELCHANGE arrives after the selection has changed, so TCM_GETCURSEL gives the new tab.
  SetActivePage(static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0)));
  if (onChange) onChange(active_);
  return true;
}

LRESULT TabControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) {
    const LRESULT r = Control::HandleMessage(msg, wp, lp);
    LayoutPages();
    return r;
  }
  return Control::HandleMessage(msg, wp, lp);
}

}  // namespace ui
