#pragma once
// TFrmDeleteSlaveRes: deletes games of a slave server one per tick through the slave's own
// virtual-disk server, optionally with their folders.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerInfoHelper.h"
#include "SlaveRes.h"
#include "ui/Bars.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

// SetAGameStatus "otype" of a delete: with the server's folder, or the record only.
constexpr int kDeleteWithFolder = 1;
constexpr int kDeleteRecordOnly = 4;

class TFrmDeleteSlaveRes : public ui::Dialog {
 public:
  using TDeletedProc = std::function<void(const std::wstring& name)>;
  TFrmDeleteSlaveRes(std::unique_ptr<TKAVOSerInfo> slave, TDeletedProc deletedProc);

  void AddRow(const TSlaveResRow& row);

  ui::ListView lvRes;
  ui::CheckBox chkDeleteDir;
  ui::ProgressBar pbDelete;
  ui::Label lblHint;
  ui::Button* btnOK = nullptr;

  bool FDeleting = false, FCancel = false, FPause = false;
  int FDelIndex = 0, FFailedCount = 0, FDeleteFlag = kDeleteWithFolder;

 private:
  void OnOK();
  void OnDeleteTimer();
  void DeleteNext();
  void Finish();
  void OnCloseQuery(ui::CloseEvent& e);

  std::unique_ptr<TKAVOSerInfo> FCurrentSlaveInfo;
  TDeletedProc FDeletedProc;
  ui::Timer tmrDelete_;
};

// The slave delete action's dialog over the selected rows; deletedProc runs with each deleted
// game's name. Answers the dialog's result.
int ExecuteDeleteSlaveRes(TKAVOSerInfo& slave, const std::vector<TSlaveResRow>& rows,
                          TFrmDeleteSlaveRes::TDeletedProc deletedProc);
