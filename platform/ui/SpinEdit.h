#pragma once
// A whole-number edit with up/down arrows that keeps its value inside [min, max]: the arrows stop
// at the ends, and typed text outside the range is corrected when the edit loses the focus or
// the value is read.
#include <windows.h>

#include "Edit.h"

namespace ui {

class SpinEdit : public Edit {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};  // the edit and its arrows together
    int minValue = 0;
    int maxValue = 100;
    int value = 0;
  };
  void Create(const CreateArgs& args);

  int Value() const;
  void SetValue(int value);
  int MinValue() const noexcept { return min_; }
  int MaxValue() const noexcept { return max_; }

  bool OnCommand(WORD code, WORD id) override;

 private:
  int Clamp(int value) const noexcept;
  HWND arrows_ = nullptr;  // a child of the edit's parent, destroyed with it
  int min_ = 0;
  int max_ = 100;
};

}  // namespace ui
