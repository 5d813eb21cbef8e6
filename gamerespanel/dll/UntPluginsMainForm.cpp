/*
 * Builds the outer window in one pass: CreateForHost makes the form, moves it under the host's
 * page if there is one, creates the panels and fills them from a registry of factories keyed by
 * class name. Layout then divides the client area, and each panel's resize handler stretches its
 * sub-form to match. The registry is read only during that pass, so a class must be registered
 * before it.
 */
#include "UntPluginsMainForm.h"

#include <map>

#include "ui/Canvas.h"
#include "ui/ThemeStyle.h"

namespace {

constexpr int kDesignWidth = 900;
constexpr int kDesignHeight = 550;
constexpr int kSideBarWidth = 150;
constexpr int kStatusBarHeight = 20;
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

// Built on first use, so a unit may register from its own start-up code whatever the
// initialization order.
std::map<std::wstring, TSubFormClass, std::less<>>& Classes() {
  static std::map<std::wstring, TSubFormClass, std::less<>> classes;
  return classes;
}

}  // namespace

// Registering a name again replaces its earlier factory.
void RegisterSubFormClass(std::wstring_view className, TSubFormClass create) {
  Classes()[std::wstring(className)] = std::move(create);
}

void UnregisterSubFormClass(std::wstring_view className) {
  if (auto it = Classes().find(className); it != Classes().end()) Classes().erase(it);
}

// Sub-forms go in reverse order of creation, while the panels that parent their windows still
// exist.
TFrmOutMainForm::~TFrmOutMainForm() {
  for (Slot slot : {kStatusBar, kWorkSpace, kSideBar}) subForms_[slot].reset();
}

void TFrmOutMainForm::CreateForHost(HWND owner) {
  const bool parented = owner && owner != reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));
  Create({.caption = L"", .clientWidth = kDesignWidth, .clientHeight = kDesignHeight, .popup = true,
          .centered = false});
  SetColor(kWhite);
  if (parented) {
    // A child of the host's page from here on, as a form created parented would be.
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    // SetParent leaves these styles alone, so WS_POPUP must give way to WS_CHILD before it is
    // called.
    SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD | WS_CLIPCHILDREN);
    SetParent(Handle(), owner);
    RECT rc{};
    GetClientRect(owner, &rc);
    SetBounds(0, 0, rc.right, rc.bottom);
  }
  for (int i = 0; i < kSlotCount; ++i) {
    panels_[i].Create({.parent = Handle(), .color = kWhite});
    // The slot stays null until CreateSubForm finishes, and for good when no class is registered.
    panels_[i].onResize = [this, i] {
      if (subForms_[i] && subForms_[i]->Handle())
        subForms_[i]->SetBounds(0, 0, panels_[i].ClientWidth(), panels_[i].ClientHeight());
    };
  }
  // The side bar's right border and the status bar's top border.
  panels_[kSideBar].onPaint = [this](ui::PaintEvent& e) {
    const int x = panels_[kSideBar].ClientWidth() - 1;
    e.canvas.FillRect(RECT{x, 0, x + 1, panels_[kSideBar].ClientHeight()}, ui::ActiveStyle().ListGridColor);
  };
  panels_[kStatusBar].onPaint = [this](ui::PaintEvent& e) {
    e.canvas.FillRect(RECT{0, 0, panels_[kStatusBar].ClientWidth(), 1}, ui::ActiveStyle().ListGridColor);
  };
  CreateSubForm(kSideBar, L"TfrmSideBar");
  CreateSubForm(kWorkSpace, L"TfrmWorkSpace");
  CreateSubForm(kStatusBar, L"TfrmStatusBar");
  onResize = [this] { Layout(); };
  Layout();
}

void TFrmOutMainForm::CreateSubForm(Slot slot, const wchar_t* className) {
  auto it = Classes().find(std::wstring_view(className));
  if (it == Classes().end()) {
    // shown_ stays false, so Layout reserves no space for this slot.
    panels_[slot].SetVisible(false);
    return;
  }
  shown_[slot] = true;
  std::unique_ptr<ui::Panel> form = it->second();
  ui::Panel& panel = panels_[slot];
  form->Create({.parent = panel.Handle(), .bounds = {0, 0, panel.ClientWidth(), panel.ClientHeight()}});
  form->SetVisible(true);
  subForms_[slot] = std::move(form);
}

// At 900 x 550 with all panels shown, the workspace gets 750 x 530 at x = 150; alone it gets
// everything.
void TFrmOutMainForm::Layout() {
  const int width = ClientWidth();
  const int height = ClientHeight();
  int left = 0;
  int bottom = height;
  if (shown_[kStatusBar]) {
    bottom -= kStatusBarHeight;
    panels_[kStatusBar].SetBounds(0, bottom, width, kStatusBarHeight);
  }
  if (shown_[kSideBar]) {
    panels_[kSideBar].SetBounds(0, 0, kSideBarWidth, bottom);
    left = kSideBarWidth;
  }
  panels_[kWorkSpace].SetBounds(left, 0, width - left, bottom);
}
