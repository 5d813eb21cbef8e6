/*
 * Gathers a file's shell type name, version strings and fixed version flags into one record. The
 * steps run from general to specific, and each early return hands back what has been filled in so
 * far, so a missing file or one without version data gives empty fields and not an error. The
 * string part and the fixed part are read independently from the same loaded block.
 */
#include "FileVer.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>


std::wstring FileFunctionText(unsigned fileType, unsigned fileSubtype) {
  static const wchar_t* const kDrivers[] = {
      L"Unknown Driver",  L"Printer Driver", L"Keyboard Driver", L"Language Driver",
      L"Display Driver",  L"Mouse Driver",   L"Network Driver",  L"System Driver",
      L"InstallableDriver", L"Sound Driver", L"Communications Driver"};
  static const wchar_t* const kFonts[] = {L"Unknown Font", L"Raster Font", L"Vector Font", L"Truetype Font"};
  switch (fileType) {
    case VFT_UNKNOWN: return L"Unknown";
    case VFT_APP: return L"Application";
    case VFT_DLL: return L"DLL";
    // The subtype is the index into the table, so the order of the names is part of the code. A
    // subtype past the end, such as 11 for drivers, gives empty text.
    case VFT_DRV: return fileSubtype < std::size(kDrivers) ? kDrivers[fileSubtype] : L"";
    case VFT_FONT: return fileSubtype < std::size(kFonts) ? kFonts[fileSubtype] : L"";
    case VFT_VXD: {
      wchar_t hex[16];
      wsprintfW(hex, L"%08X", fileSubtype);
      return std::wstring(L"Virtual Defice Identifier = ") + hex;
    }
    case VFT_STATIC_LIB: return L"Static-link Library";
    default: return L"";
  }
}

TFileVersionInfo FileVersionInfo(const std::wstring& fileName) {
  TFileVersionInfo info;
  SHFILEINFOW shell{};
  if (SHGetFileInfoW(fileName.c_str(), 0, &shell, sizeof(shell), SHGFI_TYPENAME)) {
    info.FileType = std::wstring(shell.szTypeName).substr(0, 80);
  }
  // The shell reports an executable type only for executable files; all others leave here with
  // just FileType.
  if (!SHGetFileInfoW(fileName.c_str(), 0, nullptr, 0, SHGFI_EXETYPE)) return info;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(fileName.c_str(), &handle);
  if (size == 0) return info;
  // VerQueryValueW returns pointers into this buffer, so it must outlive every read below; the
  // strings are copied out into the record.
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(fileName.c_str(), 0, size, data.data())) return info;

  WORD* translation = nullptr;
  UINT length = 0;
  // The length is in bytes, and 4 bytes make one pair of language and code page. Only the first
  // pair is used, even if the file lists several.
  if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) &&
      translation && length >= 4) {
    struct Item {
      const wchar_t* name;
      std::wstring* field;
    } items[] = {
        {L"CompanyName", &info.CompanyName},         {L"FileDescription", &info.FileDescription},
        {L"FileVersion", &info.FileVersion},         {L"InternalName", &info.InternalName},
        {L"LegalCopyRight", &info.LegalCopyRight},   {L"LegalTradeMarks", &info.LegalTradeMarks},
        {L"OriginalFileName", &info.OriginalFileName}, {L"ProductName", &info.ProductName},
        {L"ProductVersion", &info.ProductVersion},   {L"Comments", &info.Comments},
        {L"SpecialBuild", &info.SpecialBuildStr},    {L"PrivateBuild", &info.PrivateBuildStr},
    };
    wchar_t path[128];
    for (const auto& item : items) {
      // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\CompanyName. The
      // longest name here makes a path of 41 characters, well within the buffer.
      wsprintfW(path, L"\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], item.name);
      wchar_t* value = nullptr;
      UINT chars = 0;
      if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &chars) && value && chars > 0) {
        *item.field = value;
      }
    }
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  // A file without a translation table still gets its flags and function text from here.
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
      length >= sizeof(VS_FIXEDFILEINFO)) {
    // The mask tells which flag bits are meaningful. Flags 3 with mask 1 keep the debug bit and
    // drop the prerelease bit.
    const DWORD flags = fixed->dwFileFlags & fixed->dwFileFlagsMask;
    info.DebugBuild = flags & VS_FF_DEBUG;
    info.PreRelease = flags & VS_FF_PRERELEASE;
    info.Patched = flags & VS_FF_PATCHED;
    info.PrivateBuild = flags & VS_FF_PRIVATEBUILD;
    info.InfoInferred = flags & VS_FF_INFOINFERRED;
    info.SpecialBuild = flags & VS_FF_SPECIALBUILD;
    info.FileFunction = FileFunctionText(fixed->dwFileType, fixed->dwFileSubtype);
  }
  return info;
}
