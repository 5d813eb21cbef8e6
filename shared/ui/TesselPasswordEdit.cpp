#include "TesselPasswordEdit.h"

#include <imm.h>

#include "base/Error.h"

namespace {

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The block's size bounds the text even when its terminator is missing.
      text.assign(p, wcsnlen(p, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool KeyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

void TTesselPasswordEdit::Create(const CreateArgs& args) {
  ui::Edit::Create({args.parent, args.bounds, args.text, args.password, args.numbersOnly, false, args.maxLength});
  // The rules are taken over at once: our arguments carry what a designer would have set.
  OnInitial();
}

void TTesselPasswordEdit::OnInitial() {
  if (initialised_) return;
  if (PasswordChar() == L'*') {
    SetPasswordChar(0);
    FPwdEnabled = true;
    // Input methods would compose the password in clear: off, as for the system's password edits.
    ImmAssociateContextEx(Handle(), nullptr, 0);
  }
  if (NumbersOnly()) {
    SetNumbersOnly(false);
    FNumEnabled = true;
  }
  initialised_ = true;
  FPassword = Text();
  SetPwdText(FPassword);
}

std::wstring TTesselPasswordEdit::Shown(const std::wstring& text) const {
  return FPwdEnabled ? std::wstring(text.size(), L'*') : text;
}

void TTesselPasswordEdit::SetPwdText(const std::wstring& text) {
  const std::wstring shown = Shown(text);
  ui::Edit::HandleMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown.c_str()));
}

std::wstring TTesselPasswordEdit::GetPassword() const { return FPwdEnabled ? FPassword : Text(); }

void TTesselPasswordEdit::SetPassword(const std::wstring& value) {
  FPassword = value;
  SetPwdText(value);
}

void TTesselPasswordEdit::DeleteRange(int start, int end) {
  const size_t s = std::min(static_cast<size_t>(std::max(start, 0)), FPassword.size());
  const size_t e = std::min(static_cast<size_t>(std::max(end, 0)), FPassword.size());
  if (e > s) FPassword.erase(s, e - s);
}

bool TTesselPasswordEdit::Accepts(wchar_t ch, size_t length) const {
  if (ch < 32) return false;
  if (MaxLength() != 0 && length >= static_cast<size_t>(MaxLength())) return false;
  if (FNumEnabled && (ch < L'0' || ch > L'9')) return false;
  return true;
}

void TTesselPasswordEdit::InsertText(const std::wstring& text) {
  int s = 0;
  int e = 0;
  GetSelection(s, e);
  size_t length = FPassword.size() - static_cast<size_t>(std::max(e - s, 0));
  std::wstring accepted;
  for (wchar_t ch : text) {
    if (ch == L'\r' || ch == L'\n') break;  // a single-line edit takes the first line only
    if (!Accepts(ch, length)) continue;
    accepted += ch;
    ++length;
  }
  DeleteRange(s, e);
  FPassword.insert(std::min(static_cast<size_t>(std::max(s, 0)), FPassword.size()), accepted);
  const std::wstring shown = Shown(accepted);
  ui::Edit::HandleMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown.c_str()));
}

LRESULT TTesselPasswordEdit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (!initialised_) return ui::Edit::HandleMessage(msg, wp, lp);
  try {
    return NewWndProc(msg, wp, lp);
  } catch (...) {
    const std::wstring text = L"TTesselPasswordEdit.NewWndProc Exception: " + base::CurrentExceptionMessage();
    OutputDebugStringW(text.c_str());
    return 0;
  }
}

