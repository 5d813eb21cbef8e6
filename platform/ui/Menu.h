#pragma once
// Popup menus built from a table and shown with TrackPopupMenu(TPM_RETURNCMD), and timers that
// own a message-only window each, so that a tick never reaches a destroyed timer.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "Control.h"
#include "ImageList.h"

namespace ui {

struct MenuItem {
  int command = 0;  // never 0: 0 means "cancelled"
  std::wstring text;  // empty: a separator
  bool enabled = true;
  bool checked = false;
  bool visible = true;
};

class PopupMenu {
 public:
  std::vector<MenuItem> items;
  // Shows the menu at a screen point; returns the chosen command, or 0 when cancelled.
  int Show(HWND owner, POINT screen);
  // Runs before the menu is built, so its items can follow the state of the moment.
  std::function<void(PopupMenu&)> onPopup;
  std::function<void(int command)> onCommand;
  // Show, then onCommand for a chosen item.
  void Popup(HWND owner, POINT screen);
};

class Timer {
 public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Timer(Timer&&) = delete;
  Timer& operator=(Timer&&) = delete;

  void SetInterval(UINT ms);
  UINT Interval() const noexcept { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const noexcept { return enabled_; }

  std::function<void()> onTimer;

 private:
  class Window : public Control {
   public:
    explicit Window(Timer& owner) : owner_(owner) {}
    void Create() { CreateCustom(HWND_MESSAGE, 0, 0, RECT{}); }

   protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

   private:
    Timer& owner_;
  };
  void Apply();
  void Tick();
  Window window_{*this};
  UINT interval_ = 1000;
  bool enabled_ = false;
};

}  // namespace ui
