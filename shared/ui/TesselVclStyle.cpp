/*
 * Hooks window procedures through registries and applies the house look to forms and their
 * controls. A registry keeps one entry per window handle; the entry is installed as a subclass,
 * offers messages to its handler and passes on those the handler declines. The form functions walk
 * the child windows and hand lists, combo boxes and trees to their own styling code, while
 * progress bars are drawn straight onto a canvas. The registries are shared state: Initialize must
 * run before anything hooks a window, and Finalize frees them before the pictures.
 */
#include "TesselVclStyle.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <vector>

#include "LogDebug.h"
#include "base/Error.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Guard.h"
#include "ui/ListView.h"
#include "ui/Splitter.h"
#include "ui/ThemeStyle.h"
#include "ui/TreeView.h"
#include "TesselListView.h"
#include "TesselTreeView.h"

namespace {

// These four are null before Initialize and after Finalize; reach them through the accessor
// functions, which check for that.
std::unique_ptr<TWncProcReplaceForHelper> gForms;
std::unique_ptr<TWncProcReplaceForHelper> gListHeaders;
std::unique_ptr<TWncProcReplaceForHelper> gListViews;
std::unique_ptr<TWncProcReplaceForHelper> gTreeViews;

// Throws instead of returning null, so a call made too early or too late fails with a clear
// message.
TWncProcReplaceForHelper& Registry(std::unique_ptr<TWncProcReplaceForHelper>& r) {
  if (!r) throw base::Error(L"TesselVclStyle unit not initialised");
  return *r;
}

}  // namespace

// --- registry -------------------------------------------------------------------------------

TWncProcReplaceForHelper::TReplaceData::TReplaceData(TWncProcReplaceForHelper& owner, ui::Control* control,
                                                     HWND handle, intptr_t object, TWndFunc wndFunc)
    : FControl(control), FHandle(handle), FWndFunc(std::move(wndFunc)), FObject(object), owner_(owner) {}

// Freeing an entry puts the old window procedure back.
TWncProcReplaceForHelper::TReplaceData::~TReplaceData() {
  // installed_ is still false when SetWindowSubclass failed, and then there is nothing to remove.
  // The subclass id is the registry's address, which lets one window have an entry in several
  // registries at once.
  if (installed_ && IsWindow(FHandle))
    RemoveWindowSubclass(FHandle, &TReplaceData::NewWndProc, reinterpret_cast<UINT_PTR>(&owner_));
}

// For use inside a handler, while the message is being processed. A handler that has called this
// should return true, or the old procedure sees the message a second time. It must not be called
// once the handler has removed its own entry, because that frees this object.
LRESULT TWncProcReplaceForHelper::TReplaceData::CallOldProc(TMessage& message) {
  if (!installed_) return 0;
  return DefSubclassProc(FHandle, message.Msg, message.WParam, message.LParam);
}

