/*
 * Keeps the derived texts of a game record in step with the fields they come from, and turns level
 * numbers and group ids into display names. Each setter stores its value and rebuilds what depends
 * on it: category, origin and publish state feed one source text, install folder and start file
 * are kept relative to each other, and the group list yields the run-pattern set and its text.
 * Assign goes through some of these setters, so its order matters. The free functions at the end
 * read the same "id:mode" entries against a "name=id" group list.
 */
#include "Publicfun.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "KSGlobalRoutines.h"
#include "base/DateTime.h"
#include "base/Text.h"

const wchar_t* const kGameLevelNames[7] = {L"", L"最低", L"低", L"一般", L"较热", L"热", L"最热"};
const wchar_t* const kRunPatternNames[3] = {L"自动模式", L"本地运行", L"虚拟盘运行"};
const wchar_t* const kCategorySingle = L"单机游戏";
const wchar_t* const kCategoryCasual = L"休闲游戏";
const wchar_t* const kCategoryTools = L"常用工具";

namespace {

// Looks only for a colon in second place, so "D:\a.exe" counts while a network path or a relative
// name does not.
bool HasDrive(const std::wstring& path) { return path.size() >= 2 && path[1] == L':'; }

// Every occurrence of folder + "\" removed, case ignored.
std::wstring RemoveFolderPrefix(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return path;
  // The needle includes the backslash, so folder "D:\Foo" does not match inside "D:\Foobar\a.exe".
  // With path "d:\foo\bin\a.exe" the result is "bin\a.exe".
  const std::wstring needle = base::UpperCase(folder + L"\\");
  std::wstring result = path;
  for (;;) {
    // The position found in the upper-cased copy is used on the original text, which relies on
    // UpperCase keeping the length. Each pass erases at least one character, so the loop ends.
    const size_t at = base::UpperCase(result).find(needle);
    if (at == std::wstring::npos) return result;
    result.erase(at, needle.size());
  }
}

// Leading decimal digits of text as a number; 0 when it does not start with a number.
std::int64_t NumberOrZero(std::wstring_view text) { return base::TryStrToInt64(text).value_or(0); }

// Returns the part with the given zero-based index between colons, or empty text when there are
// fewer parts. For "5:1", index 1 moves start to 2 and gives "1".
std::wstring Field(const std::wstring& entry, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t colon = entry.find(L':', start);
    if (colon == std::wstring::npos) return {};
    start = colon + 1;
  }
  const size_t end = entry.find(L':', start);
  return entry.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Keeps further colons, unlike Field: "3:1:x" gives "1:x" here, where Field with index 1 gives
// "1".
std::wstring AfterFirstColon(const std::wstring& entry) {
  const size_t colon = entry.find(L':');
  return colon == std::wstring::npos ? std::wstring() : entry.substr(colon + 1);
}

}  // namespace

TGameRec::TGameRec() {
  // The strict delimiter makes the semicolon the only separator, so folder names with blanks stay
  // whole.
  FSaveDir.SetDelimiter(L';');
  FSaveDir.SetStrictDelimiter(true);
  FGroupRunPattern.SetNameValueSeparator(L':');
  // Gives a new record its source text at once, because the setters skip the update when the value
  // does not change.
  UpdateResFrom();
}

void TGameRec::UpdateResFrom() {
  // The tests run in order of precedence: publish state 4 or 5 wins over the origin, and origin 1
  // wins over the category. A record with state 4 and origin 1 therefore shows the text with the
  // asterisk.
  if (FPublishState == 4 || FPublishState == 5) {
    FResFrom = L"本地提供*";
  } else if (FOrigin == 1) {
    FResFrom = L"本地提供";
  } else if (base::SameText(FCategory, kCategorySingle) || base::SameText(FCategory, kCategoryCasual) ||
             base::SameText(FCategory, kCategoryTools)) {
    FResFrom = L"网友提供";
  } else {
    FResFrom = L"云端资源";
  }
}

