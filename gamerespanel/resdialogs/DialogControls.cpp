/*
 * Wraps native Windows controls for the resource dialogs. The combo boxes of a list column are
 * made on demand by a factory given to the cell container, which also asks for each one's
 * rectangle through OnPosition. The check box and progress bar keep no state of their own: each
 * getter and setter is a message to the window.
 */
#include "DialogControls.h"

#include <commctrl.h>

#include <stdexcept>

#include "ui/TesselVclStyle.h"

namespace resdialogs {

namespace {
constexpr int kFieldHeight = 22;
// The window of a drop-down list also holds its dropped list; the field keeps its own height.
constexpr int kDroppedHeight = 160;
}  // namespace

TListCellCombos::TListCellCombos(ui::ListView& list, int column, std::function<void(RECT&)> place,
                                 std::function<void(int row)> onChange)
    : cells_(list, column, [onChange](ui::ListView& parent, int row) {
        auto combo = std::make_unique<ui::ComboBox>();
        combo->Create({.parent = parent.Handle(), .bounds = {0, 0, 80, kDroppedHeight}});
        TTesselComboBox::SetTesselStyle(*combo);
        // Item -1 addresses the selection field, not the rows of the dropped list. It gets 22 - 6
        // = 16 pixels, as the combo draws its frame outside this height.
        SendMessageW(combo->Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kFieldHeight - 6);
        if (onChange) combo->onChange = [onChange, row] { onChange(row); };
        return std::unique_ptr<ui::Control>(std::move(combo));
      }) {
  cells_.OnPosition = [place](TControlInListView&, int, ui::Control&, RECT& rect) {
    if (place) place(rect);
    // Must come after place, which may set the bottom to the field's height and so leave no room
    // for the dropped list.
    rect.bottom = rect.top + kDroppedHeight;
  };
}

ui::ComboBox& TListCellCombos::Attach(int row) {
  ui::Control* control = cells_.AttachControl(row);
  if (!control) throw std::runtime_error("list cell combo box not created");
  // The cast holds because the factory in the constructor makes nothing but combo boxes.
  return static_cast<ui::ComboBox&>(*control);
}

ui::ComboBox* TListCellCombos::Combo(int row) const { return static_cast<ui::ComboBox*>(cells_.GetControl(row)); }

void CenteredComboPlace(RECT& cell) {
  // In a cell from 0 to 30 the field runs from 4 to 26. The bottom is derived from the top already
  // moved.
  cell.top += (cell.bottom - cell.top - kFieldHeight) / 2;
  cell.bottom = cell.top + kFieldHeight;
  cell.left += 3;
  cell.right -= 2;
}

void TTriStateCheckBox::Create(HWND parent, const RECT& bounds, std::wstring_view text) {
  CreateNative(L"BUTTON", parent, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTO3STATE, 0, bounds, text);
}

TTriStateCheckBox::TState TTriStateCheckBox::State() const {
  return static_cast<TState>(SendMessageW(Handle(), BM_GETCHECK, 0, 0));
}

void TTriStateCheckBox::SetState(TState state) { SendMessageW(Handle(), BM_SETCHECK, state, 0); }

// BS_AUTO3STATE has the button advance its state by itself, so State() already gives the new value
// inside onClick.
bool TTriStateCheckBox::OnCommand(WORD code, WORD) {
  if (code != BN_CLICKED) return false;
  if (onClick) onClick();
  return true;
}

void TProgressBar::Create(HWND parent, const RECT& bounds) {
  // Created without WS_VISIBLE, so the bar stays hidden until it is shown.
  CreateNative(PROGRESS_CLASSW, parent, WS_CHILD, 0, bounds);
}

void TProgressBar::SetRange(int max) { SendMessageW(Handle(), PBM_SETRANGE32, 0, max); }
void TProgressBar::SetPosition(int position) { SendMessageW(Handle(), PBM_SETPOS, position, 0); }
int TProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

}  // namespace resdialogs
