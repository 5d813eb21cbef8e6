/*
 * Keeps the known machines with their hardware and derives the visible rows, the change marks and
 * the type groups from them. MergeClients decides which machines exist, MergeNow fills in their
 * current parts, and MergeFirst compares those with the reference parts and sets the marks, so the
 * three belong in that order. Show then brings rows_ in line with entries_, and SortBy reorders
 * only rows_. Machines are matched by MAC address without regard to case.
 */
#include "HardwareModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "base/DataSet.h"
#include "base/Text.h"

namespace {

// A part with this text counts as not read, just like an empty one.
constexpr std::wstring_view kWmiError = L"WMI ERROR";
// MergeClients adds no machine with this address, since it identifies none.
constexpr std::wstring_view kNoMac = L"00-00-00-00-00-00";

// A column that the data set lacks reads as empty text, so a result with fewer columns does no
// harm.
std::wstring Field(TDataSet& data, std::wstring_view name) {
  TField* field = data.FindField(name);
  return field ? field->AsString() : std::wstring();
}

// "memory" is an integer text in MB; anything else reads as 0.
int64_t MemoryField(TDataSet& data) {
  return base::StrToInt64Def(base::Trim(Field(data, L"memory")), 0);
}

// The parts of the data set's current row.
void ReadParts(TDataSet& data, THardWaredata& r) {
  r.Cpu = Field(data, L"cpu");
  r.Gpu = Field(data, L"gpu");
  r.Mbd = Field(data, L"mbd");
  r.Hdd = Field(data, L"hdd");
  r.Memory = MemoryField(data);
  r.MemoryEx = Field(data, L"memoryex");
}

bool Unreadable(std::wstring_view part) { return part.empty() || part == kWmiError; }

// The memory the column shows, as a number where it reads as one ("16G" after "8G").
int CompareMemory(const THardWaredata& a, const THardWaredata& b) {
  const std::wstring x = MemoryText(a), y = MemoryText(b);
  // wcstod stops at the first character that is no longer part of a number, so "16G" counts as 16
  // and text without a leading number as 0. Equal numbers are then ordered by their text.
  const double nx = std::wcstod(x.c_str(), nullptr), ny = std::wcstod(y.c_str(), nullptr);
  if (nx != ny) return nx < ny ? -1 : 1;
  return base::CompareLocaleText(x, y, false);
}

}  // namespace

// Converts MB to GB text. 8192 gives "8G", because %g drops trailing zeros; 8100 gives
// "7.91015625G", or "7.9G" when rounded to one decimal (79.1 tenths become 79).
std::wstring MemorySizeText(int64_t megabytes, bool rounded) {
  double gigabytes = static_cast<double>(megabytes) / 1024.0;
  if (rounded) gigabytes = std::round(gigabytes * 10.0) / 10.0;
  wchar_t text[64];
  std::swprintf(text, 64, L"%.15gG", gigabytes);
  return text;
}

std::wstring MemoryText(const THardWaredata& r) { return r.MemoryEx.empty() ? MemorySizeText(r.Memory) : r.MemoryEx; }

// One readable part, or a memory size other than 0, is enough for the machine to count as
// readable.
bool HardwareUnreadable(const THardWaredata& r) {
  return Unreadable(r.Cpu) && Unreadable(r.MemoryEx) && Unreadable(r.Gpu) && Unreadable(r.Hdd) && Unreadable(r.Mbd) &&
         r.Memory == 0;
}

bool PartChanged(std::wstring_view reference, std::wstring_view current) { return !base::SameText(reference, current); }

std::wstring HardwareCellText(const THardWaredata& r, const std::wstring& displayName, int column) {
  switch (column) {
    case hcClient: return displayName;
    case hcCpu: return r.Cpu;
    case hcMemory: return MemoryText(r);
    case hcGpu: return r.Gpu;
    case hcHdd: return r.Hdd;
    case hcMbd: return r.Mbd;
    default: return {};
  }
}

