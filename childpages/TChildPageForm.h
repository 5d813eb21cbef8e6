#pragma once
// The base of every child monitor page form: a child window created inside the host's window
// (CreateParented), which turns the messages of the child-page interface into virtual calls.
// CP_Release destroys the form: a page that runs threads of its own waits for them in its
// destructor, before its window goes.
#include <memory>
#include <string>

#include "base/StringList.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/Panel.h"

class TChildPageForm : public ui::Panel {
 public:
  // Creates the form as a child of parent, hidden; CP_GetChildWnd shows it.
  void CreateParented(HWND parent);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  // The page is shown (true) or hidden (false) by the host.
  virtual void OnSetActive(bool active) {}
  // SecurityLogPanel: the host chose a log type.
  virtual void OnSetLogType(int code) {}
  // Home pages: the server reported a change of the client count.
  virtual void OnClientCountChanged(std::unique_ptr<TStringList> list) {}
  // Runs once the window exists: build the controls here.
  virtual void OnCreateForm() {}
  // Runs once, after the host's first show of the page has finished.
  virtual void OnFirstShow() {}

  // Asks the main service whether this console may change server data. A refusal shows the
  // service's text (caption "提示") and answers false; an unreachable service allows editing.
  static bool CheckEditRight();
  // A right click on the list pops the page's context menu up where it was clicked.
  void AttachContextMenu(ui::ListView& list, ui::PopupMenu& menu);

 private:
  bool shown_ = false;
};

// A page form without content yet: it shows its caption.
class TEmptyWorkSpace : public TChildPageForm {
 protected:
  void OnCreateForm() override;
};
