#pragma once
// Helpers that pages attach to their list views: controls embedded in a column
// (TControlInListView), a selection kept across a refill (TRestoreSelectItem) and click-to-sort
// with typed columns (TSortWithColumn).
#include <windows.h>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "TesselListView.h"
#include "base/DateTime.h"
#include "base/StringList.h"
#include "ui/Control.h"
#include "ui/ListView.h"

using TSubItemIndexNumber = int;  // 0..15
using TSubItemIndexSet = std::bitset<16>;
TSubItemIndexSet MakeSubItemSet(std::initializer_list<TSubItemIndexNumber> indexes);

using TItemToStrFunc = std::function<std::wstring(ui::ListView& list, int item)>;

class TControlInListView {
 public:
  // Makes the control of one item, created as a child of the list.
  using TControlClass = std::function<std::unique_ptr<ui::Control>(ui::ListView& list, int item)>;
  using TNewControlEvent = std::function<std::unique_ptr<ui::Control>(TControlInListView& sender, int item)>;
  using TAfterCreateEvent = std::function<void(TControlInListView& sender, int item, ui::Control& control)>;
  using TPositionEvent = std::function<void(TControlInListView& sender, int item, ui::Control& control, RECT& rect)>;
  using TVisibleEvent = std::function<void(TControlInListView& sender, int item, ui::Control& control, bool& visible)>;

  TControlInListView(ui::ListView& list, int subItem, TControlClass controlClass);
  virtual ~TControlInListView();
  TControlInListView(const TControlInListView&) = delete;
  TControlInListView& operator=(const TControlInListView&) = delete;

  ui::Control* AttachControl(int item);
  void SetControlPosition();
  void SetControlVisible();
  int IndexOf(const ui::Control* control) const;
  ui::Control* GetControl(int index) const;
  void SetControl(int index, std::unique_ptr<ui::Control> value);
  // Frees every control, empties the slots and deletes all items of the list.
  void ClearItemControls();

  // The list, or nullptr once its window is gone.
  ui::ListView* Parent() const { return FListView.get(); }
  int SubItemIndex() const { return FSubItem; }
  int Count() const { return static_cast<int>(FControlList.size()); }

  TNewControlEvent OnNewControl;
  TAfterCreateEvent OnAfterCreate;
  TPositionEvent OnPosition;
  TVisibleEvent OnVisible;

 protected:
  virtual std::unique_ptr<ui::Control> DoNewControl(int item);
  virtual void DoAfterCreate(int item, ui::Control& control);
  virtual void DoPosition(int item, ui::Control& control, RECT& rect);
  virtual void DoVisible(int item, ui::Control& control, bool& visible);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) noexcept;
  void AfterMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  void PlaceControl(ui::ListView& list, int item, ui::Control& control);
  bool CellVisible(ui::ListView& list, int item) const;

  // The list may go first: its window handle is checked before every use.
  ui::ControlRef<ui::ListView> FListView;
  int FSubItem;
  TControlClass FControlClass;
  int FListViewHeaderHeight = 0;
  bool FHooked = false;
  // One slot per item index; the helper owns the controls.
  std::vector<std::unique_ptr<ui::Control>> FControlList;
};

class TRestoreSelectItem {
 public:
  void Save(ui::ListView& list, TSubItemIndexSet subItems);
  void Save(ui::ListView& list, TItemToStrFunc customFunc);
  void Restore();
  static void CancelSelected(ui::ListView& list);

 private:
  std::wstring KeyOf(ui::ListView& list, int item) const;

  ui::ControlRef<ui::ListView> FListView;
  TSubItemIndexSet FSaveSubItemSet;
  TStringList FSaveCaptions;
  TItemToStrFunc FCustomFunc;
};

class TSortWithColumn {
 public:
  enum TDataType { dtString, dtNumber, dtDateTime, dtVersion };
  using TColumnSort = TTesselListView::TColumnSort;

  // Raises "ListView is null." for a null list.
  TSortWithColumn(ui::ListView* list, int defaultIndex, bool defaultAscending);
  // Gives the list its previous column-click handler back (when the list is still there).
  ~TSortWithColumn();
  TSortWithColumn(const TSortWithColumn&) = delete;
  TSortWithColumn& operator=(const TSortWithColumn&) = delete;

  void Sort();
  void Sort(int index, bool ascending);
  TColumnSort GetColumnSort(int index) const;
  void SetColumnSort(int index, TColumnSort sort);
  TDataType GetDataType(int index) const;
  void SetDataType(int index, TDataType value);
  void BatchSetDataType(const std::vector<TDataType>& types);

  int CurrentIndex() const { return FCurrentIndex; }
  bool CurrentAscending() const { return FCurrentAscending; }
  size_t DataTypeCapacity() const { return FDataType.size(); }

  // The comparison of two texts of one type (descending not applied); `now` stands in for
  // dates that do not parse.
  static int CompareTexts(const std::wstring& a, const std::wstring& b, TDataType type, TDateTime now);

 private:
  void OnColumnClick(int column);
  struct ClickLink;
  struct ClickHandler;

  int FDefaultIndex;
  bool FDefaultAscending;
  int FCurrentIndex;
  bool FCurrentAscending;
  std::vector<TDataType> FDataType;
  ui::ControlRef<ui::ListView> FOwner;
  // Shared with the handler installed in the list; it outlives this sorter when a later handler
  // still chains to it, and then passes clicks on to the old handler only.
  std::shared_ptr<ClickLink> FLink;
};
