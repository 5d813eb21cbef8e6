#pragma once
// Combo box over the native COMBOBOX class; a drop-down list can be owner-drawn in the house
// look (fixed item height, the selected item painted selected, never with a focus frame).
#include <functional>
#include <string>
#include <vector>

#include "Control.h"

namespace ui {

class ComboBox : public Control {
 public:
  enum class Kind { DropDown, DropDownList };
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{};  // height includes the dropped list
    Kind kind = Kind::DropDownList;
    std::vector<std::wstring> items;
    bool ownerDraw = false;
    int itemHeight = 14;
  };
  void Create(const CreateArgs& args);

  Kind GetKind() const noexcept { return kind_; }
  bool OwnerDrawn() const noexcept { return ownerDraw_; }
  // Rebuilds a drop-down list as an owner-drawn one, keeping items, selection and place (the style
  // of a combo box window cannot change after creation).
  void MakeOwnerDrawn(int itemHeight);

  int Add(std::wstring_view text);
  void Clear();
  int Count() const;
  std::wstring Item(int index) const;
  void SetItemIndex(int index);
  int ItemIndex() const;
  int ItemHeight() const;

  std::function<void()> onChange;
  bool OnCommand(WORD code, WORD id) override;
  bool OnDrawItem(DRAWITEMSTRUCT* dis) override;

 private:
  void CreateWindowOf(HWND parent, const RECT& rc);
  Kind kind_ = Kind::DropDownList;
  bool ownerDraw_ = false;
  int itemHeight_ = 14;
};

}  // namespace ui
