#pragma once
// The password edit: the real text lives in FPassword and the window shows one "*" per
// character; a numbers-only mode drops every character that is not a digit. Every path that
// changes the text (typing, Backspace and Delete, set-text, paste, cut, clear, replace-selection,
// input-method characters) goes through the same rules, so the hidden text never falls out of
// step with what is shown and pasted text is never shown in clear.
#include <functional>
#include <string>

#include "ui/Edit.h"

class TTesselPasswordEdit : public ui::Edit {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
    bool password = true;      // the designer's password character "*"
    bool numbersOnly = false;  // the designer's numbers-only option
    int maxLength = 0;
  };
  void Create(const CreateArgs& args);

  std::wstring GetPassword() const;
  void SetPassword(const std::wstring& value);
  bool PwdEnabled() const noexcept { return FPwdEnabled; }
  bool NumEnabled() const noexcept { return FNumEnabled; }

  // Sees each typed character first and may change it or cancel it (set it to 0).
  std::function<void(wchar_t& key)> onKeyPress;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnInitial();
  LRESULT NewWndProc(UINT msg, WPARAM wp, LPARAM lp);
  void SetPwdText(const std::wstring& text);
  std::wstring Shown(const std::wstring& text) const;
  void DeleteRange(int start, int end);
  // Inserts text at the selection as if typed; characters the rules refuse are dropped.
  void InsertText(const std::wstring& text);
  bool Accepts(wchar_t ch, size_t length) const;

  std::wstring FPassword;
  bool FPwdEnabled = false;
  bool FNumEnabled = false;
  bool initialised_ = false;
};
