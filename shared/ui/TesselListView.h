#pragma once
// The house look of list views: flat report lists with grid lines, 25-pixel rows, a 25-pixel
// header that draws its own sections and sort marks, a drawn check-box column whose clicks a
// handler can veto and that spreads over a multi-selection, and per-list drawing and colour
// handlers kept as extra data of the list window.
#include <windows.h>

#include <functional>
#include <string_view>

#include "ui/ListView.h"

namespace TTesselListView {

enum TColumnSort { csSortDown = 0, csSortUp = 1, csNone = 2 };

// Handlers of one list window, created on first request and released with the window.
struct TListViewExtraData {
  std::function<void(ui::ListView& list, int item)> FOnBeforeTesselCustomDrawItem;
  std::function<void(ui::ListView& list, int item)> FOnAfterTesselCustomDrawItem;
  // Gets the text colour of a cell before it is drawn and may change it.
  std::function<void(ui::ListView& list, int item, int column, COLORREF& color)> FOnChangeFontColor;
  // Gets the check state a click gives the item; true applies the state it leaves in `checked`
  // (set it back to veto the click), false leaves the clicked state as it is.
  std::function<bool(ui::ListView& list, int item, bool& checked)> FOnCheckStateChanged;
};
using TChangeFontColorEvent = decltype(TListViewExtraData::FOnChangeFontColor);
using TCheckStateChangedEvent = decltype(TListViewExtraData::FOnCheckStateChanged);

// Rows are white; the grid, selection and text colours come from the active style.
constexpr COLORREF kRowColor = RGB(0xFF, 0xFF, 0xFF);
constexpr int kRowHeight = 25;
constexpr int kHeaderHeight = 25;
constexpr int kCheckBoxSize = 13;

void SetTesselStyle(ui::ListView& list);
void SetTesselStyle2(ui::ListView& list, bool ownerDraw);
void SetColumnHeight(ui::ListView& list, int height);
void SetItemHint(ui::ListView& list, bool enabled);
RECT GetItemCheckBoxRect(ui::ListView& list, int item);
TListViewExtraData& GetExtraData(ui::ListView& list);
// Extra data of a window, or nullptr when none was requested.
TListViewExtraData* FindExtraData(HWND list) noexcept;
void DeselectAll(ui::ListView& list);
void SetAllChecked(ui::ListView& list, bool checked);
// 0: empty list or none checked; 1: all checked; 2: mixed.
int GetCheckState(ui::ListView& list);
void ClearSortArrows(ui::ListView& list);
int IndexOfColumnCaption(ui::ListView& list, std::wstring_view caption);
void SetVirtualItemCount(ui::ListView& list, int count);
void SetSortArrow(ui::ListView& list, int column, TColumnSort sort);
TColumnSort GetSortArrow(ui::ListView& list, int column);
void SetSortArrowByCaption(ui::ListView& list, std::wstring_view caption, TColumnSort sort);
void SetOnChangeFontColor(ui::ListView& list, TChangeFontColorEvent handler);
TCheckStateChangedEvent GetOnCheckStateChanged(ui::ListView& list);
void SetOnCheckStateChanged(ui::ListView& list, TCheckStateChangedEvent handler);
void ScrollItemToTop(ui::ListView& list, int item);

// The item-drawing event that the house look installs: whole rows drawn by the house.
void TesselCustomDrawItem(ui::ListView& list, ui::ListCustomDrawEvent& e);

// The module's pictures and the row-height image list; made and freed by the style unit.
void LoadResources();
void FreeResources() noexcept;
// The shared 1 x 25 image list (null before LoadResources).
HIMAGELIST RowHeightImages() noexcept;

}  // namespace TTesselListView
