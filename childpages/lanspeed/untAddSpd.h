#pragma once
// The temporary limit dialog of the LAN speed page: a download and an upload limit in whole MB/s,
// or none.
#include <cstdint>

#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"

class TFrmAddSpd : public ui::Dialog {
 public:
  TFrmAddSpd();

  ui::ComboBox cbbDownload;  // "下载："
  ui::ComboBox cbbUpload;    // "上传："
  ui::Button* btnOk = nullptr;  // "确定"
  // The limits in the service's unit, set when the dialog closes with OK.
  int64_t UpLoadLimit = 0;
  int64_t DownLoadLimit = 0;

 private:
  void Confirm();
  ui::Label labels_[4];
};
