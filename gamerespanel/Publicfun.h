#pragma once
// TGameRec: the page's record of one game installed on the server, keeping its derived texts
// (relative start file, source text, run-mode texts, date text) consistent with their fields;
// with the level and run-mode names of the page.
#include <cstdint>
#include <string>

#include "base/Stream.h"
#include "base/StringList.h"

enum TRunPattern : std::uint8_t { rpAuto = 0, rpLocalDisk = 1, rpVirtualDisk = 2 };
// A set of run patterns: bit n for value n (0 to 7).
using TRunPatterns = std::uint8_t;
constexpr TRunPatterns RunPatternBit(int n) { return static_cast<TRunPatterns>(1u << n); }
enum TGameKind { gkOnline, gkOffline };

// The platform's window-text system colour.
constexpr std::uint32_t clWindowText = 0xFF000008u;

// Level names, index 1 (lowest) to 6 (hottest); index 0 unused.
extern const wchar_t* const kGameLevelNames[7];
// Run-mode names by TRunPattern.
extern const wchar_t* const kRunPatternNames[3];
extern const wchar_t* const kCategorySingle;  // "单机游戏"
extern const wchar_t* const kCategoryCasual;  // "休闲游戏"
extern const wchar_t* const kCategoryTools;   // "常用工具"

class TGameRec {
 public:
  TGameRec();
  TGameRec(const TGameRec&) = delete;
  TGameRec& operator=(const TGameRec&) = delete;

  // Copies the stored fields of source (the group run-pattern list, not its text or derived fields).
  void Assign(const TGameRec& source);

  void SetCategory(const std::wstring& value);
  void SetExeFile(const std::wstring& value);
  void SetInstDir(const std::wstring& value);
  void SetGroupRunPatternStr(const std::wstring& value);
  void SetLastRunTime(std::int64_t value);
  void SetOrigin(std::int32_t value);
  void SetPublishState(std::uint32_t value);
  void SetGeekGroup(const std::wstring& value) { FGeekGroup = value; }
  void SetNeedClearGroup(bool value) { FNeedClearGroup = value; }

  const std::wstring& Category() const { return FCategory; }
  const std::wstring& ExeFile() const { return FExeFile; }
  const std::wstring& InstDir() const { return FInstDir; }
  std::wstring FullExeFile() const;
  const std::wstring& GroupRunPatternStr() const { return FGroupRunPatternStr; }
  const TStringList& GroupRunPattern() const { return FGroupRunPattern; }
  TStringList& GroupRunPattern() { return FGroupRunPattern; }
  const std::wstring& RunPatternsShow() const { return FRunPatternsShow; }
  TRunPatterns RunPatterns() const { return FRunPatterns; }
  bool IsGeekGame() const { return FIsGeekGame; }
  std::int64_t LastRunTime() const { return FLastRunTime; }
  const std::wstring& LastRunTimeStr() const { return FLastRunTimeStr; }
  std::int32_t Origin() const { return FOrigin; }
  std::uint32_t PublishState() const { return FPublishState; }
  const std::wstring& ResFrom() const { return FResFrom; }
  const std::wstring& GeekGroup() const { return FGeekGroup; }
  bool NeedClearGroup() const { return FNeedClearGroup; }
  TStringList& SaveDir() { return FSaveDir; }
  TStringList& OwnerWorkgroup() { return FOwnerWorkgroup; }
  TMemoryStream& Icon() { return FIcon; }

  // Plain fields: the property writes the field.
  std::int32_t IcoIndex = 0;
  std::uint32_t ID = 0;
  std::wstring Name;
  TGameKind Kind = gkOnline;
  std::uint8_t Level = 0;
  std::wstring UploadDir;
  std::wstring IconFile;
  TRunPattern RunPattern = rpLocalDisk;
  std::wstring Summary;
  std::wstring WebSite;
  bool Visual = true;
  std::uint32_t ClickRate = 0;
  bool Recommend = false;
  bool IdleUpgrade = false;
  bool HasTools = false;
  std::uint32_t FontColor = clWindowText;
  std::int32_t Position = 2147483647;
  bool UsePassPort = false;
  std::wstring Reserve1, Reserve2, Reserve3;
  std::int64_t Options = 0;  // Reserve4
  std::wstring GID;          // Reserve5
  std::wstring Reserve6;
  std::int32_t Catelogid = 0;
  std::int32_t ImageIndex = -1;
  void* Context = nullptr;  // the page's local game data object; not owned
  std::int32_t DefaultRunPattern = 0;
  std::wstring Keyword;

 private:
  void UpdateResFrom();

  std::wstring FCategory;
  std::wstring FInstDir;
  TStringList FSaveDir;
  std::wstring FExeFile;
  TMemoryStream FIcon;
  TStringList FOwnerWorkgroup;
  TStringList FGroupRunPattern;
  std::uint32_t FPublishState = 0;
  std::int32_t FOrigin = 0;
  std::int64_t FLastRunTime = 0;
  std::wstring FGroupRunPatternStr;
  std::wstring FRunPatternsShow;
  TRunPatterns FRunPatterns = 0;
  bool FIsGeekGame = false;
  std::wstring FLastRunTimeStr;
  std::wstring FResFrom;
  std::wstring FGeekGroup;
  bool FNeedClearGroup = false;
};

// The level name of level clamped to 1..6.
std::wstring GameLevelName(int level);

// groups: the main service's client groups, "name=id" each. The names of the groups whose
// entries in the game's run-pattern list are local-disk ("id:1"), joined by "|"; "请重新分配"
// when such entries exist but name no group.
std::wstring RunPatternGroupNames(const TStringList& groups, const TGameRec& game);
// True when an entry of the pattern list names a group id that no group has.
bool HasRemovedGroups(const TStringList& groups, const TStringList& patternList);
