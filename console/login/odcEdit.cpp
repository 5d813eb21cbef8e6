/*
 * Builds an edit field out of a frame window and a row of small native edits with labels between
 * them. The frame owns sections and labels and rebuilds them when their number changes; the
 * sections are linked to their neighbours by plain pointers. A key press goes to the focused
 * section, which asks the rules in odc what to do and then edits, swallows the key or moves the
 * focus. A text change travels the other way, from the section to the frame and on to its onChange
 * handler. The frame's window must exist before sections are created.
 */
#include "odcEdit.h"

#include <algorithm>

#include "IPEditRules.h"
#include "ui/Canvas.h"
#include "ui/Gdi.h"
#include "ui/ThemeStyle.h"

// --- section --------------------------------------------------------------------------------

void TodcInputSection::Create(TodcCustomEdit& frame) {
  frame_ = &frame;
  // The bounds are placeholders; ReLayoutComponents gives the section its real place once the row
  // is complete.
  CreateNative(L"EDIT", frame.Handle(), WS_CHILD | WS_VISIBLE | ES_CENTER | ES_AUTOHSCROLL, 0, {0, 0, 10, 10});
  SetFont(frame.Font());
}

void TodcInputSection::SetMaxLength(int length) {
  // Kept here as well as in the native edit, because the jump to the next section and the cutting
  // in TodcCustomEdit::SetText need the number.
  maxLength_ = length;
  SendMessageW(Handle(), EM_SETLIMITTEXT, static_cast<WPARAM>(length), 0);
}

void TodcInputSection::SetReadOnly(bool readOnly) { SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0); }

void TodcInputSection::SetSelection(int start, int end) { SendMessageW(Handle(), EM_SETSEL, start, end); }

void TodcInputSection::GetSelection(int& start, int& end) const {
  DWORD s = 0;
  DWORD e = 0;
  // The positions come back through the pointers, since the return value of EM_GETSEL holds just
  // 16 bits for each.
  SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void TodcInputSection::FocusEnd() {
  SetFocus();
  const int n = static_cast<int>(Text().size());
  SetSelection(n, n);
}

void TodcInputSection::FocusStart() {
  SetFocus();
  SetSelection(0, 0);
}

void TodcInputSection::FocusSelectAll() {
  SetFocus();
  // An end of -1 makes the native edit select its whole text.
  SetSelection(0, -1);
}

bool TodcInputSection::OnCommand(WORD code, WORD) {
  if (code != EN_CHANGE) return false;
  // The correction comes first, so the frame's handler reads text that already keeps the section's
  // rules.
  AfterChange();
  if (frame_) frame_->NotifyChange();
  return true;
}

LRESULT TodcInputSection::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_KEYDOWN && msg != WM_CHAR) return Control::HandleMessage(msg, wp, lp);
  odc::SectionState s;
  GetSelection(s.selStart, s.selEnd);
  s.length = static_cast<int>(Text().size());
  s.maxLength = maxLength_;
  // The rules answer with a move only when the neighbour is reported here, so FPrev and FNext need
  // no null test in the branches below.
  s.hasPrevious = FPrev != nullptr;
  s.hasNext = FNext != nullptr;
  const odc::KeyAction action = msg == WM_KEYDOWN
                                    ? odc::DecideKeyDown(static_cast<unsigned>(wp), s)
                                    : odc::DecideChar(static_cast<wchar_t>(wp), FJumpChar, DigitsOnly(), s);
  switch (action) {
    case odc::KeyAction::Default:
      return Control::HandleMessage(msg, wp, lp);
    case odc::KeyAction::Drop:
      // Not passing the message on is what keeps the character out of the text.
      return 0;
    case odc::KeyAction::ToPreviousEnd:
      FPrev->FocusEnd();
      return 0;
    case odc::KeyAction::ToNextStart:
      FNext->FocusStart();
      return 0;
    case odc::KeyAction::ToNextSelected:
      FNext->FocusSelectAll();
      return 0;
    case odc::KeyAction::InsertThenNext: {
      // The native edit must take the character while this section still has the focus. The move
      // follows once the text has changed.
      const LRESULT r = Control::HandleMessage(msg, wp, lp);
      FNext->FocusSelectAll();
      return r;
    }
  }
  return Control::HandleMessage(msg, wp, lp);
}

// --- frame ----------------------------------------------------------------------------------

TodcCustomEdit::TodcCustomEdit() = default;
TodcCustomEdit::~TodcCustomEdit() = default;

