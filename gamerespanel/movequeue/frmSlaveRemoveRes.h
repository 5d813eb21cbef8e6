#pragma once
// TfrmSlaveRemoveRes: moves games of a slave server to another of its game disks through the
// slave's own virtual-disk server.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServerInfoHelper.h"
#include "SlaveRes.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

class TfrmSlaveRemoveRes : public ui::Dialog {
 public:
  // ServerInfo: the dialog's own copy of the slave's object.
  TfrmSlaveRemoveRes(std::unique_ptr<TKAVOSerInfo> ServerInfo, std::int64_t keepFreeSize);

  void AddDisk(wchar_t letter);
  void AddRow(const TSlaveResRow& row);
  int Execute();

  std::int64_t Global_KeepFreeSize = 0;
  std::wstring MoveInfo;  // "共选择了%d个资源，总计：%s" filled in; the size text follows it

  ui::ListView lvRes;
  ui::ComboBox cbDisk;
  ui::Label lblInfo, lblWarning;
  ui::Button* btnOK = nullptr;

 private:
  void OnDiskChanged();
  void OnCheckSpace();
  void OnOK();
  std::int64_t FreeBytesOf(wchar_t letter);

  std::unique_ptr<TKAVOSerInfo> ServerInfo;
  std::vector<wchar_t> disks_;
  std::vector<TSlaveResRow> rows_;
  wchar_t chosen_ = 0;
  ui::Label lblPath_;
  ui::Timer tmrCheck_;
};

// The slave move action's dialog over the slave's game disks (type 2) and the selected rows; the
// keep-free size comes from the download service. With fewer than two game disks it says so
// and opens nothing. Answers the dialog's result.
int ExecuteSlaveRemoveRes(TKAVOSerInfo& slave, const std::vector<TSlaveResRow>& rows, TKavoNetDataSnapConn& conn);
