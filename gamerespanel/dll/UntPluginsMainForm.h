#pragma once
// TFrmOutMainForm: the borderless form that fills the host's page. It has three panels (side
// bar, workspace, status bar), each hosting the sub-form whose class is registered under its
// name; this library registers only "TfrmWorkSpace", so the workspace panel alone is shown.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/Form.h"
#include "ui/Panel.h"

using TSubFormClass = std::function<std::unique_ptr<ui::Panel>()>;

// The class registry the outer form looks sub-forms up in (filled by the units at library start).
void RegisterSubFormClass(std::wstring_view className, TSubFormClass create);
void UnregisterSubFormClass(std::wstring_view className);

class TFrmOutMainForm : public ui::Form {
 public:
  enum Slot { kSideBar, kWorkSpace, kStatusBar, kSlotCount };

  ~TFrmOutMainForm() override;
  // Parented to owner when it is neither 0 nor -1, else a top-level form.
  void CreateForHost(HWND owner);
  // The sub-form of a slot, or null.
  ui::Panel* SubForm(Slot slot) const { return subForms_[slot].get(); }
  ui::Panel& SlotPanel(Slot slot) { return panels_[slot]; }

 private:
  void CreateSubForm(Slot slot, const wchar_t* className);
  void Layout();

  ui::Panel panels_[kSlotCount];
  std::unique_ptr<ui::Panel> subForms_[kSlotCount];
  bool shown_[kSlotCount] = {};  // a panel whose class was found (the others are hidden)
};
