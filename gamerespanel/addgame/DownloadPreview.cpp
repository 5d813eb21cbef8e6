/*
 * Turns the service's JSON answer into typed preview items and holds the path and name rules used
 * by the dialogs. ReadPreview judges each element on its own, so a malformed one costs only
 * itself, and unreadable secondary fields fall back to empty or 0. The other functions are
 * independent and share no state; where the file system must be asked, the question comes in as a
 * callback.
 */
#include "DownloadPreview.h"

#include <charconv>

#include "base/Utf.h"

namespace {

using nlohmann::json;

// A number or its decimal text; the service writes sizes and versions as text.
template <typename T>
std::optional<T> ReadNumber(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) return static_cast<T>(it->get<std::uint64_t>());
    return static_cast<T>(it->get<std::int64_t>());
  }
  if (it->is_number_float()) return static_cast<T>(it->get<double>());
  if (it->is_boolean()) return static_cast<T>(it->get<bool>() ? 1 : 0);
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    T value{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be the number: "12" is read, while "12 MB", " 12", an empty text or a
    // value too large for T gives nullopt.
    if (ec == std::errc() && end == s.data() + s.size()) return value;
  }
  return std::nullopt;
}

std::optional<std::wstring> ReadText(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return base::Utf8ToWide(it->get_ref<const std::string&>());
}

}  // namespace

std::optional<TPreview> ReadPreview(const json& reply) {
  if (!reply.is_array()) return std::nullopt;
  TPreview preview;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const json& e = reply[i];
    if (!e.is_object()) {
      preview.errors.push_back({i, "not an object"});
      continue;
    }
    const auto hr = e.find("hr");
    if (hr == e.end() || !hr->is_number_integer()) {
      preview.errors.push_back({i, "no integer \"hr\""});
      continue;
    }
    auto name = ReadText(e, "name");
    if (!name) {
      preview.errors.push_back({i, "no text \"name\""});
      continue;
    }
    TPreviewItem item;
    item.hr = static_cast<std::int32_t>(hr->get<std::int64_t>());
    item.name = std::move(*name);
    item.catalog = ReadText(e, "CataLogName");
    item.size = ReadNumber<std::int64_t>(e, "ressize");
    item.localPaths = ReadText(e, "localpaths");
    // From here on a missing field and a real 0 look the same; size and localPaths stay optional
    // so that callers can tell them apart.
    item.rclass = ReadNumber<std::int32_t>(e, "rclass").value_or(0);
    item.pathStatus = ReadNumber<std::int32_t>(e, "pathstatus").value_or(0);
    item.priority = ReadNumber<std::int32_t>(e, "localpri").value_or(0);
    item.localVersion = ReadNumber<std::uint64_t>(e, "localver").value_or(0);
    preview.items.push_back(std::move(item));
  }
  return preview;
}

std::vector<std::wstring> SplitSavePaths(std::wstring_view text) {
  std::vector<std::wstring> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(L',', start);
    const std::size_t end = comma == std::wstring_view::npos ? text.size() : comma;
    // Empty items fall out here, so "D:\a,,E:\b," gives two paths. Blanks around a path are kept.
    if (end > start) paths.emplace_back(text.substr(start, end - start));
    if (comma == std::wstring_view::npos) break;
    start = comma + 1;
  }
  return paths;
}

std::wstring ReplaceDriveRoot(std::wstring_view path, std::wstring_view diskRoot) {
  std::wstring out(diskRoot);
  // "D:\Games\X" with "F:\" becomes "F:\Games\X"; a path of three characters or fewer gives just
  // the disk root.
  if (path.size() > 3) out.append(path.substr(3));
  return out;
}

wchar_t DiskLetter(std::wstring_view item) {
  for (wchar_t ch : item) {
    if (ch == L' ' || ch == L'"') continue;
    // Clearing bit 0x20 makes an ASCII letter upper case: 'e' (0x65) becomes 'E' (0x45).
    if ((ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z')) return static_cast<wchar_t>(ch & ~0x20);
    return 0;
  }
  return 0;
}

bool IsForbiddenNameChar(wchar_t ch) {
  switch (ch) {
    case L'\\': case L'/': case L':': case L'*': case L'?': case L'"': case L'<': case L'>': case L'|':
      return true;
    default:
      return false;
  }
}

std::wstring SafeFileName(std::wstring_view name) {
  std::wstring out;
  out.reserve(name.size());
  for (wchar_t ch : name) out.push_back(IsForbiddenNameChar(ch) || ch < 0x20 ? L'_' : ch);
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
  // Trimming comes after the replacement and can consume everything, as with "..", so the result
  // is never empty.
  if (out.empty()) out = L"_";
  return out;
}

std::wstring NewFolderPath(const std::wstring& parent, const std::function<bool(const std::wstring&)>& exists) {
  const std::wstring base = parent + L"新建文件夹";
  if (!exists(base)) return base;
  // The search has no upper limit and ends only when the callback reports a free name.
  for (int n = 1;; ++n) {
    std::wstring candidate = base + L" (" + std::to_wstring(n) + L")";
    if (!exists(candidate)) return candidate;
  }
}

std::optional<std::wstring> RelativeToFolder(std::wstring_view folder, std::wstring_view file,
                                             const std::function<bool(std::wstring_view, std::wstring_view)>& same) {
  std::wstring_view root = folder;
  while (!root.empty() && root.back() == L'\\') root.remove_suffix(1);
  // The character after the root must be a backslash, or a sibling with the same beginning would
  // match: for "E:\Game", the file "E:\Games\a.exe" has 's' at index 7 and is refused. The length
  // test also refuses the folder itself.
  if (root.empty() || file.size() <= root.size() + 1 || file[root.size()] != L'\\') return std::nullopt;
  if (!same(file.substr(0, root.size()), root)) return std::nullopt;
  return std::wstring(file.substr(root.size() + 1));
}