void TGameRec::SetCategory(const std::wstring& value) {
  // The comparison ignores case, so a value that differs only in case is not stored. The source
  // text cannot change then either, as UpdateResFrom ignores case too.
  if (base::SameText(FCategory, value)) return;
  FCategory = value;
  UpdateResFrom();
}

void TGameRec::SetOrigin(std::int32_t value) {
  if (FOrigin == value) return;
  FOrigin = value;
  UpdateResFrom();
}

void TGameRec::SetPublishState(std::uint32_t value) {
  if (FPublishState == value) return;
  FPublishState = value;
  UpdateResFrom();
}

void TGameRec::SetExeFile(const std::wstring& value) {
  // Only a path with a drive is shortened, and only when the folder is known. Otherwise the value
  // is stored as given and SetInstDir shortens it later.
  FExeFile = HasDrive(value) && !FInstDir.empty() ? RemoveFolderPrefix(value, FInstDir) : value;
}

void TGameRec::SetInstDir(const std::wstring& value) {
  FInstDir = value;
  // Shortens a start file that was set before the folder, so either setter may be called first. A
  // start file that is already relative now belongs to the new folder.
  FExeFile = RemoveFolderPrefix(FExeFile, FInstDir);
}

std::wstring TGameRec::FullExeFile() const {
  // A stored path that still has a drive lies outside the install folder or was never shortened,
  // and must not be joined to the folder.
  if (FExeFile.empty() || HasDrive(FExeFile)) return FExeFile;
  return base::IncludeTrailingBackslash(FInstDir) + FExeFile;
}

void TGameRec::SetGroupRunPatternStr(const std::wstring& value) {
  // Empty text means automatic mode, not an empty set. This comes before the equality test because
  // a new record also holds empty text and would otherwise never get these defaults.
  if (value.empty()) {
    FGroupRunPatternStr.clear();
    FGroupRunPattern.Clear();
    FRunPatterns = RunPatternBit(rpAuto);
    FRunPatternsShow = L"自动";
    FIsGeekGame = false;
    return;
  }
  if (value == FGroupRunPatternStr) return;
  FGroupRunPatternStr = value;
  FGroupRunPattern.SetCommaText(value);

  std::vector<std::wstring> entries = FGroupRunPattern.Items();
  // Sorts by the numeric group id, so 10 comes after 9. The stable sort keeps entries with equal
  // ids in their given order.
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return NumberOrZero(Field(a, 0)) < NumberOrZero(Field(b, 0));
  });
  FGroupRunPattern.Clear();
  FRunPatterns = 0;
  for (const std::wstring& entry : entries) {
    FGroupRunPattern.Add(entry);
    // Read as a byte, as the service stores it; text that is no number counts as 0.
    const auto mode = static_cast<std::uint8_t>(base::StrToIntDef(Field(entry, 1), 0));
    // The limit of 7 keeps the shift within the eight bits of the set. For "2:1,1:0" the modes 0
    // and 1 give the set 3, the text "本地|自动" and a true geek flag. Mode 258 is cut to a byte and
    // counts as 2.
    if (mode <= 7) FRunPatterns |= RunPatternBit(mode);
  }

  std::wstring show;
  // This order, not the order of the entries, decides the order of the shown text. Modes above 2
  // set a bit but add no text.
  const std::pair<TRunPattern, const wchar_t*> texts[] = {
      {rpLocalDisk, L"本地"}, {rpVirtualDisk, L"虚拟盘"}, {rpAuto, L"自动"}};
  for (const auto& [pattern, text] : texts) {
    if (!(FRunPatterns & RunPatternBit(pattern))) continue;
    if (!show.empty()) show += L"|";
    show += text;
  }
  FRunPatternsShow = show;
  FIsGeekGame = (FRunPatterns & RunPatternBit(rpLocalDisk)) != 0;
}