LRESULT CALLBACK TWncProcReplaceForHelper::TReplaceData::NewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                                                    UINT_PTR, DWORD_PTR ref) noexcept {
  return ui::Guard(L"TReplaceData.NewWndProc", LRESULT{0}, [&]() -> LRESULT {
    auto* self = reinterpret_cast<TReplaceData*>(ref);
    if (msg == WM_NCDESTROY) {
      // The window goes: its entry goes with it, so that a handle the system hands out again
      // never reaches this entry's handler.
      self->owner_.RestoreOldWndProc(hwnd);
      // self has just been freed, so only the parameters may be used from here on.
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
    if (self->FWndFunc) {
      TMessage message{msg, wp, lp, 0};
      // A copy: the handler may remove its own entry.
      TWndFunc handler = self->FWndFunc;
      // True makes message.Result the final answer. On false the original msg, wp and lp go on:
      // changes to the fields of message are lost, but changes made through the LParam pointer,
      // such as a clamped sizing rectangle, are kept.
      if (handler(message, *self)) return message.Result;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
  });
}

// Entries are freed while the registry still exists, since their destructors need its address as
// the subclass id.
TWncProcReplaceForHelper::~TWncProcReplaceForHelper() { entries_.clear(); }

// The registry owns the entry. The returned pointer is good until RestoreOldWndProc, the
// destruction of the window or the end of the registry. A handle already registered keeps its
// first entry, and the new object and handler are dropped.
TWncProcReplaceForHelper::TReplaceData* TWncProcReplaceForHelper::ReplaceWndProc(ui::Control* control, HWND handle,
                                                                                 intptr_t object, TWndFunc wndFunc) {
  if (auto it = entries_.find(handle); it != entries_.end()) return it->second.get();
  if (!IsWindow(handle)) throw base::Error(L"ReplaceWndProc: no window");
  auto data = std::make_unique<TReplaceData>(*this, control, handle, object, std::move(wndFunc));
  data->FOwnsObjects = ownsObjects_;
  // The window keeps the raw address of the entry. Moving the unique_ptr into the map later does
  // not change that address.
  if (!SetWindowSubclass(handle, &TReplaceData::NewWndProc, reinterpret_cast<UINT_PTR>(this),
                         reinterpret_cast<DWORD_PTR>(data.get())))
    throw base::Error(L"ReplaceWndProc: SetWindowSubclass failed");
  // Set before the entry goes into the map: should the insertion throw, the destructor still
  // removes the subclass.
  data->installed_ = true;
  return entries_.emplace(handle, std::move(data)).first->second.get();
}

TWncProcReplaceForHelper::TReplaceData* TWncProcReplaceForHelper::ReplaceWndProc(ui::Control& control,
                                                                                 intptr_t object, TWndFunc wndFunc) {
  return ReplaceWndProc(&control, control.Handle(), object, std::move(wndFunc));
}

// Returns null for a handle without an entry; the registry keeps ownership.
TWncProcReplaceForHelper::TReplaceData* TWncProcReplaceForHelper::GetData(HWND handle) const {
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : it->second.get();
}

void TWncProcReplaceForHelper::RestoreOldWndProc(HWND handle) {
  auto it = entries_.find(handle);
  if (it == entries_.end()) return;
  // Taken out of the map before it is freed, so no lookup can find an entry that is being
  // destroyed. An unknown handle has already returned above.
  auto data = std::move(it->second);
  entries_.erase(it);
  // data is freed here: the old procedure is back.
}

TWncProcReplaceForHelper& FormsRegistry() { return Registry(gForms); }
TWncProcReplaceForHelper& ListHeaderRegistry() { return Registry(gListHeaders); }
TWncProcReplaceForHelper& ListViewRegistry() { return Registry(gListViews); }
TWncProcReplaceForHelper& TreeViewRegistry() { return Registry(gTreeViews); }

// --- form operations ------------------------------------------------------------------------

namespace TTesselStyleForm {

// The menu font of the module: the popup menus draw their items with it.
void SetTesselMenu() { ui::SetMenuFont(L"宋体", 9); }

namespace {

// Lists get the full house look, or with the form's second operation the look without the row
// height, drawing the rows only when ownerDraw.
void StyleComponents(ui::Form& form, bool secondStyle, bool ownerDraw) {
  // Handles are gathered first and styled afterwards, because styling may rebuild a window and so
  // disturb a running enumeration. EnumChildWindows also reports nested children, so controls
  // inside panels and groups are reached.
  std::vector<HWND> children;
  EnumChildWindows(
      form.Handle(),
      [](HWND hwnd, LPARAM lp) WINAPI -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND hwnd : children) {
    ui::Control* control = ui::Control::FromHandle(hwnd);
    if (!control || !control->Handle()) continue;  // a window of no wrapper, or one rebuilt meanwhile
    control->SetDoubleBuffered(true);
    if (auto* list = dynamic_cast<ui::ListView*>(control)) {
      if (secondStyle)
        TTesselListView::SetTesselStyle2(*list, ownerDraw);
      else
        TTesselListView::SetTesselStyle(*list);
    } else if (auto* combo = dynamic_cast<ui::ComboBox*>(control)) {
      TTesselComboBox::SetTesselStyle(*combo);
    } else if (auto* tree = dynamic_cast<ui::TreeView*>(control)) {
      TTesselTreeView::SetTesselStyle(*tree);
    } else if (auto* group = dynamic_cast<ui::GroupBox*>(control)) {
      group->SetBold(true);
    } else if (auto* toolbar = dynamic_cast<ui::ToolBar*>(control)) {
      toolbar->SetGradient(true);
    }
    // Splitters paint flat in their own colour unless they have a paint handler: their default.
  }
}

}  // namespace

void SetTesselStyle(ui::Form& form) {
  SetTesselMenu();
  // ownerDraw has no effect here: it is read only when secondStyle is true.
  StyleComponents(form, false, true);
}

// Hooking is what gives a form the size limits and the resize border of NewWndFunc; without it
// only the styling of the one-argument overload is applied. Needs the forms registry, so it throws
// before Initialize when hookWndProc is set.
void SetTesselStyle(ui::Form& form, bool hookWndProc, bool sizeable) {
  if (hookWndProc) FormsRegistry().ReplaceWndProc(form, 0, &NewWndFunc);
  if (sizeable) form.SetSizeable(true);
  SetTesselStyle(form);
}

// ownerDraw reaches list views only; the other controls are styled as in SetTesselStyle.
void SetTesselStyle2(ui::Form& form, bool ownerDraw) {
  SetTesselMenu();
  StyleComponents(form, true, ownerDraw);
}

int ShowModal(ui::Form& form) { return form.ShowModal(); }

bool NewWndFunc(TMessage& message, TWncProcReplaceForHelper::TReplaceData& data) {
  auto* form = dynamic_cast<ui::Form*>(data.FControl);
  switch (message.Msg) {
    case WM_SIZING: {
      if (!form) return false;
      auto* rc = reinterpret_cast<RECT*>(message.LParam);
      const ui::SizeConstraints& c = form->Constraints();
      // A limit of 0 means none. Minimums are tested after maximums, so a minimum wins if the two
      // conflict. With minWidth 300, a rectangle from 100 to 350 gets its right edge moved to 400.
      if (c.maxHeight && rc->bottom - rc->top > c.maxHeight) rc->bottom = rc->top + c.maxHeight;
      if (c.minHeight && rc->bottom - rc->top < c.minHeight) rc->bottom = rc->top + c.minHeight;
      if (c.maxWidth && rc->right - rc->left > c.maxWidth) rc->right = rc->left + c.maxWidth;
      if (c.minWidth && rc->right - rc->left < c.minWidth) rc->right = rc->left + c.minWidth;
      return false;  // the old procedure still sees the clamped rectangle
    }
    case WM_NCHITTEST: {
      // The old procedure answers first, and its result stands for points outside the border zone.
      // Errors and transparent hits are passed on untouched.
      message.Result = data.CallOldProc(message);
      if (message.Result == HTERROR || message.Result == HTTRANSPARENT) return true;
      RECT r;
      GetWindowRect(data.FHandle, &r);
      // The macros keep the sign: screen coordinates are negative on a monitor left of or above
      // the primary one.
      const int x = GET_X_LPARAM(message.LParam);
      const int y = GET_Y_LPARAM(message.LParam);
      // The right and bottom of a window rectangle lie just outside it, hence < on one side and <=
      // on the other. If the zone were 4 and the window ran from 100 to 500, it would cover 100 to
      // 103 and 496 to 499, four pixels each.
      const bool left = x - r.left < kBorderZone;
      const bool top = y - r.top < kBorderZone;
      const bool right = r.right - x <= kBorderZone;
      const bool bottom = r.bottom - y <= kBorderZone;
      // Corners come first, because a corner point also passes the tests for its two edges.
      if (top && left) message.Result = HTTOPLEFT;
      else if (top && right) message.Result = HTTOPRIGHT;
      else if (bottom && left) message.Result = HTBOTTOMLEFT;
      else if (bottom && right) message.Result = HTBOTTOMRIGHT;
      else if (left) message.Result = HTLEFT;
      else if (top) message.Result = HTTOP;
      else if (right) message.Result = HTRIGHT;
      else if (bottom) message.Result = HTBOTTOM;
      return true;
    }
    default: return false;
  }
}

}  // namespace TTesselStyleForm

void TTesselComboBox::SetTesselStyle(ui::ComboBox& combo) {
  // Other kinds of combo box are left as they are.
  if (combo.GetKind() == ui::ComboBox::Kind::DropDownList) combo.MakeOwnerDrawn(14);
}

void TTesselEdit::ShowBalloonTip(ui::Edit& edit, const std::wstring& title, const std::wstring& text) {
  edit.ShowBalloonTip(title, text);
}

// --- progress bar ---------------------------------------------------------------------------

namespace {

// floor(a * b / c) without overflow for a <= c (the quotient then fits in 64 bits).
uint64_t MulDivFloor(uint64_t a, uint64_t b, uint64_t c) {
  // Builds the 128-bit product hi:lo from 32-bit halves. mid adds three values below 2^32, so it
  // cannot overflow, and its upper half is the carry into hi.
  const uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32, bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  const uint64_t p0 = aLo * bLo, p1 = aLo * bHi, p2 = aHi * bLo, p3 = aHi * bHi;
  const uint64_t mid = (p0 >> 32) + (p1 & 0xFFFFFFFFu) + (p2 & 0xFFFFFFFFu);
  const uint64_t lo = (p0 & 0xFFFFFFFFu) | (mid << 32);
  const uint64_t hi = p3 + (p1 >> 32) + (p2 >> 32) + (mid >> 32);
  uint64_t q = 0;
  uint64_t r = 0;
  // Long division, one bit at a time from the top, with r below c after each step. c must not be
  // 0.
  for (int i = 127; i >= 0; --i) {
    const bool carry = (r >> 63) != 0;
    r = (r << 1) | ((i >= 64 ? hi >> (i - 64) : lo >> i) & 1u);
    q <<= 1;
    // A bit shifted out of r means the true remainder is at least 2^64 and so above c. The
    // subtraction then wraps around to the right value.
    if (carry || r >= c) {
      r -= c;
      q |= 1;
    }
  }
  return q;
}

// Hundredths of a percent. Negative positions count as 0: a percentage below zero is no state
// the bar can be in.
int64_t PerTenThousand(int64_t position, int64_t max) {
  // Also keeps a max of 0 from reaching the division.
  if (max <= 0 || position <= 0) return 0;
  // Guarantees the a <= c that MulDivFloor needs. As the division rounds down, 10000 is reached
  // only at max: 999999 of 1000000 gives 9999.
  if (position > max) return 10000;
  return static_cast<int64_t>(MulDivFloor(static_cast<uint64_t>(position), 10000, static_cast<uint64_t>(max)));
}

}  // namespace

std::wstring ProgressBarText(int64_t position, int64_t max) {
  // Position 1 of 3 gives 3333 and so "33.33%"; a value of 5 is padded to "0.05%".
  const int64_t p = PerTenThousand(position, max);
  wchar_t text[32];
  swprintf(text, 32, L"%d.%02d%%", static_cast<int>(p / 100), static_cast<int>(p % 100));
  return text;
}

// Draws from back to front: the whole rectangle, the trough 5 pixels inside it, the filled part,
// then the text over both.
void DrawProgressBar(ui::Canvas& canvas, RECT rect, int64_t position, int64_t max) {
  const ui::ThemeStyle& s = ui::ActiveStyle();
  canvas.FillRect(rect);
  RECT bar = rect;
  InflateRect(&bar, -5, -5);
  canvas.FillRect(bar, s.ProgressTrough);
  double ratio = 0;
  // Clamps as PerTenThousand does, but the bar is rounded to the nearest pixel while the text is
  // rounded down. A bar can therefore look full at "99.99%".
  if (position > 0 && max > 0) ratio = position <= max ? static_cast<double>(position) / static_cast<double>(max) : 1;
  // Round half to even, as the platform's Round does.
  const int filled = static_cast<int>(std::nearbyint((bar.right - bar.left) * ratio));
  // A rectangle narrower than 10 pixels turns negative when inset, and filled is then never above
  // 0, so no fill is drawn.
  if (filled > 0) canvas.FillRect({bar.left, bar.top, bar.left + filled, bar.bottom}, s.ProgressFill);
  // The caller's brush state is saved and put back; the clear brush lets the bar show behind the
  // text.
  const bool wasClear = canvas.BrushClear();
  canvas.SetBrushClear(true);
  canvas.DrawText(ProgressBarText(position, max), bar, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  canvas.SetBrushClear(wasClear);
}

// --- unit -----------------------------------------------------------------------------------

void TesselVclStyleUnit::Initialize() {
  // false is what each entry takes over as FOwnsObjects.
  gForms = std::make_unique<TWncProcReplaceForHelper>(false);
  gListHeaders = std::make_unique<TWncProcReplaceForHelper>(false);
  gListViews = std::make_unique<TWncProcReplaceForHelper>(false);
  // Missing pictures are not reported: they stay absent and are not drawn.
  try {
    TTesselListView::LoadResources();
  } catch (const std::exception& e) {
    Trace(L"TesselVclStyle: list pictures", e);
  }
  // A try block of its own, so that failing list pictures do not cost the trees their arrows.
  try {
    TTesselTreeView::LoadResources();
  } catch (const std::exception& e) {
    Trace(L"TesselVclStyle: tree arrows", e);
  }
  // Until this line TreeViewRegistry throws, so no tree can be styled earlier.
  gTreeViews = std::make_unique<TWncProcReplaceForHelper>(false);
}

void TesselVclStyleUnit::Finalize() {
  // Freeing the registries puts back the old procedures of windows still registered.
  gTreeViews.reset();
  gListViews.reset();
  gListHeaders.reset();
  gForms.reset();
  // Pictures go last, when no registered handler is left that could use them.
  TTesselTreeView::FreeResources();
  TTesselListView::FreeResources();
}
