#pragma once
// Typed records of a virtual-disk server's information reply: local disks, write-back areas,
// boot images with their configurations and restore points. Keys of the reply's objects are
// found without regard to case (the server writes "name" where a record reads "Name").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/DateTime.h"
#include "base/Text.h"

using TJson = nlohmann::json;

// The member key of object j: an exact match first, else the first one equal without regard to
// case. Null when j is no object or has no such member.
const TJson* JsonMember(const TJson& j, std::string_view key);
// A member as text: strings as they are, numbers and booleans in their JSON form, else empty.
std::wstring JsonText(const TJson& j, std::string_view key);
std::int64_t JsonInt64(const TJson& j, std::string_view key, std::int64_t def = 0);
std::int32_t JsonInt(const TJson& j, std::string_view key, std::int32_t def = 0);
double JsonFloat(const TJson& j, std::string_view key, double def = 0);

// A list of named records that owns them; names compare without regard to case.
template <class T>
class TOwnedList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::wstring& Names(int i) const { return items_[i].first; }
  T& Objects(int i) const { return *items_[i].second; }
  T* Find(std::wstring_view name) const {
    for (const auto& [key, obj] : items_) {
      if (base::SameText(key, name)) return obj.get();
    }
    return nullptr;
  }
  void Add(std::wstring name, std::unique_ptr<T> obj) { items_.emplace_back(std::move(name), std::move(obj)); }
  void Clear() { items_.clear(); }
  std::vector<std::pair<std::wstring, std::unique_ptr<T>>>& Items() { return items_; }

 private:
  std::vector<std::pair<std::wstring, std::unique_ptr<T>>> items_;
};

// Refills list from array: an element whose key (at keyPath) names a record already in the list
// reuses that record, so records keep their identity across refreshes; the others are new.
// Elements the reader refuses are dropped, and records no longer in the array are freed.
template <class T, class Reader>
void SyncObjectList(const TJson& array, TOwnedList<T>& list, std::string_view keyPath, Reader&& read) {
  std::vector<std::pair<std::wstring, std::unique_ptr<T>>> work = std::move(list.Items());
  list.Clear();
  if (!array.is_array()) return;
  for (const TJson& element : array) {
    const std::wstring key = JsonText(element, keyPath);
    std::unique_ptr<T> obj;
    for (auto it = work.begin(); it != work.end(); ++it) {
      if (base::SameText(it->first, key)) {
        obj = std::move(it->second);
        work.erase(it);
        break;
      }
    }
    if (!obj) obj = std::make_unique<T>();
    if (read(element, *obj)) list.Add(key, std::move(obj));
  }
}

struct TCacheData {
  std::int64_t Size = 0;
  std::int64_t Used = 0;
};
struct TNewData {
  TCacheData PhyCache;
  TCacheData SSDCache;
};

class TLocalDiskInfo {
 public:
  enum TDiskType { dtGame, dtImage, dtUserData, dtWriteBack, dtNone, dtOther };
  enum TCacheState { csDisabled, csMinimum, csAuto };

  bool JsonToObject(const TJson& j);
  TDiskType DiskType() const;
  std::wstring DiskTypeName() const;
  TCacheState CacheState() const;
  bool ShowCache() const { return CacheIndex >= 0; }

  std::wstring Name, TotalSize, FreeSize;
  std::int32_t SType = 0, SvcTypeEx = 0, SPort = 0;
  std::int32_t phyCacheSize = 0, SSDCacheSize = 0, CacheXStatus = 0;
  std::wstring phycacheUsed, SSDCacheUsed, CacheRate, SSDCachePath, PhyCacheInfo, SSDCacheInfo, MountChar;
  std::int32_t DiskFlag = -1, CacheIndex = -1;
  TNewData NewData;
};

struct TWritBackInfo {
  std::wstring Name, Path, freesize;
};

struct TRestorePointInfo {
  bool JsonToObject(const TJson& j);
  std::wstring FileName, ShowName, Description, ParentFileName, ParentShowName;
  TDateTime CreateTime = 0;
  std::int32_t Sequence = 0;
};

class TRestorePointData {
 public:
  virtual ~TRestorePointData() = default;
  // The entry whose file name is the current one (case ignored), or null.
  TRestorePointInfo* CurrentRestorePoint() const;
  std::wstring CurrentRestorePointShowName() const;
  // Parses the raw restore points (if any) into the list and orders them.
  void ApplyRestorePoints();

  std::wstring FRestorePointRawData;
  std::wstring CurrentRestorePointFileName;
  TOwnedList<TRestorePointInfo> RestorePointList;

 protected:
  void ReadRestorePoints(const TJson& j);
};

class TVtlimgInfo;

class TConfigInfo : public TRestorePointData {
 public:
  bool JsonToObject(const TJson& j);
  std::wstring Name, Description, CreateParent, LMF;
  TDateTime ModifyTime = 0;
  TVtlimgInfo* Parent = nullptr;
};

class TVtlimgInfo : public TRestorePointData {
 public:
  bool JsonToObject(const TJson& j);
  std::wstring FConfigRawData;
  std::wstring Name, Path, Description;
  TDateTime ModifyTime = 0;
  bool IsUEFIImage = false;
  std::int32_t TSize = 0;
  TOwnedList<TConfigInfo> GroupList;
};

// Puts the chain in order from the root (no parent) along parent links; a broken chain is logged
// and the rest stays where it was.
void SortRestorePoint(TOwnedList<TRestorePointInfo>& list);

// Used-cache text as bytes: trimmed, cut at the first blank, MiB as a 64-bit decimal (0 when no number).
std::int64_t UsedCacheBytes(const std::wstring& text);
