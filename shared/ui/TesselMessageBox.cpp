/*
 * Measures a message, lays a form out around it and runs that form modally, returning its modal
 * result. One builder does the layout: it creates the window first, because text and captions are
 * measured in that window's DC, then sizes the form and adds icon, text and buttons. The overloads
 * that take text translate their arguments, call the builder and hand the form to the overload
 * that places it over its owner and shows it. The button table fixes the order used both for
 * layout and for the default-button flag, and caption widths measured for one dialog are reused by
 * later ones.
 */
#include "TesselMessageBox.h"

#include <algorithm>
#include <array>

#include "TesselVclStyle.h"
#include "TextLines.h"
#include "base/Error.h"
#include "ui/Application.h"
#include "ui/Canvas.h"
#include "ui/Gdi.h"

namespace {

struct ButtonInfo {
  // The value is both the bit number in a TMsgDlgButtons set and the index into gButtonWidths, so
  // a new kind needs a larger array too.
  TMsgDlgBtn kind;
  const wchar_t* caption;
  // Key for FindButton; it is not shown to the user.
  const wchar_t* name;
  // Values 1 to 8 equal the system's IDOK to IDCLOSE, so callers can compare the answer with those
  // constants.
  int result;
};

// Layout order, left to right; Cancel always last.
constexpr ButtonInfo kButtons[] = {
    {mbYes, L"是(&Y)", L"Yes", 6},          {mbNo, L"否(&N)", L"No", 7},
    {mbOK, L"确定", L"OK", 1},              {mbAbort, L"中止(&A)", L"Abort", 3},
    {mbRetry, L"重试(&R)", L"Retry", 4},    {mbIgnore, L"忽略(&I)", L"Ignore", 5},
    {mbAll, L"全部(&A)", L"All", 12},       {mbNoToAll, L"全否(&O)", L"NoToAll", 13},
    {mbYesToAll, L"全是(&A)", L"YesToAll", 14}, {mbHelp, L"帮助", L"Help", 0},
    {mbClose, L"关闭(&C)", L"Close", 8},    {mbCancel, L"取消", L"Cancel", 2},
};

struct TypeInfo {
  const wchar_t* caption;
  LPCWSTR icon;
};
// Indexed by the value of TMsgDlgType, so the order must follow that enum. The null entry for
// mtCustom makes the builder use the application title and leave out the icon.
const TypeInfo kTypes[] = {
    {L"警告", IDI_EXCLAMATION}, {L"错误", IDI_HAND}, {L"信息", IDI_ASTERISK}, {L"确认", IDI_QUESTION}, {nullptr, nullptr},
};

// These distances are fixed pixels, whereas the button sizes are computed from the font.
constexpr int kHorzMargin = 20;
constexpr int kVertMargin = 20;
constexpr int kHorzSpacing = 20;
constexpr int kVertSpacing = 20;
constexpr int kIconSize = 32;

// Caption widths per button kind, measured once per module (0: not yet).
std::array<int, 12> gButtonWidths{};

bool Has(TMsgDlgButtons set, TMsgDlgBtn b) { return (set & Btn(b)) != 0; }

// Returns an empty handle when the system metrics or the font can't be had; the builder then falls
// back to a stock font.
base::UniqueFont MessageFont() {
  NONCLIENTMETRICSW ncm{};
  ncm.cbSize = sizeof(ncm);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) {
    if (HFONT f = CreateFontIndirectW(&ncm.lfMessageFont)) return base::UniqueFont(f);
  }
  return base::UniqueFont(nullptr);
}

}  // namespace

// Short messages get at least 110 pixels. From 320 up, the width aims at one to three lines of
// about 320: 340 gives 350, 500 gives 320, 650 gives 335. The extra pixels keep a text just over a
// multiple of 320 from spilling a few letters onto one more line. Longer texts use a third plus
// 20, so 1200 gives 420; once that reaches 630 the width is 600.
int MessageTextWidth(int widest) {
  if (widest < 110) return 110;
  if (widest < 140) return widest + 10;
  if (widest < 320) return widest;
  for (int n = 1; n <= 3; ++n) {
    if (widest < n * 320) return 320;
    if (widest < n * 320 + 30) return widest / n + 10;
  }
  const int w = widest / 3 + 20;
  return w < 630 ? w : 600;
}