bool HardwareCellChanged(const THardWaredata& r, int column) {
  switch (column) {
    case hcCpu: return r.cpuchanged;
    case hcMemory: return r.memorychanged;
    case hcGpu: return r.gpuchanged;
    case hcHdd: return r.hddchanged;
    case hcMbd: return r.mbdchanged;
    default: return false;
  }
}

// Pairs reference and current parts for display; the marks come from the current record and are
// not computed here. Without a reference the first column is empty, except for memory, which shows
// "0G".
std::vector<THardwareDetailRow> HardwareDetailRows(const THardWaredata& current, const THardWaredata* reference) {
  const THardWaredata empty;
  const THardWaredata& ref = reference ? *reference : empty;
  std::wstring refMemory, nowMemory;
  // The reference decides the form for both sides, so a descriptive text is never set beside a
  // plain size.
  if (!ref.MemoryEx.empty()) {
    refMemory = ref.MemoryEx;
    nowMemory = current.MemoryEx;
  } else {
    refMemory = MemorySizeText(ref.Memory);
    nowMemory = MemorySizeText(current.Memory);
  }
  return {
      {L"CPU", ref.Cpu, current.Cpu, current.cpuchanged},
      {L"内存", refMemory, nowMemory, current.memorychanged},
      {L"显卡", ref.Gpu, current.Gpu, current.gpuchanged},
      {L"硬盘", ref.Hdd, current.Hdd, current.hddchanged},
      {L"主板", ref.Mbd, current.Mbd, current.mbdchanged},
  };
}

// Reads the first row only. Null means there was no row to read, as opposed to a record whose
// parts are empty.
std::unique_ptr<THardWaredata> ReadHardwareRow(TDataSet* data) {
  if (!data || !data->Active() || data->IsEmpty()) return nullptr;
  data->First();
  auto r = std::make_unique<THardWaredata>();
  r->Mac = Field(*data, L"mac");
  ReadParts(*data, *r);
  return r;
}

int HardwareModel::IndexOf(std::wstring_view mac) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (base::SameText(entries_[i].name, mac)) return static_cast<int>(i);
  return -1;
}

// The pointer is borrowed from the entry. MergeClients may drop that entry, so do not keep the
// pointer across a merge.
THardWaredata* HardwareModel::Find(std::wstring_view mac) const {
  const int i = IndexOf(mac);
  return i < 0 ? nullptr : entries_[static_cast<size_t>(i)].data.get();
}

// Unlike the search by MAC address, this one is exact in case; of several machines with the same
// name the first is returned.
const THardWaredata* HardwareModel::FindByName(std::wstring_view name) const {
  for (const Entry& e : entries_)
    if (e.value == name) return e.data.get();
  return nullptr;
}

// Makes entries_ match the client list. A machine already known keeps its record with the parts
// read so far. An active but empty data set removes every machine, while a missing or inactive one
// changes nothing and returns false.
bool HardwareModel::MergeClients(TDataSet* data, std::vector<std::wstring>* removed) {
  if (!data || !data->Active()) return false;
  std::unordered_set<std::wstring> listed;
  for (data->First(); !data->Eof(); data->Next()) {
    const std::wstring mac = Field(*data, L"mac");
    // Stored in upper case because the set compares exactly; the removal loop below looks names up
    // in the same form.
    listed.insert(base::UpperCase(mac));
    if (mac.empty() || base::SameText(mac, kNoMac) || IndexOf(mac) >= 0) continue;
    auto r = std::make_shared<THardWaredata>();
    r->Mac = mac;
    r->computer = Field(*data, L"computer");
    r->Ip = Field(*data, L"ip");
    entries_.push_back({mac, r->computer, std::move(r)});
  }
  // Runs backwards so that an erase shifts only entries already visited. The removed addresses are
  // therefore reported last to first.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (listed.count(base::UpperCase(entries_[i].name))) continue;
    if (removed) removed->push_back(entries_[i].name);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return true;
}

