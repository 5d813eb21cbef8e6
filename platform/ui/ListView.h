#pragma once
// Report-style list view over SysListView32: columns, items with sub-item texts, check boxes,
// selection, virtual item count and the custom-draw hook the house look paints through.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Control.h"

namespace ui {

class ImageList;

struct ListItemChangedEvent {
  int item = -1;
  UINT oldState = 0;
  UINT newState = 0;
};

struct ListCustomDrawEvent {
  NMLVCUSTOMDRAW* draw = nullptr;
  LRESULT result = CDRF_DODEFAULT;
  bool handled = false;
};

// What an owner-data (virtual) list asks of its page for one cell: the text and, for column 0,
// the image index in the small image list. `columnId` stays with a column when others are
// inserted or removed before it.
struct ListGetDispInfoEvent {
  int item = 0;
  int column = 0;
  int columnId = 0;
  bool wantText = false;
  bool wantImage = false;
  std::wstring text;
  int image = -1;
};

// Colours and font of a row (column -1) or of one cell, asked before it is drawn. Defaults mean
// "as the list draws it": CLR_DEFAULT colours, a null font.
struct ListCellStyleEvent {
  int item = 0;
  int column = -1;
  int columnId = -1;
  bool selected = false;
  COLORREF textColor = CLR_DEFAULT;
  COLORREF backColor = CLR_DEFAULT;
  HFONT font = nullptr;
};

class ListView : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    bool checkBoxes = false;
    bool ownerData = false;  // virtual list: the page keeps the rows, texts come from onGetDispInfo
    bool multiSelect = true;
    bool showHeader = true;
  };
  void Create(const CreateArgs& args);

  int AddColumn(std::wstring_view caption, int width, int align = LVCFMT_LEFT);
  // Inserts a column at an index (the end when beyond); id -1 gives the column its index as id.
  // Returns the new column's index, -1 on failure.
  int InsertColumn(int column, std::wstring_view caption, int width, int align = LVCFMT_LEFT, int id = -1);
  void DeleteColumn(int column);
  int ColumnCount() const;
  // The id the column was inserted with; the index for a column inserted past this wrapper.
  int ColumnId(int column) const;
  int ColumnOfId(int id) const;
  std::wstring ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER.
  int ColumnAlign(int column) const;
  HWND Header() const;

  int AddItem(std::wstring_view caption, const std::vector<std::wstring>& subItems = {});
  void SetItemText(int item, int column, std::wstring_view text);
  std::wstring ItemText(int item, int column) const;
  void DeleteItem(int item);
  void Clear();
  int ItemCount() const;
  // The row count of a virtual list. The selection within the new count, the focused row and the
  // top row stay where they were (the top row moves up only as far as the shorter list needs).
  void SetVirtualCount(int count, DWORD flags = LVSICF_NOSCROLL);
  RECT ItemRect(int item, int code = LVIR_BOUNDS) const;
  // The cell of a column (0 is the whole first column's cell as the list reports it).
  RECT SubItemRect(int item, int column, int code = LVIR_BOUNDS) const;
  int HitTest(POINT pt) const;
  int TopIndex() const;
  // Scrolls by pixels (report view: dy is rounded to whole rows by the list).
  void Scroll(int dx, int dy);
  // Stops and restarts painting around a batch of changes; the list repaints at the end.
  void BeginUpdate();
  void EndUpdate();

  // A value kept with an item for its whole life: released when the item is deleted, the list is
  // cleared or the window is destroyed. Not available in virtual lists.
  void SetItemData(int item, std::shared_ptr<void> data);
  std::shared_ptr<void> ItemData(int item) const;
  template <typename T>
  T* ItemDataAs(int item) const {
    return static_cast<T*>(ItemData(item).get());
  }
  // The key that stays with an item while the rows move (sorting); 0 for virtual lists.
  LPARAM ItemKey(int item) const;
  // Sorts the rows by a comparison of two item keys (negative, 0, positive).
  void SortItems(const std::function<int(LPARAM keyA, LPARAM keyB)>& compare);

  void SetSelected(int item, bool selected);
  bool Selected(int item) const;
  int SelectedCount() const;
  int NextSelected(int after) const;
  // Selects every row (also Ctrl+A in a multi-select list).
  void SelectAll();
  int FocusedItem() const;
  void SetFocusedItem(int item);
  // Rows that fit the client area in whole.
  int VisibleRowCount() const;
  void SetChecked(int item, bool checked);
  bool Checked(int item) const;
  bool HasCheckBoxes() const;
  void SetSmallImages(HIMAGELIST images);
  HIMAGELIST SmallImages() const;
  void SetExtendedStyle(DWORD mask, DWORD style);
  DWORD ExtendedStyle() const;
  void SetDoubleBuffered(bool on) override;
  bool OwnerData() const;

  std::function<void(ListItemChangedEvent&)> onItemChanged;
  std::function<void(ListCustomDrawEvent&)> onCustomDraw;
  std::function<void(ListGetDispInfoEvent&)> onGetDispInfo;
  // Per-row and per-cell colours and fonts; the house drawing asks it too.
  std::function<void(ListCellStyleEvent&)> onGetCellStyle;
  std::function<void(int column)> onColumnClick;
  std::function<void(int item)> onItemDoubleClick;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnDestroyed() override;

 private:
  LPARAM NewKey() noexcept { return ++lastKey_; }
  bool CellStyleDraw(NMLVCUSTOMDRAW* cd, LRESULT& result);
  void KeepTopRow(int top);
  std::vector<int> columnIds_;
  std::map<LPARAM, std::shared_ptr<void>> itemData_;
  LPARAM lastKey_ = 0;
  int updateDepth_ = 0;
};

}  // namespace ui
