#pragma once
// Report-style list view over SysListView32: columns, items with sub-item texts, check boxes,
// selection, virtual item count and the custom-draw hook the house look paints through.
#include <windows.h>
#include <commctrl.h>

#include <functional>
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
  int ColumnCount() const;
  std::wstring ColumnCaption(int column) const;
  int ColumnWidth(int column) const;
  HWND Header() const;

  int AddItem(std::wstring_view caption, const std::vector<std::wstring>& subItems = {});
  void SetItemText(int item, int column, std::wstring_view text);
  std::wstring ItemText(int item, int column) const;
  void DeleteItem(int item);
  void Clear();
  int ItemCount() const;
  void SetVirtualCount(int count, DWORD flags = 0);
  RECT ItemRect(int item, int code = LVIR_BOUNDS) const;
  int HitTest(POINT pt) const;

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
};

}  // namespace ui
