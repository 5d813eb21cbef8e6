#pragma once
// The hardware page's data: one record per client keyed by MAC, with its current parts and the
// flags of the parts that differ from the configuration first recorded, the rows shown, and the
// configuration groups of the export. Plain C++ without the Windows headers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDataSet;

struct THardWaredata {
  std::wstring computer, Ip, Mac;
  std::wstring Cpu, Gpu, Mbd, Hdd;
  int64_t Memory = 0;  // MB
  std::wstring MemoryEx;
  bool cpuchanged = false, memorychanged = false, gpuchanged = false, mbdchanged = false, hddchanged = false;

  bool AnyChanged() const noexcept { return cpuchanged || memorychanged || gpuchanged || mbdchanged || hddchanged; }
  void ClearChanged() noexcept { cpuchanged = memorychanged = gpuchanged = mbdchanged = hddchanged = false; }
};

// MB as GB: rounded to one decimal ("8G" for 8192, "7.8G" for 8000), or as it is for the export.
std::wstring MemorySizeText(int64_t megabytes, bool rounded = true);
// What the memory column shows: the description when there is one, else the size.
std::wstring MemoryText(const THardWaredata& r);
// A record whose every part is empty or "WMI ERROR" and whose memory is 0 is not shown.
bool HardwareUnreadable(const THardWaredata& r);
// Two part texts differ: without regard to case; two empty texts are equal.
bool PartChanged(std::wstring_view reference, std::wstring_view current);

// The list columns: client, CPU, memory, graphics, disk, board.
enum HardwareColumn : int { hcClient, hcCpu, hcMemory, hcGpu, hcHdd, hcMbd, hcCount };
std::wstring HardwareCellText(const THardWaredata& r, const std::wstring& displayName, int column);
// Whether a cell shows a changed part.
bool HardwareCellChanged(const THardWaredata& r, int column);

// One line of the detail dialog: the part, its reference text (changed records only) and its
// current text.
struct THardwareDetailRow {
  std::wstring name;
  std::wstring reference;
  std::wstring current;
  bool changed = false;
};
// The rows CPU, memory, graphics, disk, board; reference is the first recorded configuration.
std::vector<THardwareDetailRow> HardwareDetailRows(const THardWaredata& current, const THardWaredata* reference);
// The first row of a data set as a record (fields "cpu", "gpu", "mbd", "hdd", "memory",
// "memoryex"); nothing for a missing, closed or empty data set.
std::unique_ptr<THardWaredata> ReadHardwareRow(TDataSet* data);

// A configuration group of the export: CPU, board and graphics card alike.
struct THwType {
  std::wstring key;                   // Cpu + "$" + Mbd + "$" + Gpu
  std::vector<std::wstring> names;    // the machines' display names, in list order
  const THardWaredata* sample = nullptr;
};

class HardwareModel {
 public:
  struct Entry {
    std::wstring name;   // MAC
    std::wstring value;  // the computer name as first seen
    std::shared_ptr<THardWaredata> data;
  };
  // A shown row; it shares the record, so a record removed from the data stays readable until
  // the next show drops the row.
  struct Row {
    std::wstring name;
    std::wstring displayName;
    std::shared_ptr<THardWaredata> data;
  };

  // Adds the clients of the list and removes those no longer in it. A missing or closed data set
  // changes nothing and answers false. removed receives the MACs taken out.
  bool MergeClients(TDataSet* data, std::vector<std::wstring>* removed = nullptr);
  // Current parts of the known clients.
  void MergeNow(TDataSet* data);
  // The first recorded parts: sets the changed flags of the known clients.
  void MergeFirst(TDataSet* data);
  // Rebuilds the shown rows from the records (display order kept for rows that stay).
  void Show();
  // Sorts the shown rows by a column's text and flips the shared direction.
  void SortBy(int column);
  // The export groups over all records, in record order.
  std::vector<THwType> TypeGroups() const;

  const std::vector<Entry>& Entries() const noexcept { return entries_; }
  THardWaredata* Find(std::wstring_view mac) const;
  // The record of a MAC as the export names it: by display name (exact match).
  const THardWaredata* FindByName(std::wstring_view name) const;
  int RowCount() const noexcept { return static_cast<int>(rows_.size()); }
  const Row& RowAt(int index) const { return rows_.at(static_cast<size_t>(index)); }
  std::wstring CellText(int row, int column) const;

 private:
  int IndexOf(std::wstring_view mac) const;
  std::vector<Entry> entries_;
  std::vector<Row> rows_;
  bool sortFlag_ = false;
};
