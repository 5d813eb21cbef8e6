#pragma once
// A top-level window that owns its controls (as members or unique_ptrs) and is shown modeless
// or modal. Never delete a form inside its own handler: post, and delete from the loop.
#include <windows.h>

#include <functional>
#include <string>

#include "Control.h"
#include "base/UniqueHandle.h"

namespace ui {

class Canvas;
class Button;

// Modal results; the values are the system message box's answers.
enum ModalResult : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrClose = 8, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14,
};

struct CloseEvent {
  bool canClose = true;
};

struct PaintEvent {
  Canvas& canvas;
  RECT area;
};

// Size limits of a form; 0 means no limit.
struct SizeConstraints {
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
};

class Form : public Control {
 public:
  struct CreateArgs {
    HWND owner = nullptr;  // null: the application window
    std::wstring caption;
    int clientWidth = 400;
    int clientHeight = 300;
    bool sizeable = false;
    bool popup = false;  // no caption and no border (the console's main window draws its own)
    bool centered = true;
  };

  Form() = default;
  ~Form() override;

  void Create(const CreateArgs& args);

  void Show();
  void Hide();
  // Asks onCloseQuery, then closes: a modal form ends with mrCancel, a modeless one is hidden.
  void Close();
  int ShowModal();
  bool Modal() const noexcept { return modal_; }
  void SetModalResult(int result) noexcept { modalResult_ = result; }
  int GetModalResult() const noexcept { return modalResult_; }

  void SetClientSize(int width, int height);
  void CenterOnScreen();
  void SetColor(COLORREF color);
  COLORREF Color() const noexcept { return color_; }
  void SetConstraints(const SizeConstraints& c) noexcept { constraints_ = c; }
  const SizeConstraints& Constraints() const noexcept { return constraints_; }
  // Sizeable frame with only the system menu among the caption buttons, or a fixed dialog frame.
  void SetSizeable(bool sizeable);

  // Enter presses the default button, Esc the cancel button.
  void SetDefaultButton(Button* button) noexcept { defaultButton_ = button; }
  void SetCancelButton(Button* button) noexcept { cancelButton_ = button; }
  Button* DefaultButton() const noexcept { return defaultButton_; }
  Button* CancelButton() const noexcept { return cancelButton_; }
  // With key preview, onKeyDown sees the keys of every control of the form first.
  void SetKeyPreview(bool on) noexcept { keyPreview_ = on; }

  // The loop's hook for keyboard messages of this form's windows.
  virtual bool PreTranslate(MSG& msg);
  HBRUSH BackgroundBrush() const override { return brush_.get(); }

  std::function<void(CloseEvent&)> onCloseQuery;
  std::function<void()> onClose;
  std::function<void()> onShow;
  std::function<void()> onResize;
  std::function<void(PaintEvent&)> onPaint;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void EraseBackground(HDC dc, const RECT& client) override;

 private:
  COLORREF color_ = 0;
  bool modal_ = false;
  bool keyPreview_ = false;
  int modalResult_ = mrNone;
  SizeConstraints constraints_;
  Button* defaultButton_ = nullptr;
  Button* cancelButton_ = nullptr;
  base::UniqueBrush brush_;
};

// The form that contains a control, or nullptr.
Form* ParentForm(const Control& control) noexcept;

}  // namespace ui
