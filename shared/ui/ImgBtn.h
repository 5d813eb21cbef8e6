/*
 * Declares a picture button whose look depends on two enums, the layout and the state, and whose
 * click is reported through a std::function. Callers create the window, set pictures and caption
 * in any order, and assign onClick; the setters trigger the repainting.
 */
#pragma once
// The picture button: one of four pictures by mouse state, with an optional caption beside,
// above, below or over the picture. Used for caption-bar buttons and the pages' picture buttons.
#include <functional>
#include <string>

#include "ui/Control.h"
#include "ui/Picture.h"

// Says where the picture stands relative to the caption; ilCenter puts the caption over it.
enum TImageLayout { ilLeft = 0, ilRight = 1, ilAbove = 2, ilBellow = 3, ilCenter = 4 };
// The values index the picture table in CurrentPicture, so both must change together.
enum TButtonState { bsNormal = 0, bsOver = 1, bsDown = 2, bsDisable = 3 };

class TCustomImageButton : public ui::Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    std::wstring caption;
    bool autoSize = false;
  };
  void Create(const CreateArgs& args);

  void SetImageNormal(const ui::Picture* value);
  void SetImageOver(const ui::Picture* value);
  void SetImageDown(const ui::Picture* value);
  void SetImageDisable(const ui::Picture* value);
  const ui::Picture& ImageNormal() const noexcept { return FImageNormal; }
  const ui::Picture& ImageOver() const noexcept { return FImageOver; }
  const ui::Picture& ImageDown() const noexcept { return FImageDown; }
  const ui::Picture& ImageDisable() const noexcept { return FImageDisable; }

  void SetImageLayout(TImageLayout value);
  TImageLayout ImageLayout() const noexcept { return FImageLayout; }
  // Changes the look alone: setting bsDisable here does not disable the window, which is
  // SetButtonEnabled's work.
  void SetButtonState(TButtonState value);
  TButtonState ButtonState() const noexcept { return FButtonState; }
  void SetCaption(const std::wstring& value);
  const std::wstring& Caption() const noexcept { return FCaption; }
  void SetMargin(int value);
  int Margin() const noexcept { return FMargin; }
  void SetSpacing(int value);
  int Spacing() const noexcept { return FSpacing; }
  void SetAutoSize(bool value);
  bool AutoSize() const noexcept { return autoSize_; }
  void SetButtonEnabled(bool enabled);

  bool IsOnControl(int x, int y) const;
  // The picture that Paint shows now (the normal one when the state's picture is empty).
  const ui::Picture* CurrentPicture() const;

  // Runs when the left button is released inside an enabled button that was also pressed there;
  // may be left empty.
  std::function<void()> onClick;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void Paint(HDC dc);
  void AdjustSize();
  void SetImage(ui::Picture& target, const ui::Picture* value);

  ui::Picture FImageNormal;
  ui::Picture FImageOver;
  ui::Picture FImageDown;
  ui::Picture FImageDisable;
  TImageLayout FImageLayout = ilLeft;
  TButtonState FButtonState = bsNormal;
  // True while a leave notification is pending.
  bool FIsMouseOver = false;
  std::wstring FCaption;
  // Pixels between the button's edge and the picture, on top of a fixed 2; ilCenter ignores it.
  int FMargin = 0;
  // Pixels between picture and caption; ilCenter ignores it too.
  int FSpacing = 0;
  bool autoSize_ = false;
  bool pressed_ = false;
};

class TImageButton : public TCustomImageButton {};
