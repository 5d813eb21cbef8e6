/*
 * Turns the JSON objects of a server's reply into typed records, through tolerant member readers
 * that answer a default when a key is absent or has an unusable type. Each record's JsonToObject
 * overwrites the fields it reads, so a record reused on the next refresh keeps no stale values
 * there. Restore points load in two stages: reading an image or configuration keeps them only as
 * raw JSON text, and ApplyRestorePoints later parses that text, syncs the list by file name and
 * orders it. A reader's exception is logged and reported as false, which makes SyncObjectList drop
 * that element.
 */
#include "ServerInfoRecords.h"

#include "KSGlobalRoutines.h"
#include "LogDebug.h"
#include "base/Error.h"
#include "base/Format.h"
#include "base/Utf.h"

namespace {

// Folds only ASCII letters; the bytes of a multi-byte UTF-8 character must match exactly.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A JSON null counts as absent here, so callers fall back to their other key or to -1.
bool Has(const TJson& j, std::string_view key) {
  const TJson* m = JsonMember(j, key);
  return m && !m->is_null();
}

TDateTime UnixToLocal(std::int64_t seconds) { return TGlobalRoutines::Int64ToDateTime(seconds); }

// Runs a record reader; an exception is logged with the record's name and refuses the element.
template <class F>
bool GuardReader(const wchar_t* fmt, F&& read) {
  // Fields assigned before the exception stay changed; the false result is what tells the caller
  // not to keep the record.
  try {
    return read();
  } catch (const std::exception& e) {
    Trace2File(fmt, base::ExceptionMessage(e));
    return false;
  }
}

}  // namespace

const TJson* JsonMember(const TJson& j, std::string_view key) {
  if (!j.is_object()) return nullptr;
  const auto exact = j.find(std::string(key));
  if (exact != j.end()) return &*exact;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (SameKey(it.key(), key)) return &*it;
  }
  return nullptr;
}

std::wstring JsonText(const TJson& j, std::string_view key) {
  const TJson* m = JsonMember(j, key);
  if (!m || m->is_null()) return {};
  if (m->is_string()) return base::Utf8ToWide(m->get_ref<const std::string&>());
  if (m->is_number() || m->is_boolean()) return base::Utf8ToWide(m->dump());
  return {};
}

// Fractions are cut toward zero and booleans become 1 or 0. Text is trimmed and parsed, so " 12 "
// gives 12; null, objects, arrays and text without a number give def.
std::int64_t JsonInt64(const TJson& j, std::string_view key, std::int64_t def) {
  const TJson* m = JsonMember(j, key);
  if (!m) return def;
  if (m->is_number_integer()) return m->get<std::int64_t>();
  if (m->is_number_float()) return static_cast<std::int64_t>(m->get<double>());
  if (m->is_boolean()) return m->get<bool>() ? 1 : 0;
  if (m->is_string()) return base::StrToInt64Def(base::Trim(base::Utf8ToWide(m->get_ref<const std::string&>())), def);
  return def;
}

std::int32_t JsonInt(const TJson& j, std::string_view key, std::int32_t def) {
  return static_cast<std::int32_t>(JsonInt64(j, key, def));
}

// Unlike JsonInt64, this does not parse text: a number sent as a string gives def.
double JsonFloat(const TJson& j, std::string_view key, double def) {
  const TJson* m = JsonMember(j, key);
  return m && m->is_number() ? m->get<double>() : def;
}

// For example, "512 MB" is cut to "512" and gives 512 * 1048576 = 536870912.
std::int64_t UsedCacheBytes(const std::wstring& text) {
  std::wstring t = base::Trim(text);
  const size_t blank = t.find(L' ');
  if (blank != std::wstring::npos) t.resize(blank);
  return base::StrToInt64Def(t, 0) * 1048576;
}

