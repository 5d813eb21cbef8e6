// The temperature page's reading reply: ini text folded into the records of three known clients.
// Every shown row is a known client, and no peak lies below its current reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "KSGPHardWareTempreture.h"
#include "base/DataSet.h"
#include "base/StringList.h"
#include "base/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TemperatureModel model;
  bool alive = true;
  TDataSet clients({{L"mac"}, {L"computer"}, {L"ip"}},
                   {{L"AA-01", L"KF001", L"10.0.0.1"}, {L"AA-02", L"KF002", L"10.0.0.2"}, {L"AA-03", L"KF003", L"10.0.0.3"}});
  clients.Open();
  model.MergeClients(&clients, alive);
  TStringList status;
  status.SetText(L"AA-01=1\nAA-02=1");
  model.MarkReporting(status);

  const std::wstring text = base::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  model.MergeTemperatures(text, alive);
  model.MergeTemperatures(text, alive);
  if (model.RowCount() > model.ClientCount()) std::abort();
  for (int i = 0; i < model.RowCount(); ++i) {
    const TMaxTemperatureRecord& r = model.Row(i);
    if (r.cpuMax < r.Cpu || r.gpuMax < r.Gpu || r.hddMax < r.Hdd || r.mbdMax < r.Mbd) std::abort();
    if (r.Status != 1 && (r.Cpu | r.Gpu | r.Hdd | r.Mbd | r.FanSpeed) != 0) std::abort();
  }
  model.SortBy(static_cast<int>(size % tcCount));
  return 0;
}
