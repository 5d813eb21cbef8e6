/*
 * Turns raw values of the resource lists into what the rows show or store: keywords, origin and
 * state, exclude items and download tasks. These functions keep no state and touch no files;
 * callers hand in text, bytes or parsed JSON. Comparisons without regard to case go through one
 * folding function, so sorting, searching and matching agree. The exclude functions are a pair:
 * one hides profile items from the shown text, the other carries them over when a new text is
 * saved.
 */
#include "WorkSpaceRows.h"

#include <algorithm>
#include <cwctype>

#include "ResMetadataFiles.h"
#include "base/Text.h"
#include "base/Utf.h"

namespace {

// Must stay upper case, because it is searched for in folded text.
const wchar_t* const kProfilesPathUpper = L"$GAMECONFIG$\\NETBARCONFIG\\NETBARPROFILES\\";

// Split at every separator; empty items are dropped.
std::vector<std::wstring> SplitItems(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> items;
  std::size_t start = 0;
  // Running while start equals the size is harmless: for "a|" the last pass finds an empty piece,
  // adds nothing and moves start past the end.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::wstring_view::npos) end = text.size();
    if (end > start) items.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

std::wstring Join(const std::vector<std::wstring>& items) {
  std::wstring out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += L'|';
    out += items[i];
  }
  return out;
}

// The service's marker items, not keywords: "ORVOQUITPOP", "ORVOQUITSILENCE" and "ORVO...VV".
bool IsMarkerItem(std::wstring_view upper) {
  // Expects text that is already folded, since the comparisons here are exact.
  if (upper.substr(0, 4) != L"ORVO") return false;
  return upper == L"ORVOQUITPOP" || upper == L"ORVOQUITSILENCE" ||
         (upper.size() >= 2 && upper.substr(upper.size() - 2) == L"VV");
}

std::wstring FromUtf16(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// A number of the task array: an integer, or a decimal text of one.
std::optional<std::int64_t> TaskNumber(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Keeps the cast below inside the 64-bit range, where an out-of-range double would be
    // undefined behaviour. Written as a negation so that NaN is refused too. Fractions are cut
    // off, so 3.9 gives 3.
    if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (v.is_string()) return base::TryStrToInt64(base::Utf8ToWide(v.get<std::string>()));
  return std::nullopt;
}

}  // namespace

wchar_t FoldChar(wchar_t c) {
  if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
  // CJK, kana and Hangul have no case; most names are made of them.
  if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7FF)) return c;
  // The result depends on the C locale. One character always becomes one character, which lets
  // SameFolded compare lengths first.
  return static_cast<wchar_t>(std::towupper(c));
}

std::wstring FoldUpper(std::wstring_view s) {
  std::wstring out(s);
  for (wchar_t& c : out) c = FoldChar(c);
  return out;
}

