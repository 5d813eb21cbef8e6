#pragma once
// Single-line edit over the native EDIT class, with the house frame (the style's edit frame in
// the states focused, hot, normal and disabled).
#include <functional>
#include <string>

#include "Control.h"

namespace ui {

class Edit : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring text;
    bool password = false;  // shown as "*"
    bool numbersOnly = false;
    bool readOnly = false;
    int maxLength = 0;
  };
  void Create(const CreateArgs& args);

  void SetMaxLength(int length);
  int MaxLength() const noexcept { return maxLength_; }
  void SetReadOnly(bool readOnly);
  void SetPasswordChar(wchar_t ch);  // 0: plain text
  wchar_t PasswordChar() const;
  void SetNumbersOnly(bool on);
  bool NumbersOnly() const;
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end) const;
  void ReplaceSelection(std::wstring_view text);
  void SetTextHint(std::wstring_view hint);
  // A balloon tip with no icon.
  void ShowBalloonTip(std::wstring_view title, std::wstring_view text);

  std::function<void()> onChange;
  bool OnCommand(WORD code, WORD id) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void PaintFrame();
  bool hot_ = false;
  int maxLength_ = 0;
};

}  // namespace ui