// The picture on which the text is drawn, line by line with the extra spacing.
class TMessageForm::TextImage : public ui::Control {
 public:
  void Create(HWND parent, const RECT& rc, std::vector<std::wstring> lines, int pitch) {
    // Lines and pitch are stored before the window is created, so its first paint already finds
    // them.
    lines_ = std::move(lines);
    pitch_ = pitch;
    CreateCustom(parent, WS_CHILD | WS_VISIBLE, 0, rc);
  }
  const std::vector<std::wstring>& Lines() const { return lines_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    // Reporting the background as erased avoids flicker; WM_PAINT fills it with the parent's brush
    // instead.
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return Control::HandleMessage(msg, wp, lp);
    ui::PaintScope ps(Handle());
    RECT client;
    GetClientRect(Handle(), &client);
    ui::Canvas canvas(ps.dc());
    Control* parent = FromHandle(ParentHandle());
    HBRUSH brush = parent ? parent->BackgroundBrush() : nullptr;
    if (brush) ::FillRect(ps.dc(), &client, brush);
    canvas.SetFont(Font());
    // With a clear brush the letters are drawn straight over the parent's background, without a
    // box behind each line.
    canvas.SetBrushClear(true);
    canvas.SetFontColor(GetSysColor(COLOR_WINDOWTEXT));
    int top = 0;
    for (const std::wstring& line : lines_) {
      if (top >= client.bottom) break;
      RECT rc{0, top, client.right, top + pitch_};
      canvas.DrawText(line, rc, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
      top += pitch_;
    }
    return 0;
  }

 private:
  std::vector<std::wstring> lines_;
  int pitch_ = 0;
};

class TMessageForm::IconImage : public ui::Control {
 public:
  void Create(HWND parent, const RECT& rc, HICON icon) {
    // The handle is only borrowed. It comes from LoadIconW with a null instance, a shared system
    // icon that must not be destroyed.
    icon_ = icon;
    CreateCustom(parent, WS_CHILD | WS_VISIBLE, 0, rc);
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg != WM_PAINT) return Control::HandleMessage(msg, wp, lp);
    ui::PaintScope ps(Handle());
    DrawIconEx(ps.dc(), 0, 0, icon_, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    return 0;
  }

