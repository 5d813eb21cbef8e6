/*
 * Gives page forms their common life cycle: CreateParented makes the hidden window and lets the
 * page build its controls, and HandleMessage turns the posted interface messages into the virtual
 * On... calls. Messages it does not consume go on to Panel. Two helpers for pages and a form that
 * paints only its caption complete it.
 */
#include "TChildPageForm.h"

#include "KSGPPluginParamDef.h"
#include "NotifyLists.h"
#include "ServiceMethods.h"
#include "ui/Canvas.h"
#include "ui/Form.h"
#include "ui/TesselMessageBox.h"

namespace {
// Posted at the first show, so the page's first-show steps run once the host's show is done.
constexpr UINT WM_APP_FIRST_SHOW = WM_APP + 0x104;
}  // namespace

void TChildPageForm::CreateParented(HWND parent) {
  // Stays all zero without a parent, so the form then starts with an empty size.
  RECT rc{};
  if (parent) GetClientRect(parent, &rc);
  Create({.parent = parent, .bounds = rc, .visible = false});
  OnCreateForm();
}

LRESULT TChildPageForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SHOWWINDOW:
      // wp is nonzero when the window is being shown. shown_ is set before the post, so later
      // shows cannot queue OnFirstShow again.
      if (wp && !shown_) {
        shown_ = true;
        PostMessageW(Handle(), WM_APP_FIRST_SHOW, 0, 0);
      }
      break;
    case WM_APP_FIRST_SHOW:
      OnFirstShow();
      return 0;
    case WM_INTERNAL_SETACTIVE:
      OnSetActive(lp != 0);
      return 0;
    case WM_SET_LOG_TYPE:
      OnSetLogType(static_cast<int>(wp));
      return 0;
    case WM_CLIENT_COUNT_CHANGED:
      // lParam is a token of the export's registry, never a pointer; anything else finds nothing.
      if (auto list = notify_lists::Take(lp)) OnClientCountChanged(std::move(list));
      return 0;
    default:
      break;
  }
  return Panel::HandleMessage(msg, wp, lp);
}

bool TChildPageForm::CheckEditRight() {
  std::wstring text;
  if (GrobalServiceMethodsModule()->CheckConsoleEditDataFlag(text)) return true;
  TesselMessageBox(text.c_str(), L"提示", MB_ICONINFORMATION);
  return false;
}

void TChildPageForm::AttachContextMenu(ui::ListView& list, ui::PopupMenu& menu) {
  // The handler holds list and menu by reference, so both must live as long as it can be called.
  // ClientToScreen is needed because the mouse position is relative to the list.
  list.onMouseUp = [this, &list, &menu](ui::MouseEvent& e) {
    if (e.button != ui::MouseButton::Right) return;
    POINT pt{e.x, e.y};
    ClientToScreen(list.Handle(), &pt);
    menu.Popup(Handle(), pt);
  };
}

void TEmptyWorkSpace::OnCreateForm() {
  onPaint = [this](ui::PaintEvent& e) {
    // Read at each paint, so a caption changed by SetText appears with the next repaint.
    const std::wstring caption = Text();
    RECT rc = e.area;
    rc.left += 24;
    rc.top += 20;
    HDC dc = e.canvas.Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
  };
}
