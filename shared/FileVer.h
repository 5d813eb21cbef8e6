#pragma once
// The version resource of a file, read into one record.
#include <string>

struct TFileVersionInfo {
  std::wstring FileType;
  std::wstring CompanyName;
  std::wstring FileDescription;
  std::wstring FileVersion;
  std::wstring InternalName;
  std::wstring LegalCopyRight;
  std::wstring LegalTradeMarks;
  std::wstring OriginalFileName;
  std::wstring ProductName;
  std::wstring ProductVersion;
  std::wstring Comments;
  std::wstring SpecialBuildStr;
  std::wstring PrivateBuildStr;
  std::wstring FileFunction;
  bool DebugBuild = false;
  bool PreRelease = false;
  bool SpecialBuild = false;
  bool PrivateBuild = false;
  bool Patched = false;
  bool InfoInferred = false;
};

TFileVersionInfo FileVersionInfo(const std::wstring& fileName);

// The text of a file type and subtype of the fixed version part (empty for unknown ones).
std::wstring FileFunctionText(unsigned fileType, unsigned fileSubtype);
