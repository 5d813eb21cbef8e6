#pragma once
// Actions: one command with its caption, hint, enabled, visible and checked state and shortcut,
// offered on toolbar buttons, popup-menu items and keys that all follow the action's state. An
// update pass (on demand, or whenever the module's loops go idle) asks every action's onUpdate to
// re-evaluate its state.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class Form;
class ToolBar;
class PopupMenu;

// A key with accelerator modifiers (FCONTROL, FSHIFT, FALT); key 0 is no shortcut.
struct ShortCut {
  WORD key = 0;
  BYTE modifiers = 0;
  bool operator==(const ShortCut&) const = default;
};
// "Ctrl+Shift+F5" as menus show it.
std::wstring ShortCutText(ShortCut shortCut);

class ActionList;

class Action {
 public:
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  const std::wstring& Name() const noexcept { return name_; }
  // The command id its toolbar buttons and menu items carry (never 0).
  int Command() const noexcept { return command_; }

  void SetCaption(std::wstring caption);
  const std::wstring& Caption() const noexcept { return caption_; }
  void SetHint(std::wstring hint) { hint_ = std::move(hint); }
  const std::wstring& Hint() const noexcept { return hint_; }
  void SetEnabled(bool enabled);
  bool Enabled() const noexcept { return enabled_; }
  void SetVisible(bool visible);
  bool Visible() const noexcept { return visible_; }
  void SetChecked(bool checked);
  bool Checked() const noexcept { return checked_; }
  void SetShortCut(ShortCut shortCut) noexcept { shortCut_ = shortCut; }
  ShortCut GetShortCut() const noexcept { return shortCut_; }

  // Updates the action, then runs onExecute when it is enabled; true when it ran. A hidden action
  // still runs: pages execute hidden actions from code.
  bool Execute();
  // Runs onUpdate, which sets the state from the page's data.
  void Update();

  std::function<void(Action&)> onExecute;
  std::function<void(Action&)> onUpdate;

 private:
  friend class ActionList;
  Action(ActionList& list, std::wstring name, int command) : list_(list), name_(std::move(name)), command_(command) {}

  ActionList& list_;
  std::wstring name_;
  int command_;
  std::wstring caption_;
  std::wstring hint_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  ShortCut shortCut_;
};

class ActionList {
 public:
  struct ActionArgs {
    std::wstring name;
    std::wstring caption;
    std::wstring hint;
    ShortCut shortCut;
    std::function<void(Action&)> onExecute;
    std::function<void(Action&)> onUpdate;
  };

  ActionList();
  ~ActionList();
  ActionList(const ActionList&) = delete;
  ActionList& operator=(const ActionList&) = delete;

  Action& Add(ActionArgs args);
  Action* Find(std::wstring_view name) const;
  Action* FindCommand(int command) const;
  const std::vector<std::unique_ptr<Action>>& Actions() const noexcept { return actions_; }

  // A toolbar button for the action: it shows the caption, the hint as its tooltip and the state,
  // and a click executes the action.
  void AddToolButton(ToolBar& bar, Action& action, int image = -2 /* I_IMAGENONE */);
  // A menu item for the action; the menu updates the actions and takes their state when it pops up.
  void AddMenuItem(PopupMenu& menu, Action& action);
  // The keys pressed in the form's windows run the actions' shortcuts, whatever loop handles them
  // (a plug-in page's keys arrive through its host's loop).
  void AttachShortCuts(Form& form);

  // The update pass: every action's onUpdate, and the bound controls follow.
  void Update();
  void SetUpdateOnIdle(bool on);
  bool ExecuteCommand(int command);
  // True when the key message is the shortcut of an enabled action, which then ran.
  bool HandleShortCut(const MSG& msg);

 private:
  friend class Action;
  void Changed(const Action& action);

  std::vector<std::unique_ptr<Action>> actions_;
  std::multimap<int, HWND> toolButtons_;  // command -> toolbar window
  std::vector<HWND> hookedBars_;
  std::vector<HWND> shortCutForms_;
  // Handlers given to toolbars and menus hold this, so they do nothing once the list is gone.
  std::shared_ptr<ActionList*> self_;
  bool onIdle_ = false;
};

}  // namespace ui
