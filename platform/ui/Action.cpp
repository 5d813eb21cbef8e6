/*
 * Puts one set of commands behind toolbar buttons, menu items and shortcut keys. A setter that
 * changes an action reports to its list, which pushes the new state to the toolbar buttons; menus
 * take theirs when they open. Clicks, choices and keys come back through the list to the action's
 * Execute, which refreshes the state before deciding whether to run. Handlers left on controls
 * hold only a weak reference, so a list may be destroyed before the controls it serves. The
 * shortcut table and its hook are process globals without a lock, so lists must stay on one UI
 * thread.
 */
#include "Action.h"

#include <commctrl.h>

#include <algorithm>

#include "Application.h"
#include "Bars.h"
#include "Control.h"
#include "Form.h"
#include "Guard.h"
#include "Menu.h"

namespace ui {
namespace {

using WeakList = std::weak_ptr<ActionList*>;

// The shared pointer owns a pointer to the list, not the list itself. Locking it tells whether the
// list still exists but does not keep it alive. The result is null once the list's destructor has
// reset its self_.
ActionList* Alive(const WeakList& weak) {
  auto strong = weak.lock();
  return strong ? *strong : nullptr;
}

std::wstring MenuText(const Action& action) {
  // Windows menus align the text after a tab in a column of its own.
  const ShortCut sc = action.GetShortCut();
  return sc.key ? action.Caption() + L"\t" + ShortCutText(sc) : action.Caption();
}

// The handlers that a list puts on toolbars and menus; their type tells that a control already
// has one, and each passes what is not an action's to the handler that was there before.
// A toolbar click or a menu choice.
struct CommandRoute {
  WeakList list;
  std::function<void(int)> previous;
  void operator()(int command) const {
    if (ActionList* l = Alive(list); l && l->FindCommand(command)) {
      // A known command counts as handled even when the action is disabled and does nothing; the
      // previous handler sees only commands that the list does not know.
      l->ExecuteCommand(command);
      return;
    }
    if (previous) previous(command);
  }
};

struct BarTip {
  WeakList list;
  std::function<void(int, std::wstring&)> previous;
  void operator()(int command, std::wstring& tip) const {
    if (ActionList* l = Alive(list))
      if (Action* a = l->FindCommand(command); a && !a->Hint().empty()) {
        tip = a->Hint();
        return;
      }
    // Also reached when the action is known but has no hint.
    if (previous) previous(command, tip);
  }
};

struct MenuPopup {
  WeakList list;
  std::function<void(PopupMenu&)> previous;
  void operator()(PopupMenu& menu) const {
    if (ActionList* l = Alive(list)) {
      // The update handlers run before the states are copied, so the menu opens with current
      // values, not those of the last idle pass.
      l->Update();
      for (MenuItem& item : menu.items) {
        const Action* a = l->FindCommand(item.command);
        if (!a) continue;
        item.text = MenuText(*a);
        item.enabled = a->Enabled();
        item.visible = a->Visible();
        item.checked = a->Checked();
      }
    }
    // Unlike a click, this is always passed on. The earlier handler runs last, so it sees the
    // refreshed items and can still change them.
    if (previous) previous(menu);
  }
};

// Key routing for forms with shortcuts. A thread message hook sees every key that any loop of
// the thread takes from the queue, so a plug-in page's shortcuts work inside its host's loop,
// which knows nothing of the page's forms.
struct ShortCutForm {
  HWND form;
  WeakList list;
};
std::vector<ShortCutForm> gShortCutForms;
HHOOK gKeyHook = nullptr;

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) noexcept {
  // The hook also sees messages that a loop merely peeks at and leaves in the queue; acting on
  // those would run an action twice for one key press.
  if (code == HC_ACTION && wp == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lp);
    if (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) {
      // The callback is noexcept, so an exception from an action's handler that got out of it
      // would end the process.
      Guard(L"ActionList.KeyHook", 0, [&] {
        const HWND desktop = GetDesktopWindow();
        // Climbs from the window with the key to its parents, so the innermost form gets the first
        // chance. GA_PARENT does not lead to owners, so a key pressed in a dialog does not reach
        // the form that owns it.
        for (HWND h = msg->hwnd; h && h != desktop; h = GetAncestor(h, GA_PARENT)) {
          // A copy: an action may close its form and so change the table.
          const std::vector<ShortCutForm> forms = gShortCutForms;
          for (const ShortCutForm& f : forms) {
            ActionList* l = f.form == h ? Alive(f.list) : nullptr;
            if (l && l->HandleShortCut(*msg)) {
              msg->message = WM_NULL;  // taken: the focused control never sees the key
              return 0;
            }
          }
        }
        return 0;
      });
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// Keeps the hook installed exactly while the table has entries. Call it after every change to the
// table; a call with nothing to change does nothing.
void UpdateKeyHook() {
  if (!gShortCutForms.empty() && !gKeyHook) {
    gKeyHook = SetWindowsHookExW(WH_GETMESSAGE, &KeyHook, nullptr, GetCurrentThreadId());
  } else if (gShortCutForms.empty() && gKeyHook) {
    UnhookWindowsHookEx(gKeyHook);
    gKeyHook = nullptr;
  }
}

BYTE PressedModifiers() {
  BYTE mods = 0;
  // A negative result means the key is down. GetKeyState follows the messages taken from the
  // queue, so it fits the key being handled even if the modifier has been released since.
  if (GetKeyState(VK_CONTROL) < 0) mods |= FCONTROL;
  if (GetKeyState(VK_SHIFT) < 0) mods |= FSHIFT;
  if (GetKeyState(VK_MENU) < 0) mods |= FALT;
  return mods;
}

}  // namespace

std::wstring ShortCutText(ShortCut sc) {
  if (!sc.key) return {};
  std::wstring text;
  if (sc.modifiers & FCONTROL) text += L"Ctrl+";
  if (sc.modifiers & FSHIFT) text += L"Shift+";
  if (sc.modifiers & FALT) text += L"Alt+";
  // Virtual key codes of letters and digits equal their character codes.
  if ((sc.key >= 'A' && sc.key <= 'Z') || (sc.key >= '0' && sc.key <= '9')) return text + static_cast<wchar_t>(sc.key);
  // F5, for example, is four above VK_F1, and the added one gives 5.
  if (sc.key >= VK_F1 && sc.key <= VK_F24) return text + L"F" + std::to_wstring(sc.key - VK_F1 + 1);
  switch (sc.key) {
    case VK_DELETE:
      return text + L"Del";
    case VK_INSERT:
      return text + L"Ins";
    case VK_RETURN:
      return text + L"Enter";
    case VK_ESCAPE:
      return text + L"Esc";
    case VK_BACK:
      return text + L"BkSp";
    case VK_SPACE:
      return text + L"Space";
    default:
      break;
  }
  wchar_t name[64] = {};
  // GetKeyNameTextW expects the scan code in bits 16 to 23, where a key message carries it. A key
  // without a name falls through to its number, such as #255.
  const LONG scan = static_cast<LONG>(MapVirtualKeyW(sc.key, MAPVK_VK_TO_VSC)) << 16;
  if (GetKeyNameTextW(scan, name, 64) > 0) return text + name;
  return text + L"#" + std::to_wstring(sc.key);
}

void Action::SetCaption(std::wstring caption) {
  // Update handlers may set the same value on every idle pass; leaving early spares the toolbars
  // the repeated work. The other setters do the same.
  if (caption == caption_) return;
  caption_ = std::move(caption);
  list_.Changed(*this);
}

void Action::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  list_.Changed(*this);
}

void Action::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  list_.Changed(*this);
}

