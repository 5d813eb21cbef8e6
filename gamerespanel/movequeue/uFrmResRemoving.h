#pragma once
// TFrmResRemoving: the one non-modal window that moves queued games one at a time through the
// download service and follows its "finished" notifications. It exists from the first request
// until the operator closes it; later requests join the running queue.
#include <cstdint>
#include <string>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "MoveModel.h"
#include "base/IniFiles.h"
#include "ui/Bars.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

class TFrmResRemoving : public ui::Dialog {
 public:
  // The queue window, or null when none is open.
  static TFrmResRemoving* GetInst();
  // Creates the window when none is open, queues the request's valid entries (a non-empty name,
  // a path longer than 3 characters and a "moveto"), starts the queue and shows the window.
  static bool AddRemoveRes(TMemIniFile& request, TKavoNetDataSnapConn& conn);
  // True when the window is open and holds the game queued or moving.
  static bool TaskExist(const std::wstring& name);
  // The page's WM_RES_REMOVE_PROGRESS handler: wParam 0 passes the notification's "name",
  // "total" and "current", wParam 1 ("RemoveResFinished") passes finished. Nothing without a window.
  static void RemoveResNotify(bool finished, const std::wstring& name, std::int64_t total, std::int64_t current);
  // Closes and frees the window at once (the page's release).
  static void FreeInst();

  // An empty name with both numbers 0 finishes the move in flight; other calls change nothing.
  void RemoveCallBack(const std::wstring& name, std::int64_t total, std::int64_t current);

  const TResMoveQueue& Queue() const { return queue_; }

  ui::ListView lvRes;
  ui::ProgressBar pbMove;
  ui::Label lblInfo, lblProgress;
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;

  TFrmResRemoving();

 private:
  void Append(TMemIniFile& request);
  void OnQueueTimer();
  void ShowStates();
  void OnCloseQuery(ui::CloseEvent& e);

  TResMoveQueue queue_;
  TKavoNetDataSnapConn* conn_ = nullptr;
  ui::Timer tmrQueue_;
};