bool TLocalDiskInfo::JsonToObject(const TJson& j) {
  return GuardReader(L"TLocalDiskInfo.JsonToObject Exception: %s.", [&] {
    if (!j.is_object()) return false;
    Name = JsonText(j, "Name");
    TotalSize = JsonText(j, "totalsize");
    FreeSize = JsonText(j, "freesize");
    SType = JsonInt(j, "srvtype");
    SvcTypeEx = JsonInt(j, "srvtypeex");
    SPort = JsonInt(j, "srvport");
    phyCacheSize = JsonInt(j, "phycache");
    // A negative physical cache size also zeroes the SSD size, which in turn empties SSDCachePath
    // and SSDCacheInfo below.
    SSDCacheSize = phyCacheSize >= 0 ? JsonInt(j, "ssdsize") : 0;
    CacheXStatus = JsonInt(j, "cachexstatus");
    const TJson* cachex = JsonMember(j, "cachexinfo");
    if (cachex && cachex->is_object()) {
      phycacheUsed = JsonText(*cachex, "phyused");
      SSDCacheUsed = JsonText(*cachex, "ssdused");
      CacheRate = JsonText(*cachex, "rate");
    } else {
      // A reused record may still hold figures from the previous reply, so they are emptied when
      // the cache object is missing.
      phycacheUsed.clear();
      SSDCacheUsed.clear();
      CacheRate.clear();
    }
    SSDCachePath = SSDCacheSize > 0 ? JsonText(j, "ssdpath") : std::wstring();
    // The size is padded to five places: "300 MB" used of 1024 gives "300 MB| 1024 MB".
    PhyCacheInfo = phyCacheSize >= 0 ? base::Format(L"%s|%5d MB", phycacheUsed, phyCacheSize) : std::wstring();
    SSDCacheInfo = SSDCacheSize > 0 ? base::Format(L"%s|%d MB,路径:%s", SSDCacheUsed, SSDCacheSize, SSDCachePath)
                                    : std::wstring();
    MountChar = JsonText(j, "mountchar");
    // -1 keeps a missing member apart from a real 0; ShowCache relies on this for CacheIndex.
    DiskFlag = Has(j, "diskflag") ? JsonInt(j, "diskflag") : -1;
    CacheIndex = Has(j, "cacheindex") ? JsonInt(j, "cacheindex") : -1;
    // The cast comes before the multiplication because 4096 MB is already 4294967296 bytes, too
    // large for 32 bits.
    NewData.PhyCache = {static_cast<std::int64_t>(phyCacheSize) * 1048576, UsedCacheBytes(phycacheUsed)};
    NewData.SSDCache = {static_cast<std::int64_t>(SSDCacheSize) * 1048576, UsedCacheBytes(SSDCacheUsed)};
    return true;
  });
}

// SvcTypeEx is tested first and overrides SType: SType 4 with SvcTypeEx 8 is dtOther, not dtImage.
TLocalDiskInfo::TDiskType TLocalDiskInfo::DiskType() const {
  if (SvcTypeEx > 6) return dtOther;
  if (SType <= 2) return dtGame;
  switch (SType) {
    case 3: return dtUserData;
    case 4: return dtImage;
    case 5: return dtWriteBack;
    default: return dtNone;
  }
}

std::wstring TLocalDiskInfo::DiskTypeName() const {
  static const wchar_t* const kExtended[] = {L"备份游戏盘", L"游戏同步盘", L"扩展回写盘"};
  static const wchar_t* const kByType[] = {L"网络游戏", L"单机游戏", L"普通游戏盘", L"用户数据",
                                           L"映像盘",   L"回写盘",   L"未配置"};
  // The extended names start at 7, hence the offset: SvcTypeEx 8 picks kExtended[1]. Other values
  // fall through to the SType names.
  if (SvcTypeEx >= 7 && SvcTypeEx <= 9) return kExtended[SvcTypeEx - 7];
  // Must come before the table lookup, which would otherwise give a game disk with flag 1 its
  // plain SType name.
  if (SType <= 2 && DiskFlag == 1) return L"SSD游戏盘";
  if (SType >= 0 && SType <= 6) return kByType[SType];
  return {};
}

TLocalDiskInfo::TCacheState TLocalDiskInfo::CacheState() const {
  const TDiskType type = DiskType();
  // A CacheIndex of -1, the value for a missing member, does not disable the cache state; only
  // lower values do.
  if ((type != dtGame && type != dtImage) || CacheIndex < -1) return csDisabled;
  return NewData.PhyCache.Size > 0 ? csMinimum : csAuto;
}

bool TRestorePointInfo::JsonToObject(const TJson& j) {
  return GuardReader(L"TRestorePointInfo.JsonToObject Exception: %s.", [&] {
    if (!j.is_object()) return false;
    FileName = JsonText(j, "filename");
    ShowName = JsonText(j, "showname");
    CreateTime = UnixToLocal(JsonInt64(j, "createtime"));
    ParentFileName = JsonText(j, "parentrestorepointfilename");
    Sequence = JsonInt(j, "sequence");
    ParentShowName = JsonText(j, "parentrestorepointshowname");
    return true;
  });
}

