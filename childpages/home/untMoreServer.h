#pragma once
// The server list dialog of the home page: the master and up to seven further servers with their
// online state.
#include "HomeImages.h"
#include "base/StringList.h"
#include "ui/Dialog.h"
#include "ui/ImageList.h"
#include "ui/TesselCtrls.h"

class TFrmMoreServer : public ui::Dialog {
 public:
  static constexpr int kSlots = 8;
  // serverShowData: name=True/False lines, the master's first.
  explicit TFrmMoreServer(const TStringList& serverShowData);

  TStateImage images[kSlots];
  TTesselLabel names[kSlots];

 private:
  TStringList data_;
  ui::ImageList serverImages_;
};