// Overwrites the parts of machines already known; rows with an unknown address are skipped.
void HardwareModel::MergeNow(TDataSet* data) {
  if (!data || !data->Active()) return;
  for (data->First(); !data->Eof(); data->Next()) {
    THardWaredata* r = Find(Field(*data, L"mac"));
    if (r) ReadParts(*data, *r);
  }
}

// The data set holds the reference parts, which are compared but not stored. A machine without a
// row here keeps its earlier marks.
void HardwareModel::MergeFirst(TDataSet* data) {
  if (!data || !data->Active()) return;
  for (data->First(); !data->Eof(); data->Next()) {
    THardWaredata* r = Find(Field(*data, L"mac"));
    if (!r) continue;
    r->ClearChanged();
    r->cpuchanged = PartChanged(Field(*data, L"cpu"), r->Cpu);
    r->mbdchanged = PartChanged(Field(*data, L"mbd"), r->Mbd);
    r->gpuchanged = PartChanged(Field(*data, L"gpu"), r->Gpu);
    r->hddchanged = PartChanged(Field(*data, L"hdd"), r->Hdd);
    // Compares texts if the current record has a memory text, otherwise the sizes in MB.
    r->memorychanged = r->MemoryEx.empty() ? MemoryField(*data) != r->Memory
                                           : PartChanged(Field(*data, L"memoryex"), r->MemoryEx);
  }
}

// Updates rows in place, so a sorted list keeps its order across refreshes. New machines are
// appended, the last entry first, because the loop runs backwards.
void HardwareModel::Show() {
  std::erase_if(rows_, [&](const Row& row) { return IndexOf(row.name) < 0; });
  for (size_t i = entries_.size(); i-- > 0;) {
    const Entry& e = entries_[i];
    const std::wstring display = e.value.empty() ? e.data->computer : e.value;
    const auto shown = std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return base::SameText(row.name, e.name); });
    // A machine without any name, or with nothing readable, is not shown and loses the row it had.
    if (display.empty() || HardwareUnreadable(*e.data)) {
      if (shown != rows_.end()) rows_.erase(shown);
      continue;
    }
    if (shown == rows_.end()) {
      rows_.push_back({e.name, display, e.data});
    } else {
      shown->displayName = display;
      shown->data = e.data;
    }
  }
}

std::wstring HardwareModel::CellText(int row, int column) const {
  const Row& r = RowAt(row);
  return HardwareCellText(*r.data, r.displayName, column);
}

// Names and parts compare as text in the user's locale; memory by the size it shows.
void HardwareModel::SortBy(int column) {
  if (column < hcClient || column >= hcCount) return;
  // The direction flips with each valid call, whichever column is chosen. Swapping the test to c >
  // 0, instead of negating c < 0, keeps equal rows equal, as stable_sort requires.
  const bool reversed = sortFlag_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    const int c = column == hcMemory ? CompareMemory(*a.data, *b.data)
                                     : base::CompareLocaleText(HardwareCellText(*a.data, a.displayName, column),
                                                               HardwareCellText(*b.data, b.displayName, column), false);
    return reversed ? c > 0 : c < 0;
  });
  sortFlag_ = !sortFlag_;
}

// Groups machines by CPU, board and graphics, in order of first appearance; a different disk or
// memory size does not start a new group. The group's record pointer refers to its first machine
// and is borrowed from entries_.
std::vector<THwType> HardwareModel::TypeGroups() const {
  std::vector<THwType> groups;
  for (const Entry& e : entries_) {
    const THardWaredata& r = *e.data;
    if (r.Cpu.empty() && r.Mbd.empty() && r.Hdd.empty() && r.Gpu.empty() && r.Memory == 0) continue;
    const std::wstring key = r.Cpu + L"$" + r.Mbd + L"$" + r.Gpu;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const THwType& g) { return g.key == key; });
    if (group == groups.end()) {
      groups.push_back({key, {}, &r});
      // push_back may have moved the vector's storage, so the iterator is taken anew.
      group = groups.end() - 1;
    }
    group->names.push_back(e.value);
  }
  return groups;
}