// The list owns the result, so the pointer must not be kept across ApplyRestorePoints, which may
// free the entry. Between ReadRestorePoints and that call, the current name is already new while
// the list is still old.
TRestorePointInfo* TRestorePointData::CurrentRestorePoint() const {
  return RestorePointList.Find(CurrentRestorePointFileName);
}

std::wstring TRestorePointData::CurrentRestorePointShowName() const {
  const TRestorePointInfo* current = CurrentRestorePoint();
  return current ? current->ShowName : std::wstring();
}

void TRestorePointData::ReadRestorePoints(const TJson& j) {
  const TJson* points = JsonMember(j, "restorepoint");
  if (points && points->is_array()) {
    // An empty array is stored as "[]", so the raw text is empty only when the reply had no array.
    FRestorePointRawData = base::Utf8ToWide(points->dump());
    CurrentRestorePointFileName = JsonText(j, "currentrestorepoint");
  } else {
    FRestorePointRawData.clear();
    CurrentRestorePointFileName.clear();
  }
}

// Call once after each ReadRestorePoints. The raw text is consumed at the end, so a second call
// would find it empty and clear the list.
void TRestorePointData::ApplyRestorePoints() {
  if (FRestorePointRawData.empty()) {
    RestorePointList.Clear();
    return;
  }
  const TJson points = TJson::parse(base::WideToUtf8(FRestorePointRawData));
  SyncObjectList(points, RestorePointList, "filename",
                 [](const TJson& e, TRestorePointInfo& r) { return r.JsonToObject(e); });
  SortRestorePoint(RestorePointList);
  FRestorePointRawData.clear();
}

bool TConfigInfo::JsonToObject(const TJson& j) {
  return GuardReader(L"TConfigInfo.JsonToObject Exception: %s.", [&] {
    if (!j.is_object()) return false;
    Name = JsonText(j, "Name");
    // "umodify" holds Unix seconds and is converted; the fallback "modify" is taken directly as a
    // TDateTime value.
    ModifyTime = Has(j, "umodify") ? UnixToLocal(JsonInt64(j, "umodify")) : JsonFloat(j, "modify");
    Description = JsonText(j, "description");
    CreateParent = JsonText(j, "createparent");
    ReadRestorePoints(j);
    return true;
  });
}

bool TVtlimgInfo::JsonToObject(const TJson& j) {
  return GuardReader(L"TVtlimgInfo.JsonToObject Exception: %s.", [&] {
    if (!j.is_object()) return false;
    const TJson* group = JsonMember(j, "group");
    // The configurations are kept as text only; GroupList is not touched here.
    FConfigRawData = group && group->is_array() ? base::Utf8ToWide(group->dump()) : std::wstring();
    Name = JsonText(j, "name");
    Path = JsonText(j, "path");
    ModifyTime = Has(j, "ulastmodify") ? UnixToLocal(JsonInt64(j, "ulastmodify")) : JsonFloat(j, "lastmodify");
    Description = JsonText(j, "description");
    // JSON true counts as well as 1, since JsonInt turns booleans into 1 or 0.
    IsUEFIImage = JsonInt(j, "uefi") == 1;
    TSize = JsonInt(j, "size");
    ReadRestorePoints(j);
    return true;
  });
}

// Each pass looks for the entry whose parent is the one just placed, starting with the empty
// parent. With C (parent B), A (no parent), B (parent A), the first pass gives A, C, B and the
// second A, B, C. Parent names must match in exact case here, unlike in list lookups.
void SortRestorePoint(TOwnedList<TRestorePointInfo>& list) {
  auto& items = list.Items();
  if (items.size() < 2) return;
  std::wstring parent;
  for (size_t pos = 0; pos < items.size(); ++pos) {
    // The search starts at pos, so placed entries are never moved again. If two entries share a
    // parent, the first found continues the chain and the other ends up in the unsorted rest.
    size_t found = pos;
    while (found < items.size() && items[found].second->ParentFileName != parent) ++found;
    if (found == items.size()) {
      Trace2File(L"SortRestorePoint Error: \"%s\" (Count = %d, Index = %d) next point no found!", parent,
                 static_cast<int>(items.size()), static_cast<int>(pos));
      return;
    }
    // The entry is moved out before the erase, which would otherwise destroy the record. Erasing
    // and inserting, rather than swapping, keeps the remaining entries in their relative order.
    auto entry = std::move(items[found]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(found));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
    parent = items[pos].second->FileName;
  }
}