LRESULT TTesselPasswordEdit::NewWndProc(UINT msg, WPARAM wp, LPARAM lp) {
  int s = 0;
  int e = 0;
  switch (msg) {
    case WM_SETTEXT: {
      FPassword = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
      const std::wstring shown = Shown(FPassword);
      return ui::Edit::HandleMessage(msg, wp, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    case WM_KEYDOWN:
      GetSelection(s, e);
      if (wp == VK_BACK) {
        if (e > s)
          DeleteRange(s, e);
        else if (s > 0)
          DeleteRange(s - 1, s);
        break;  // the edit removes the shown character on the WM_CHAR that follows
      }
      if (wp == VK_DELETE) {
        // Handled here in full: the edit would also cut (Shift) or clear to the end (Ctrl) by
        // itself, without telling us.
        if (e <= s) {
          if (KeyDown(VK_SHIFT)) s = std::max(s - 1, 0);
          else if (KeyDown(VK_CONTROL)) e = static_cast<int>(FPassword.size());
          else e = std::min(s + 1, static_cast<int>(FPassword.size()));
        } else if (KeyDown(VK_SHIFT) && !FPwdEnabled) {
          ui::Edit::HandleMessage(WM_COPY, 0, 0);
        }
        if (e > s) {
          DeleteRange(s, e);
          SetSelection(s, e);
          ui::Edit::HandleMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
        }
        return 0;
      }
      if (wp == VK_INSERT && KeyDown(VK_SHIFT)) {
        InsertText(ClipboardText(Handle()));
        return 0;
      }
      if (wp == VK_INSERT && KeyDown(VK_CONTROL) && FPwdEnabled) return 0;
      break;
    case WM_CHAR:
    case WM_IME_CHAR: {
      auto key = static_cast<wchar_t>(wp);
      if (onKeyPress) onKeyPress(key);
      if (key == 0) return 0;
      switch (key) {
        case 0x03: return FPwdEnabled ? 0 : ui::Edit::HandleMessage(WM_COPY, 0, 0);  // Ctrl+C
        case 0x16: return NewWndProc(WM_PASTE, 0, 0);                                // Ctrl+V
        case 0x18: return NewWndProc(WM_CUT, 0, 0);                                  // Ctrl+X
        case 0x1A: return 0;  // Ctrl+Z: an undo would bring back text we no longer hold
        default: break;
      }
      if (key < 32) return ui::Edit::HandleMessage(WM_CHAR, key, lp);
      // Ctrl+Backspace types 0x7F after its key-down has removed one hidden character: remove
      // the shown one too, instead of taking 0x7F as a character.
      if (key == 0x7F) return ui::Edit::HandleMessage(WM_CHAR, VK_BACK, lp);
      GetSelection(s, e);
      const size_t length = FPassword.size() - static_cast<size_t>(std::max(e - s, 0));
      if (!Accepts(key, length)) return 0;  // dropped: neither the edit nor FPassword sees it
      DeleteRange(s, e);
      FPassword.insert(std::min(static_cast<size_t>(std::max(s, 0)), FPassword.size()), 1, key);
      return ui::Edit::HandleMessage(WM_CHAR, FPwdEnabled ? L'*' : key, lp);
    }
    case WM_PASTE:
      InsertText(ClipboardText(Handle()));
      return 0;
    case EM_REPLACESEL:
      InsertText(lp ? reinterpret_cast<const wchar_t*>(lp) : L"");
      return 0;
    case WM_CUT:
    case WM_CLEAR:
      GetSelection(s, e);
      if (e <= s) return 0;
      if (msg == WM_CUT && !FPwdEnabled) ui::Edit::HandleMessage(WM_COPY, 0, 0);
      DeleteRange(s, e);
      ui::Edit::HandleMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
      return 0;
    case WM_COPY:
      return FPwdEnabled ? 0 : ui::Edit::HandleMessage(msg, wp, lp);
    case WM_UNDO:
    case EM_UNDO:
      return 0;
    case WM_IME_COMPOSITION:
      if (lp & GCS_RESULTSTR) {
        // The edit would insert the result itself, past us: take it and pass the rest on.
        if (HIMC imc = ImmGetContext(Handle())) {
          const LONG bytes = ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
          std::wstring result(bytes > 0 ? static_cast<size_t>(bytes) / sizeof(wchar_t) : 0, L'\0');
          if (bytes > 0) ImmGetCompositionStringW(imc, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
          ImmReleaseContext(Handle(), imc);
          InsertText(result);
        }
        lp &= ~static_cast<LPARAM>(GCS_RESULTSTR | GCS_RESULTREADSTR | GCS_RESULTCLAUSE | GCS_RESULTREADCLAUSE);
        if (lp == 0) return 0;
      }
      break;
    default: break;
  }
  return ui::Edit::HandleMessage(msg, wp, lp);
}
