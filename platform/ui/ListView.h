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

struct ListGetTextEvent {
  int item = 0;
  int column = 0;
  std::wstring text;
};

class ListView : public Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};
    bool checkBoxes = false;
    bool ownerData = false;  // virtual list: texts come from onGetText
    bool multiSelect = true;
    bool showHeader = true;
  };
  void Create(const CreateArgs& args);

  int AddColumn(std::wstring_view caption, int width, int align = LVCFMT_LEFT);
  void DeleteColumn(int column);
  int ColumnCount() const;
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
  void SetVirtualCount(int count, DWORD flags = 0);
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
  void SetChecked(int item, bool checked);
  bool Checked(int item) const;
  bool HasCheckBoxes() const;
  void SetSmallImages(HIMAGELIST images);
  HIMAGELIST SmallImages() const;
  void SetExtendedStyle(DWORD mask, DWORD style);
  DWORD ExtendedStyle() const;

  std::function<void(ListItemChangedEvent&)> onItemChanged;
  std::function<void(ListCustomDrawEvent&)> onCustomDraw;
  std::function<void(ListGetTextEvent&)> onGetText;
  std::function<void(int column)> onColumnClick;
  std::function<void(int item)> onItemDoubleClick;

  bool OnNotify(NMHDR* hdr, LRESULT& result) override;

 protected:
  void OnDestroyed() override;

 private:
  LPARAM NewKey() noexcept { return ++lastKey_; }
  std::map<LPARAM, std::shared_ptr<void>> itemData_;
  LPARAM lastKey_ = 0;
  int updateDepth_ = 0;
};

}  // namespace ui
