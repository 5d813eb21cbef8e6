/*
 * Builds a dialog with one degree edit per threshold and carries values between the edits and the
 * two calls it was given. Execute fills the edits through read, runs the dialog and calls Save on
 * OK only. The record belongs to the caller and is written through read alone; Save passes the
 * edits' values on and leaves the record as it was.
 */
#include "untSet.h"

#include <exception>

#include "LogDebug.h"
#include "ui/TesselMessageBox.h"

TFrm_Set::TFrm_Set(TTemperatureSetRecord& set, Calls calls) : set_(set), calls_(std::move(calls)) {
  Create({.caption = L"温度警戒值设置", .clientWidth = 280, .clientHeight = 272});
  lblHint_.Create({.parent = Handle(), .bounds = {16, 16, 264, 36}, .text = L"当温度超过以下设定值时，将给出警告信息。"});
  struct Row {
    const wchar_t* caption;
    ui::SpinEdit* edit;
  } rows[] = {{L"CPU警界温度：", &edtCpu}, {L"显卡警界温度：", &edtGpu}, {L"主板警界温度：", &edtMbd},
              {L"硬盘警界温度：", &edtHdd}};
  int top = 52;
  // Each row takes two labels, caption and unit, so the four rows use up the 8 elements of
  // labels_; a fifth row needs a larger array.
  int n = 0;
  for (const Row& row : rows) {
    labels_[n++].Create({.parent = Handle(), .bounds = {16, top + 3, 106, top + 21}, .text = row.caption});
    row.edit->Create({.parent = Handle(), .bounds = {106, top, 166, top + 22}, .minValue = kAlarmMinDegrees,
                      .maxValue = kAlarmMaxDegrees, .value = kAlarmDefaultDegrees});
    labels_[n++].Create({.parent = Handle(), .bounds = {170, top + 3, 270, top + 21}, .text = L"℃     (65~100)℃"});
    top += 36;
  }
  AddOkCancel();
}

// The edits show the thresholds just read; when the read fails they keep their default.
int TFrm_Set::Execute() {
  if (calls_.read && calls_.read(set_)) {
    edtCpu.SetValue(ThresholdToDegrees(set_.cpualarm));
    edtGpu.SetValue(ThresholdToDegrees(set_.gpualarm));
    edtMbd.SetValue(ThresholdToDegrees(set_.Mbdalarm));
    edtHdd.SetValue(ThresholdToDegrees(set_.hddalarm));
  }
  const int result = Dialog::Execute();
  if (result == ui::mrOk) Save();
  return result;
}

void TFrm_Set::Save() {
  bool saved = false;
  try {
    // The hard disk goes before the mainboard here, unlike on screen; both are int32_t, so a swap
    // would compile unnoticed.
    saved = calls_.save && calls_.save(DegreesToThreshold(edtCpu.Value()), DegreesToThreshold(edtGpu.Value()),
                                       DegreesToThreshold(edtHdd.Value()), DegreesToThreshold(edtMbd.Value()));
  } catch (const std::exception& e) {
    Trace2File(L"SetTemperatureSet", e);
  }
  if (!saved) TesselMessageBox(nullptr, L"保存配置失败", L"错误", MB_ICONINFORMATION);
}