 private:
  HICON icon_ = nullptr;
};

TMessageForm::TMessageForm() = default;
TMessageForm::~TMessageForm() {
  // The children go before the font they were drawn with.
  buttons_.clear();
  msgImage_.reset();
  message_.reset();
  image_.reset();
  Destroy();
  // font_ is null when the stock font is in use, so only a font created for this form is deleted.
  if (font_) DeleteObject(font_);
}

// Looks up by the table's name, such as "Yes", not by the caption; returns nullptr when the dialog
// has no such button.
ui::Button* TMessageForm::FindButton(const std::wstring& name) const {
  for (const auto& [n, b] : buttons_)
    if (n == name) return b.get();
  return nullptr;
}

// The pointers come in left-to-right order and stay owned by the form, so they must not outlive
// it.
std::vector<ui::Button*> TMessageForm::Buttons() const {
  std::vector<ui::Button*> result;
  for (const auto& entry : buttons_) result.push_back(entry.second.get());
  return result;
}

RECT TMessageForm::TextBounds() const { return msgImage_ ? msgImage_->Bounds() : RECT{}; }

// Uses the message as passed in, not the wrapped lines, and strips the accelerator marks, so 是(&Y)
// is copied as 是(Y).
std::wstring TMessageForm::CopyText() const {
  const std::wstring dash = std::wstring(27, L'-') + L"\r\n";
  std::wstring captions;
  for (const auto& entry : buttons_) {
    std::wstring c = entry.second->Text();
    c.erase(std::remove(c.begin(), c.end(), L'&'), c.end());
    captions += c + L"   ";
  }
  return dash + Text() + L"\r\n" + dash + text_ + L"\r\n" + dash + captions + L"\r\n" + dash;
}

void TMessageForm::OnFormKeyDown(ui::KeyEvent& e) {
  if (e.key != 'C' || !(GetKeyState(VK_CONTROL) & 0x8000)) return;
  e.handled = true;
  MessageBeep(0);
  const std::wstring text = CopyText();
  // Throwing here needs no cleanup, since the clipboard is not open yet and no memory has been
  // allocated.
  if (!OpenClipboard(Handle())) base::ThrowLastError(L"Cannot open clipboard");
  EmptyClipboard();
  // The size includes the terminating null that CF_UNICODETEXT requires.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), bytes);
      GlobalUnlock(mem);
      if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);  // the clipboard owns it on success
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

// The qualifier is needed: a plain SetTesselMenu() would call this member again without end.
void TMessageForm::SetTesselMenu() { TTesselStyleForm::SetTesselMenu(); }
void TMessageForm::SetTesselStyle() { TTesselStyleForm::SetTesselStyle(*this); }
void TMessageForm::SetTesselStyle2(bool ownerDraw) { TTesselStyleForm::SetTesselStyle2(*this, ownerDraw); }

std::unique_ptr<TMessageForm> CreateTesselMessageDlg(const std::wstring& msg, TMsgDlgType dlgType,
                                                     TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) {
  auto form = std::make_unique<TMessageForm>();
  TMessageForm& f = *form;
  const TypeInfo& type = kTypes[std::clamp(static_cast<int>(dlgType), 0, 4)];
  const std::wstring caption = type.caption ? type.caption : ui::Application::Instance().Title();
  // The 100 by 100 size is provisional; the window is needed now for its DC, and SetClientSize
  // sets the real size once everything is measured.
  f.Create({nullptr, caption, 100, 100, false, false, true});
  f.text_ = msg;
  f.font_ = MessageFont().release();
  HFONT font = f.font_ ? f.font_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  f.SetFont(font);
  f.SetKeyPreview(true);
  // Capturing the form by reference works because it lives on the heap: moving the unique_ptr to
  // the caller does not move the form.
  f.onKeyDown = [&f](ui::KeyEvent& e) { f.OnFormKeyDown(e); };

  ui::WindowDC dc(f.Handle());
  ui::SelectGuard selectFont(dc.get(), font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.get(), &tm);
  SIZE letters{};
  GetTextExtentPoint32W(dc.get(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  const int avgWidth = letters.cx / 52;
  const int charHeight = tm.tmHeight;

  // 2. Button width.
  int buttonWidth = MulDiv(50, avgWidth, 4);
  for (const ButtonInfo& b : kButtons) {
    if (!Has(buttons, b.kind)) continue;
    int& cached = gButtonWidths[b.kind];
    if (cached == 0) {
      RECT rc{0, 0, 0, 0};
      ::DrawTextW(dc.get(), b.caption, -1, &rc, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
      // The 8 pixels of padding also keep a measured width from being 0, the mark for not yet
      // measured.
      cached = rc.right - rc.left + 8;
    }
    buttonWidth = std::max(buttonWidth, cached);
  }
  const int buttonHeight = MulDiv(16, charHeight, 8);
  const int buttonSpacing = MulDiv(4, avgWidth, 4);

  // 3.-4. Line spacing and text block.
  const int extra = charHeight < 20 ? 20 - charHeight : 0;
  const int textWidth = MessageTextWidth(tessel::WidestLine(dc.get(), msg));
  std::vector<std::wstring> lines = tessel::WrapText(dc.get(), msg, textWidth);
  const int lineCount = static_cast<int>(lines.size());
  const int textHeight = std::max(lineCount * (charHeight + extra) - extra, 0);

  // 5.-7. Block, button group, client size.
  if (type.icon) {
    f.icon_ = LoadIconW(nullptr, type.icon);
    f.iconId_ = type.icon;
  }
  int blockWidth = textWidth;
  int blockHeight = textHeight;
  if (f.icon_) {
    blockWidth += kHorzSpacing + kIconSize;
    blockHeight = std::max(blockHeight, kIconSize);
  }
  int count = 0;
  for (const ButtonInfo& b : kButtons) count += Has(buttons, b.kind) ? 1 : 0;
  // All buttons share the widest width. The max keeps an empty set from giving a negative gap.
  const int groupWidth = count * buttonWidth + std::max(count - 1, 0) * buttonSpacing;
  const int clientWidth = std::max(blockWidth, groupWidth) + 2 * kHorzMargin;
  const int clientHeight = blockHeight + buttonHeight + kVertSpacing + 2 * kVertMargin;
  f.SetClientSize(clientWidth, clientHeight);
  f.CenterOnScreen();

  // 9. Icon.
  if (f.icon_) {
    f.image_ = std::make_unique<TMessageForm::IconImage>();
    f.image_->Create(f.Handle(), {kHorzMargin, kVertMargin, kHorzMargin + kIconSize, kVertMargin + kIconSize}, f.icon_);
  }
  // 10. The text ends at the block's right edge; a text lower than the icon is centred against it.
  const int textLeft = kHorzMargin + blockWidth - textWidth;
  int textTop = kVertMargin;
  if (f.icon_ && textHeight < kIconSize) textTop += (kIconSize - textHeight) / 2;
  const RECT textRect{textLeft, textTop, textLeft + textWidth, textTop + textHeight};
  f.message_ = std::make_unique<ui::Label>();
  f.message_->Create({f.Handle(), textRect, msg, true});
  f.message_->SetVisible(false);
  f.msgImage_ = std::make_unique<TMessageForm::TextImage>();
  // Moving the lines empties the local vector, so lineCount has to be taken before this.
  f.msgImage_->Create(f.Handle(), textRect, std::move(lines), charHeight + extra);
  f.msgImage_->SetFont(font);

  // 11.-12. Buttons; the cancel key is Cancel, else No, else OK.
  const TMsgDlgBtn cancelKind = Has(buttons, mbCancel) ? mbCancel : Has(buttons, mbNo) ? mbNo : mbOK;
  int x = clientWidth - groupWidth - kHorzMargin;
  const int y = blockHeight + kVertSpacing + kVertMargin;
  ui::Button* focus = nullptr;
  for (const ButtonInfo& b : kButtons) {
    if (!Has(buttons, b.kind)) continue;
    auto button = std::make_unique<ui::Button>();
    button->Create({f.Handle(), {x, y, x + buttonWidth, y + buttonHeight}, b.caption, b.result});
    button->SetFont(font);
    if (b.kind == defaultButton) {
      f.SetDefaultButton(button.get());
      focus = button.get();
    }
    if (b.kind == cancelKind) f.SetCancelButton(button.get());
    x += buttonWidth + buttonSpacing;
    f.buttons_.emplace_back(b.name, std::move(button));
  }
  // The close box answers as the cancel key does, so a question closed by its box never reads
  // as a result that is not among its buttons.
  f.onClose = [&f] {
    // A result already set by a button is kept; only a close without an answer takes the cancel
    // button's value. Without a cancel button nothing is set here.
    if (ui::Button* cancel = f.CancelButton(); cancel && f.GetModalResult() == ui::mrNone)
      f.SetModalResult(cancel->ModalResultValue() != 0 ? cancel->ModalResultValue() : ui::mrCancel);
  };
  // Focus waits for onShow because a window that is not yet visible can't take it. The button
  // belongs to the form, so the captured pointer lives as long as the handler.
  if (focus) f.onShow = [focus] { focus->SetFocus(); };
  TTesselStyleForm::SetTesselStyle(f);
  return form;
}

std::unique_ptr<TMessageForm> CreateTesselMessageDlg(const std::wstring& msg, TMsgDlgType dlgType,
                                                     TMsgDlgButtons buttons) {
  // A set with none of these, such as Close alone, matches no button in the builder, so the dialog
  // opens without a default button or preset focus.
  const TMsgDlgBtn def = Has(buttons, mbOK) ? mbOK : Has(buttons, mbYes) ? mbYes : mbRetry;
  return CreateTesselMessageDlg(msg, dlgType, buttons, def);
}

int TesselMessageBox(TMessageForm& form, HWND ownerWnd, const std::wstring& caption) {
  if (!caption.empty()) form.SetText(caption);
  RECT owner{};
  // A null, destroyed or zero-sized owner falls through to centring on the screen, and no owner is
  // set.
  if (ownerWnd && IsWindow(ownerWnd) && GetWindowRect(ownerWnd, &owner) && !IsRectEmpty(&owner)) {
    // For a top-level window this sets the owner, not a parent, which keeps the dialog above
    // ownerWnd.
    SetWindowLongPtrW(form.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWnd));
    const int w = form.Width();
    const int h = form.Height();
    int x = owner.left + (owner.right - owner.left - w) / 2;
    int y = owner.top + (owner.bottom - owner.top - h) / 2;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    if (w < workWidth) {
      if (x < work.left) x = work.left;
      if (x + w > work.right) x = workWidth - w;
    } else {
      x = workWidth - w;
    }
    // With a work area ending at 1040, a dialog 200 high at y 900 moves up to 840. One taller than
    // the area is aligned to the bottom, so its button row stays in view.
    if (h < workHeight) {
      if (y < work.top) y = work.top;
      if (y + h > work.bottom) y = work.bottom - h;
    } else {
      y = work.bottom - h;
    }
    SetWindowPos(form.Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    form.CenterOnScreen();
  }
  return form.ShowModal();
}

int TesselMessageBox(HWND ownerWnd, const std::wstring& text, const std::wstring& caption, TMsgDlgType dlgType,
                     TMsgDlgButtons buttons) {
  auto form = CreateTesselMessageDlg(text, dlgType, buttons);
  return TesselMessageBox(*form, ownerWnd, caption);
}

int TesselMessageBox(const std::wstring& text, const std::wstring& caption, TMsgDlgType dlgType,
                     TMsgDlgButtons buttons) {
  // GetActiveWindow gives null when the calling thread has no active window; the dialog is then
  // centred on the screen.
  return TesselMessageBox(GetActiveWindow(), text, caption, dlgType, buttons);
}

int TesselMessageBox(const std::wstring& text, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  return TesselMessageBox(GetActiveWindow(), text, std::wstring(), dlgType, buttons);
}

int TesselMessageBox(HWND ownerWnd, const wchar_t* text, const wchar_t* caption, UINT flags) {
  TMsgDlgButtons buttons;
  switch (flags & 0x0F) {
    case MB_OKCANCEL: buttons = mbOK | mbCancel; break;
    // Btn is spelled out for three buttons because operator| takes only two TMsgDlgBtn values. In
    // mbAbort | mbRetry | mbIgnore the second | would be the built-in one and add the plain number
    // 6, giving 0x36: No, OK, Abort and Retry.
    case MB_ABORTRETRYIGNORE: buttons = Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore); break;
    case MB_YESNOCANCEL: buttons = Btn(mbYes) | Btn(mbNo) | Btn(mbCancel); break;
    case MB_YESNO: buttons = mbYes | mbNo; break;
    case MB_RETRYCANCEL: buttons = mbRetry | mbCancel; break;
    // Covers MB_OK, which is 0, and button values not listed above.
    default: buttons = Btn(mbOK); break;
  }
  TMsgDlgType type;
  switch (flags & 0xF0) {
    case MB_ICONERROR: type = mtError; break;
    case MB_ICONQUESTION: type = mtConfirmation; break;
    case MB_ICONWARNING: type = mtWarning; break;
    case 0x80: type = mtCustom; break;
    // Flags without an icon end up here too, so such a call shows the information icon.
    default: type = mtInformation; break;
  }
  // The default-button flag picks the n-th button of the row, as the system box does.
  std::vector<TMsgDlgBtn> row;
  for (const ButtonInfo& b : kButtons)
    if (Has(buttons, b.kind)) row.push_back(b.kind);
  // MB_DEFBUTTON2 is 0x100 and gives index 1, which for MB_YESNOCANCEL is No. Index 0, the same as
  // no flag, and an index past the row leave the choice to the three-argument overload.
  const size_t defIndex = (flags & MB_DEFMASK) >> 8;
  std::unique_ptr<TMessageForm> form = defIndex > 0 && defIndex < row.size()
                                           ? CreateTesselMessageDlg(text ? text : L"", type, buttons, row[defIndex])
                                           : CreateTesselMessageDlg(text ? text : L"", type, buttons);
  return TesselMessageBox(*form, ownerWnd, caption ? caption : L"");
}

int TesselMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags, HWND ownerWnd) {
  // The marker is -1 because null already has a meaning of its own: a dialog without an owner.
  if (ownerWnd == reinterpret_cast<HWND>(-1)) ownerWnd = GetActiveWindow();
  return TesselMessageBox(ownerWnd, text, caption, flags);
}
