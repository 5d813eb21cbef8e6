#pragma once
// Small controls of the resource dialogs: drop-down lists in one column of a list view (one per
// row, in the house combo style, a change reporting its row), a three-state check box and a
// progress bar.
#include <functional>
#include <memory>

#include "ui/ControlInListView.h"
#include "ui/ComboBox.h"
#include "ui/ListView.h"

namespace resdialogs {

class TListCellCombos {
 public:
  // place: where the combo sits in its cell (the cell rectangle in, the field's rectangle out).
  TListCellCombos(ui::ListView& list, int column, std::function<void(RECT&)> place,
                  std::function<void(int row)> onChange);
  // The row's combo, made and placed when the row has none yet.
  ui::ComboBox& Attach(int row);
  ui::ComboBox* Combo(int row) const;
  void Clear() { cells_.ClearItemControls(); }

 private:
  TControlInListView cells_;
};

// A field 22 pixels high, centred in the cell, 3 pixels in from the left and 2 from the right.
void CenteredComboPlace(RECT& cell);

// A check box with a third, undecided state.
class TTriStateCheckBox : public ui::Control {
 public:
  enum TState { cbUnchecked = BST_UNCHECKED, cbChecked = BST_CHECKED, cbGrayed = BST_INDETERMINATE };
  void Create(HWND parent, const RECT& bounds, std::wstring_view text);
  TState State() const;
  void SetState(TState state);

  std::function<void()> onClick;
  bool OnCommand(WORD code, WORD id) override;
};

class TProgressBar : public ui::Control {
 public:
  void Create(HWND parent, const RECT& bounds);
  void SetRange(int max);
  void SetPosition(int position);
  int Position() const;
};

}  // namespace resdialogs