void TGameRec::SetLastRunTime(std::int64_t value) {
  // Zero and negative times have no date text. They are handled before the equality test, so the
  // text is cleared even when the value is the same.
  if (value <= 0) {
    FLastRunTime = value;
    FLastRunTimeStr.clear();
    return;
  }
  if (value == FLastRunTime) return;
  FLastRunTime = value;
  FLastRunTimeStr = FormatDateTime(L"yyyy-mm-dd", TGlobalRoutines::Int64ToDateTime(value));
}

void TGameRec::Assign(const TGameRec& source) {
  // Without this test the Clear calls below would empty the lists and the icon before they are
  // copied.
  if (&source == this) return;
  ID = source.ID;
  Name = source.Name;
  SetCategory(source.FCategory);
  Kind = source.Kind;
  Level = source.Level;
  // The folder is set before the start file, so that SetExeFile shortens against the new folder
  // and not the old one.
  SetInstDir(source.FInstDir);
  FSaveDir.Clear();
  FSaveDir.AddStrings(source.FSaveDir);
  SetExeFile(source.FExeFile);
  UploadDir = source.UploadDir;
  HasTools = source.HasTools;
  FIcon.Clear();
  if (!source.FIcon.Bytes().empty()) FIcon.Write(source.FIcon.Bytes().data(), static_cast<std::int64_t>(source.FIcon.Bytes().size()));
  // Writing leaves the position at the end; the next reader must start at the first byte.
  FIcon.Seek(0, TSeekOrigin::soBeginning);
  IconFile = source.IconFile;
  RunPattern = source.RunPattern;
  Summary = source.Summary;
  WebSite = source.WebSite;
  Visual = source.Visual;
  ClickRate = source.ClickRate;
  Recommend = source.Recommend;
  IdleUpgrade = source.IdleUpgrade;
  FOwnerWorkgroup.Clear();
  FOwnerWorkgroup.AddStrings(source.FOwnerWorkgroup);
  SetOrigin(source.FOrigin);
  FontColor = source.FontColor;
  Position = source.Position;
  FGroupRunPattern.Clear();
  FGroupRunPattern.AddStrings(source.FGroupRunPattern);
  Reserve1 = source.Reserve1;
  Reserve2 = source.Reserve2;
  Reserve3 = source.Reserve3;
  Options = source.Options;
  GID = source.GID;
  Reserve6 = source.Reserve6;
}

// Out-of-range levels take the nearest name: 0 gives "最低" and 9 gives "最热". The empty name at
// index 0 is never returned.
std::wstring GameLevelName(int level) { return kGameLevelNames[std::clamp(level, 1, 6)]; }

std::wstring RunPatternGroupNames(const TStringList& groups, const TGameRec& game) {
  const TStringList& patterns = game.GroupRunPattern();
  std::wstring names;
  bool anyLocal = false;
  for (int i = 0; i < patterns.Count(); ++i) {
    const std::wstring& entry = patterns[i];
    // Mode text that is not a number gives an empty optional, which differs from 1, so such an
    // entry is skipped.
    if (base::TryStrToInt(AfterFirstColon(entry)) != 1) continue;
    anyLocal = true;
    const std::wstring id = Field(entry, 0);
    for (int g = 0; g < groups.Count(); ++g) {
      // Ids are compared as text and the first group with the id wins. With group "VIP=3", entry
      // "3:1" adds "VIP".
      if (groups.ValueFromIndex(g) != id) continue;
      if (!names.empty()) names += L"|";
      names += groups.Names(g);
      break;
    }
  }
  // The request to assign again appears only when no name was found. If one local entry matches
  // and another does not, just the found name is returned.
  if (names.empty() && anyLocal) return L"请重新分配";
  return names;
}

bool HasRemovedGroups(const TStringList& groups, const TStringList& patternList) {
  for (int i = 0; i < patternList.Count(); ++i) {
    const std::wstring id = Field(patternList[i], 0);
    bool found = false;
    // Ids must match as text, so "03" does not match "3". An empty pattern list gives false, and
    // with no groups the first entry gives true.
    for (int g = 0; g < groups.Count() && !found; ++g) found = groups.ValueFromIndex(g) == id;
    if (!found) return true;
  }
  return false;
}