// The frame is a window of our own with a one-pixel border in the edit frame colour; it takes
// the focus only to pass it to the first section.
void TodcCustomEdit::Create(const CreateArgs& args) {
  // The brush comes before the window, because WM_ERASEBKGND fills the background with it.
  brush_.reset(CreateSolidBrush(RGB(255, 255, 255)));
  // WS_BORDER reserves the pixel that PaintFrame colours, and WS_CLIPCHILDREN keeps the background
  // fill from painting over the sections.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_CLIPCHILDREN;
  if (args.tabStop) style |= WS_TABSTOP;
  CreateCustom(args.parent, style, 0, args.bounds);
}

// A derived frame overrides this to put its own kind of section into the row; ReCreateComponents
// calls it for each one.
std::unique_ptr<TodcInputSection> TodcCustomEdit::NewInputSection() { return std::make_unique<TodcInputSection>(); }

void TodcCustomEdit::SetAMount(int count) {
  count = std::max(0, count);
  // An unchanged count keeps the sections and their text. Any other count builds new, empty ones,
  // so the amount has to be set before the content.
  if (count == FSectionCount) return;
  FSectionCount = count;
  ReCreateComponents();
  ReLayoutComponents();
}

void TodcCustomEdit::SetDelimiter(wchar_t ch) {
  FSeparateChar = ch;
  for (auto& label : FSeparatorList) label->SetText(std::wstring(1, ch));
  for (auto& section : FInputSectionList) section->FJumpChar = ch;
  // The separator's width is measured from its character, so a new character moves the sections.
  ReLayoutComponents();
}

void TodcCustomEdit::SetMaxLength(int length) {
  // Remembered so that sections built later by ReCreateComponents get the same limit.
  maxLength_ = length;
  for (auto& section : FInputSectionList) section->SetMaxLength(length);
}

void TodcCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  for (auto& section : FInputSectionList) section->SetReadOnly(readOnly);
}

void TodcCustomEdit::SetEnabled(bool enabled) {
  Control::SetEnabled(enabled);
  for (auto& section : FInputSectionList) section->SetEnabled(enabled);
  for (auto& label : FSeparatorList) label->SetEnabled(enabled);
  // The border has its own colour when disabled, so it is painted anew.
  PaintFrame();
}

void TodcCustomEdit::ReCreateComponents() {
  // Old sections go together, so no FPrev or FNext is left pointing from a living section to a
  // destroyed one.
  FInputSectionList.clear();
  FSeparatorList.clear();
  TodcInputSection* previous = nullptr;
  for (int i = 0; i < FSectionCount; ++i) {
    auto section = NewInputSection();
    section->Create(*this);
    section->FJumpChar = FSeparateChar;
    if (maxLength_) section->SetMaxLength(maxLength_);
    if (readOnly_) section->SetReadOnly(true);
    section->FPrev = previous;
    // The raw pointer stays valid when the section moves into the list, since only the unique_ptr
    // moves and not the object.
    if (previous) previous->FNext = section.get();
    previous = section.get();
    FInputSectionList.push_back(std::move(section));
    // Four sections get three labels, the same number of separators that LayoutSections returns.
    if (i < FSectionCount - 1) {
      auto label = std::make_unique<ui::Label>();
      label->Create({Handle(), {0, 0, 4, 10}, std::wstring(1, FSeparateChar), false, SS_CENTER});
      label->SetFont(Font());
      FSeparatorList.push_back(std::move(label));
    }
  }
}

void TodcCustomEdit::ReLayoutComponents() {
  // SetDelimiter may be called before Create; the layout then waits for the window.
  if (!Handle()) return;
  RECT rc{};
  GetClientRect(Handle(), &rc);
  int separatorWidth = 0;
  if (!FSeparatorList.empty()) {
    ui::WindowDC dc(Handle());
    // Without the frame's font in the device context the width would be measured in the default
    // one.
    ui::SelectGuard font(dc.get(), Font());
    SIZE size{};
    GetTextExtentPoint32W(dc.get(), &FSeparateChar, 1, &size);
    separatorWidth = size.cx;
  }
  const odc::SectionLayout layout =
      odc::LayoutSections(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SectionCount(), separatorWidth);
  for (size_t i = 0; i < FInputSectionList.size(); ++i) {
    // The layout was asked for SectionCount() boxes, the size of this list, so the index stays in
    // range.
    const odc::Box& b = layout.sections[i];
    FInputSectionList[i]->SetBounds(b.left, b.top, b.width, b.height);
  }
  for (size_t i = 0; i < FSeparatorList.size(); ++i) {
    const odc::Box& b = layout.separators[i];
    FSeparatorList[i]->SetBounds(b.left, b.top, b.width, b.height);
  }
}

