#pragma once
// Status bar, progress bar and toolbar over the native common controls. The toolbar can paint
// the house gradient and tool-button selection (the style's toolbar colours).
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "Control.h"

namespace ui {

class StatusBar : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    std::vector<int> partWidths;  // -1 for the last part: up to the right edge
  };
  void Create(const CreateArgs& args);
  void SetParts(const std::vector<int>& widths);
  void SetPartText(int part, std::wstring_view text);
  std::wstring PartText(int part) const;
  // Follows the parent's new size; call from the parent's resize handler.
  void AutoSize();
};

class ProgressBar : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    int max = 100;
  };
  void Create(const CreateArgs& args);
  void SetRange(int min, int max);
  void SetPosition(int position);
  int Position() const;
};

class ToolBar : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
  };
  struct ButtonArgs {
    int command = 0;  // never 0
    std::wstring text;
    int image = I_IMAGENONE;
    bool separator = false;
  };
  void Create(const CreateArgs& args);
  void AddButton(const ButtonArgs& args);
  int ButtonCount() const;
  void SetButtonEnabled(int command, bool enabled);
  void SetButtonVisible(int command, bool visible);
  void SetButtonChecked(int command, bool checked);
  void SetButtonText(int command, std::wstring_view text);
  bool ButtonEnabled(int command) const;
  bool ButtonVisible(int command) const;
  bool ButtonChecked(int command) const;
  std::wstring ButtonText(int command) const;
  void SetImages(HIMAGELIST images);
  // The house look: the style's gradient behind the buttons and its selection colours.
  void SetGradient(bool on);
  bool Gradient() const noexcept { return gradient_; }
  void SetDoubleBuffered(bool on) override;

  std::function<void(int command)> onClick;
  // The tooltip of a button; empty leaves the toolbar's own (the button text).
  std::function<void(int command, std::wstring& tip)> onGetTip;

  bool OnCommand(WORD code, WORD id) override;
  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 private:
  bool gradient_ = false;
};

}  // namespace ui