bool SameFolded(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// The order of the tests matters: publish state 4 or 5 wins over any origin, and the catalog name
// counts only when origin is 0.
std::wstring CloudResFromText(std::int32_t publishState, std::int32_t origin, std::wstring_view catalogName) {
  if (publishState == 4 || publishState == 5) return L"本地提供*";
  if (origin != 0) return L"本地提供";
  if (SameFolded(catalogName, L"单机游戏") || SameFolded(catalogName, L"休闲游戏") ||
      SameFolded(catalogName, L"常用工具"))
    return L"网友提供";
  return L"云端资源";
}

// Gives 0 for not downloaded, 1 for up to date and 2 for the rest. Equal versions are not enough:
// version 7 against local 7 with a localUpdateTime of 0 still gives 2.
std::int32_t CloudResStateOf(bool downloaded, std::int32_t version, std::int32_t localVersion,
                             std::int64_t localUpdateTime, std::int64_t reserve5) {
  if (!downloaded) return 0;
  return version == localVersion && localUpdateTime != 0 && reserve5 != 0 ? 1 : 2;
}

// Gives the sorted, distinct keywords with the name put in at its place in its own spelling.
// "b|a|B|ORVOQUITPOP" with the name "Abc" becomes "A|Abc|B". If the list already holds the name in
// any case, only the upper-cased keyword stays.
std::wstring BuildKeyword(std::wstring_view keywordList, const std::wstring& resName) {
  // Views into one upper-cased copy: this runs for every row of a list of thousands.
  const std::wstring upper = FoldUpper(keywordList);
  std::vector<std::wstring_view> items;
  for (std::size_t start = 0; start <= upper.size();) {
    std::size_t end = upper.find(L'|', start);
    if (end == std::wstring::npos) end = upper.size();
    const std::wstring_view item = std::wstring_view(upper).substr(start, end - start);
    if (!item.empty() && !IsMarkerItem(item)) items.push_back(item);
    start = end + 1;
  }
  // Upper case already, so plain order and equality are those without regard to case.
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  const std::wstring upperName = FoldUpper(resName);
  const auto at = std::lower_bound(items.begin(), items.end(), std::wstring_view(upperName));
  const bool addName = !resName.empty() && (at == items.end() || *at != upperName);
  std::wstring out;
  out.reserve(upper.size() + resName.size() + 1);
  // The name is tested before the end check, so one that sorts after every keyword, or meets an
  // empty list, is still written.
  for (auto it = items.begin();; ++it) {
    if (addName && it == at) out.append(resName).push_back(L'|');
    if (it == items.end()) break;
    out.append(*it).push_back(L'|');
  }
  if (!out.empty()) out.pop_back();
  return out;
}

bool IsProfileExcludeItem(std::wstring_view item) {
  return FoldUpper(item).find(kProfilesPathUpper) != std::wstring::npos;
}

// Bytes that cannot be decoded give empty text, just as a list holding only profile items does.
std::wstring ExcludeTextOfFile(std::string_view bytes) {
  const auto patterns = resmeta::DecodeExcludeFilters(bytes);
  if (!patterns) return {};
  std::vector<std::wstring> items;
  for (const std::u16string& p : *patterns) {
    std::wstring item = FromUtf16(p);
    if (!IsProfileExcludeItem(item)) items.push_back(std::move(item));
  }
  return base::Trim(Join(items));
}

// Items of the new value come first, then the profile items of the old bytes in their old order.
// Old bytes that cannot be decoded add nothing.
std::vector<std::wstring> NewExcludeItems(const std::wstring& value, std::optional<std::string_view> oldBytes) {
  std::vector<std::wstring> items = SplitItems(value, L'|');
  if (oldBytes) {
    if (const auto old = resmeta::DecodeExcludeFilters(*oldBytes)) {
      for (const std::u16string& p : *old) {
        std::wstring item = FromUtf16(p);
        if (IsProfileExcludeItem(item)) items.push_back(std::move(item));
      }
    }
  }
  return items;
}

// Reads by position: state, name, size, done, speed, status text, path. Further elements are
// ignored, and one missing or unusable field rejects the whole entry, so callers never get a
// half-filled task.
std::optional<TDownloadTask> ReadDownloadTask(const nlohmann::json& entry) {
  if (!entry.is_array() || entry.size() < 7) return std::nullopt;
  // Checked up front because get<std::string> throws on any other JSON type.
  for (int i : {1, 5, 6})
    if (!entry[i].is_string()) return std::nullopt;
  const auto state = TaskNumber(entry[0]);
  const auto size = TaskNumber(entry[2]);
  const auto done = TaskNumber(entry[3]);
  const auto speed = TaskNumber(entry[4]);
  if (!state || !size || !done || !speed) return std::nullopt;
  TDownloadTask task;
  task.State = static_cast<std::int32_t>(*state);
  task.Name = base::Utf8ToWide(entry[1].get<std::string>());
  task.Size = *size;
  task.Done = *done;
  task.Speed = *speed;
  task.StatusText = base::Utf8ToWide(entry[5].get<std::string>());
  task.Path = base::Utf8ToWide(entry[6].get<std::string>());
  return task;
}