std::wstring TodcCustomEdit::GetText() const {
  std::wstring text;
  for (size_t i = 0; i < FInputSectionList.size(); ++i) {
    if (i) text += FSeparateChar;
    text += FInputSectionList[i]->GetContent();
  }
  return text;
}

void TodcCustomEdit::SetText(std::wstring_view value) {
  const auto pieces = odc::SplitSectionText(value, FSeparateChar);
  // Surplus pieces are ignored. With four sections "1..2" fills the first and third, empties the
  // second through SetContent and leaves the fourth alone.
  for (size_t i = 0; i < pieces.size() && i < FInputSectionList.size(); ++i) {
    TodcInputSection& section = *FInputSectionList[i];
    const int max = section.MaxLength();
    // The native limit holds for typing and not for text set by program, so the cut is made here:
    // with a maximum of 3, "1234" becomes "123".
    section.SetContent(max > 0 ? std::wstring_view(pieces[i]).substr(0, static_cast<size_t>(max)) : pieces[i]);
  }
}

std::wstring TodcCustomEdit::GetInputField(int index) const {
  const TodcInputSection* section = Section(index);
  return section ? section->GetContent() : std::wstring();
}

void TodcCustomEdit::SetInputField(int index, std::wstring_view value) {
  if (TodcInputSection* section = Section(index)) section->SetContent(value);
}

void TodcCustomEdit::Clear() {
  // The frame's own SetText would not do: an empty text splits into no pieces and would leave the
  // sections unchanged. Hence the base class call, and then one for each section.
  Control::SetText(L"");
  for (auto& section : FInputSectionList) section->Control::SetText(L"");
}

void TodcCustomEdit::SetFocus() { FocusFirstSection(); }

void TodcCustomEdit::FocusFirstSection() {
  if (!FInputSectionList.empty()) FInputSectionList.front()->Control::SetFocus();
}

TodcInputSection* TodcCustomEdit::Section(int index) const {
  // An index outside the row gives null, which GetInputField turns into empty text and
  // SetInputField into doing nothing.
  if (index < 0 || index >= SectionCount()) return nullptr;
  return FInputSectionList[static_cast<size_t>(index)].get();
}

const ui::Label* TodcCustomEdit::Separator(int index) const {
  if (index < 0 || index >= static_cast<int>(FSeparatorList.size())) return nullptr;
  return FSeparatorList[static_cast<size_t>(index)].get();
}

void TodcCustomEdit::NotifyChange() {
  if (onChange) onChange();
}

void TodcCustomEdit::PaintFrame() {
  if (!Handle()) return;
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  RECT rc;
  GetWindowRect(Handle(), &rc);
  // A window device context has its origin at the window's corner, so the screen rectangle is
  // shifted to start at 0,0.
  OffsetRect(&rc, -rc.left, -rc.top);
  const ui::ThemeStyle& s = ui::ActiveStyle();
  HWND focus = GetFocus();
  const bool focused = focus && (focus == Handle() || IsChild(Handle(), focus));
  // Disabled comes before focused: 3 when disabled, 2 when the focus is on the frame or inside it,
  // otherwise 0.
  const int state = !IsWindowEnabled(Handle()) ? 3 : focused ? 2 : 0;
  {
    // The canvas lives in its own block so that it is gone before the device context is released.
    ui::Canvas canvas(dc);
    canvas.FrameRect(rc, s.EditFrame[state]);
  }
  ReleaseDC(Handle(), dc);
}

LRESULT TodcCustomEdit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: {
      const LRESULT r = Control::HandleMessage(msg, wp, lp);
      ReLayoutComponents();
      return r;
    }
    case WM_NCPAINT:
      // The default handling is left out, as it would draw the standard border over this one.
      PaintFrame();
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(Handle(), &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, brush_.get());
      // A result of 1 tells Windows that the background is done.
      return 1;
    }
    case WM_SETFOCUS:
      // SetFocus, a click and a stray key end up here too, so the caret lands in a section; with
      // no sections nothing happens.
      FocusFirstSection();
      return 0;
    case WM_LBUTTONDOWN:
      FocusFirstSection();
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      FocusFirstSection();
      return 0;
    case WM_COMMAND:
      // A section gaining or losing the focus repaints the frame in its focused look.
      if (HIWORD(wp) == EN_SETFOCUS || HIWORD(wp) == EN_KILLFOCUS) PaintFrame();
      // The notification still goes on to the base class after the repaint.
      break;
    default:
      break;
  }
  return Control::HandleMessage(msg, wp, lp);
}