void Action::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  list_.Changed(*this);
}

void Action::Update() {
  if (onUpdate) onUpdate(*this);
}

bool Action::Execute() {
  // The state may be stale since the last idle pass, so it is refreshed before the enabled check.
  // A false result lets HandleShortCut leave the key to the focused control.
  Update();
  if (!enabled_ || !onExecute) return false;
  onExecute(*this);
  return true;
}

ActionList::ActionList() : self_(std::make_shared<ActionList*>(this)) {}

ActionList::~ActionList() {
  // The idle handler captures this, so it has to go before the members do.
  SetUpdateOnIdle(false);
  std::erase_if(gShortCutForms,
                [this](const ShortCutForm& f) { return f.list.expired() || Alive(f.list) == this; });
  // From here on Alive returns null for the handlers still sitting on toolbars and menus, and they
  // fall back to their previous ones.
  self_.reset();
  UpdateKeyHook();
}

Action& ActionList::Add(ActionArgs args) {
  auto action = std::unique_ptr<Action>(new Action(*this, std::move(args.name), NextControlId()));
  action->caption_ = std::move(args.caption);
  action->hint_ = std::move(args.hint);
  action->shortCut_ = args.shortCut;
  action->onExecute = std::move(args.onExecute);
  action->onUpdate = std::move(args.onUpdate);
  actions_.push_back(std::move(action));
  // The vector holds pointers, so this reference stays valid when later additions make the vector
  // grow.
  return *actions_.back();
}

Action* ActionList::Find(std::wstring_view name) const {
  for (const auto& a : actions_)
    if (a->Name() == name) return a.get();
  return nullptr;
}

Action* ActionList::FindCommand(int command) const {
  for (const auto& a : actions_)
    if (a->Command() == command) return a.get();
  return nullptr;
}

void ActionList::AddToolButton(ToolBar& bar, Action& action, int image) {
  bar.AddButton({action.Command(), action.Caption(), image});
  // Keeps the window handle, not a pointer to the bar, so that Changed can find out whether the
  // bar still exists.
  toolButtons_.emplace(action.Command(), bar.Handle());
  // Wraps the existing handler just once: the type check keeps a second button from stacking
  // another route on top of the first.
  if (!bar.onClick.target<CommandRoute>()) bar.onClick = CommandRoute{self_, bar.onClick};
  if (!bar.onGetTip.target<BarTip>()) bar.onGetTip = BarTip{self_, bar.onGetTip};
  // AddButton received only the caption and the image; this call supplies the enabled, visible and
  // checked states.
  Changed(action);
}

void ActionList::AddMenuItem(PopupMenu& menu, Action& action) {
  // The list does not remember the menu; the popup handler installed below refreshes the item each
  // time the menu opens.
  menu.items.push_back({action.Command(), MenuText(action), action.Enabled(), action.Checked(), action.Visible()});
  if (!menu.onPopup.target<MenuPopup>()) menu.onPopup = MenuPopup{self_, menu.onPopup};
  if (!menu.onCommand.target<CommandRoute>()) menu.onCommand = CommandRoute{self_, menu.onCommand};
}

void ActionList::AttachShortCuts(Form& form) {
  // Without a window there is nothing to match keys against, and the call has no effect, so attach
  // after the form's window has been created.
  if (!form.Handle()) return;
  gShortCutForms.push_back({form.Handle(), self_});
  UpdateKeyHook();
}

void ActionList::Update() {
  for (const auto& a : actions_) a->Update();
}

void ActionList::SetUpdateOnIdle(bool on) {
  // Keeps the handler from being registered twice; the list's own address is the key for removing
  // it again.
  if (on == onIdle_) return;
  onIdle_ = on;
  if (on)
    Application::Instance().AddIdleHandler(this, [this] { Update(); });
  else
    Application::Instance().RemoveIdleHandler(this);
}

bool ActionList::ExecuteCommand(int command) {
  Action* action = FindCommand(command);
  return action && action->Execute();
}

bool ActionList::HandleShortCut(const MSG& msg) {
  // Combinations with Alt arrive as WM_SYSKEYDOWN, so both messages count.
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const ShortCut pressed{static_cast<WORD>(msg.wParam), PressedModifiers()};
  // The first action with this shortcut decides: if it is disabled, the result is false and later
  // actions with the same keys are not tried.
  for (const auto& a : actions_)
    if (a->GetShortCut() == pressed) return a->Execute();
  return false;
}

void ActionList::Changed(const Action& action) {
  auto [first, last] = toolButtons_.equal_range(action.Command());
  for (auto it = first; it != last;) {
    // The toolbar may be gone before the list: its window handle tells.
    auto* bar = dynamic_cast<ToolBar*>(Control::FromHandle(it->second));
    // The handle is no longer known, or belongs to a control that is not a toolbar; either way the
    // entry is dropped. The erase returns the next position, so the loop must not advance again.
    if (!bar) {
      it = toolButtons_.erase(it);
      continue;
    }
    bar->SetButtonText(action.Command(), action.Caption());
    bar->SetButtonEnabled(action.Command(), action.Enabled());
    bar->SetButtonVisible(action.Command(), action.Visible());
    bar->SetButtonChecked(action.Command(), action.Checked());
    ++it;
  }
}

}  // namespace ui
