/*
 * Moves data between streams, string lists, ini files, data sets and XML, and offers helpers for
 * times, folder deletion, file versions and local IPv4 addresses. The routines keep no state
 * between calls. Stream input passes through GetLargeStream into a memory copy before a string
 * list or ini file takes it. Many failures are reported by the result (false, an empty text, a
 * zero time or the argument handed back) rather than by an exception, so callers must look at it.
 */
#include "KSGlobalRoutines.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/Error.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "base/Utf.h"

namespace {

constexpr int64_t kChunk = 65535;

}  // namespace

bool TGlobalRoutines::GetLargeStream(TStream* inStream, TMemoryStream* outStream) {
  if (!inStream || !outStream) return false;
  try {
    // A size of -1 marks a source of unknown length, read in chunks until one comes back short:
    // 150,000 bytes arrive as 65,535, 65,535 and 18,930. The source must therefore fill each read
    // until its end. After a failure here the output can hold earlier chunks.
    if (inStream->Size() == -1) {
      std::vector<uint8_t> buffer(kChunk);
      for (;;) {
        const int64_t n = inStream->Read(buffer.data(), kChunk);
        if (n > 0) outStream->WriteBuffer(buffer.data(), n);
        if (n < kChunk) break;
      }
    } else {
      outStream->LoadFromStream(*inStream);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TGlobalRoutines::StreamToStringList(TStream* stream, TStringList* list) {
  try {
    if (!stream || !list || stream->Size() == 0) return false;
    stream->SetPosition(0);
    TMemoryStream copy;
    if (!GetLargeStream(stream, &copy)) return false;
    copy.SetPosition(0);
    list->LoadFromStream(copy);
    return true;
  } catch (...) {
    return false;
  }
}

bool TGlobalRoutines::StringListToStream(TStringList* list, TStream* stream) {
  if (!list || !stream) return false;
  try {
    list->SaveToStream(*stream);
    stream->SetPosition(0);
    return true;
  } catch (...) {
    return false;
  }
}

TStream* TGlobalRoutines::IniFileToStream(TCustomIniFile* iniFile, TStream* stream) {
  if (!iniFile || !stream) return stream;
  try {
    // Emptied before the kind of ini file is known, so an unsupported kind returns an empty
    // stream. The position is not reset after saving, unlike in StringListToStream; a reader
    // rewinds first.
    stream->SetSize(0);
    stream->SetPosition(0);
    TStringList lines;
    if (auto* mem = dynamic_cast<TMemIniFile*>(iniFile)) {
      mem->GetStrings(lines);
    } else if (auto* file = dynamic_cast<TIniFile*>(iniFile)) {
      file->UpdateFile();
      lines.LoadFromFile(file->FileName());
      lines.SetEncoding(TTextEncoding::Ansi);
    } else {
      return stream;
    }
    lines.SaveToStream(*stream);
  } catch (...) {
  }
  return stream;
}

TCustomIniFile* TGlobalRoutines::StreamToIniFile(TStream* stream, TCustomIniFile* iniFile) {
  if (!stream || !iniFile) return iniFile;
  try {
    stream->SetPosition(0);
    TMemoryStream copy;
    if (!GetLargeStream(stream, &copy)) return iniFile;
    copy.SetPosition(0);
    if (auto* mem = dynamic_cast<TMemIniFile*>(iniFile)) {
      TStringList lines;
      lines.LoadFromStream(copy);
      mem->SetStrings(lines);
    } else if (dynamic_cast<TIniFile*>(iniFile) && copy.Size() > 0) {
      // Reached with at least one byte, so an empty stream does not overwrite the file. A
      // TMemIniFile, by contrast, is handed the empty text as its new content.
      try {
        copy.SaveToFile(iniFile->FileName());
      } catch (...) {
        // A file that cannot be written keeps its old content; the caller reads what is there.
      }
    }
  } catch (...) {
  }
  return iniFile;
}

namespace {

// Names come from the data set (and so from outside): quoted, with an embedded quote doubled, they
// can never end the identifier and change the statement.
std::wstring QuoteIdentifier(std::wstring_view name) {
  std::wstring out = L"\"";
  for (const wchar_t c : name) {
    if (c == L'"') out.push_back(L'"');
    out.push_back(c);
  }
  out.push_back(L'"');
  return out;
}

}  // namespace

std::wstring BuildInsertStatement(std::wstring_view tableName, const std::vector<TFieldDef>& fields) {
  std::wstring names, params;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) {
      names.push_back(L',');
      params.push_back(L',');
    }
    names += QuoteIdentifier(fields[i].Name);
    // Parameter names count from 1 while AppendDataSet sets values by index from 0, so both must
    // follow the field order. Fields A and B give ("A","B") and (:p1,:p2).
    params += L":p" + std::to_wstring(i + 1);
  }
  return L"INSERT INTO " + QuoteIdentifier(tableName) + L" \r\n(" + names + L")\r\nVALUES\r\n(" + params + L")\r\n";
}

bool TGlobalRoutines::AppendDataSet(TDataConnection* connection, std::wstring_view tableName, TDataSet* dataSet) {
  if (!connection || !dataSet) return false;
  try {
    const std::wstring sql = BuildInsertStatement(tableName, dataSet->FieldDefs());
    // Starts at the data set's current row, so the caller positions it. No transaction is opened
    // here: rows inserted before a failure are not undone by this routine, and false does not mean
    // that nothing was written.
    while (!dataSet->Eof()) {
      auto command = connection->CreateCommand();
      command->SetSQL(sql);
      for (int i = 0; i < dataSet->FieldCount(); ++i) command->SetParam(i, dataSet->Fields(i).Value());
      command->Execute();
      dataSet->Next();
    }
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

std::wstring XmlEscape(std::wstring_view s) {
  std::wstring out;
  for (const wchar_t c : s) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      default:
        // Control characters other than tab and line breaks are not allowed in XML 1.0 text.
        if (c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r') {
          out += L"&#xFFFD;";
        } else {
          out.push_back(c);
        }
    }
  }
  return out;
}

// A display label becomes an element name: characters that a name cannot hold become '_'.
std::wstring XmlName(std::wstring_view label) {
  std::wstring out;
  for (const wchar_t c : label) {
    const bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c >= 0xC0;
    const bool other = (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
    // A digit, '-' or '.' may not begin an XML name, so it passes just after another character:
    // "2nd Name" becomes "_nd_Name".
    out.push_back(letter || (other && !out.empty()) ? c : L'_');
  }
  return out.empty() ? L"_" : out;
}

}  // namespace

std::unique_ptr<TMemoryStream> TGlobalRoutines::DataSetToXMLStream(TDataSet* dataSet) {
  auto stream = std::make_unique<TMemoryStream>();
  std::wstring body;
  if (dataSet) {
    try {
      for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        // One key per label, as an ini section keeps it: a repeated label keeps its last value.
        std::vector<std::pair<std::wstring, std::wstring>> keys;
        // The row is gathered before its opening tag goes into body, so a field that fails to read
        // leaves no unclosed element. Labels are compared after XmlName: "A B" and "A_B" share one
        // key, which keeps its first position and takes the later value.
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
          TField& field = dataSet->Fields(i);
          const std::wstring name = XmlName(field.DisplayLabel());
          const std::wstring value = field.AsString();
          auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == name; });
          if (it == keys.end()) {
            keys.emplace_back(name, value);
          } else {
            it->second = value;
          }
        }
        const std::wstring row = L"row" + std::to_wstring(dataSet->RecNo());
        body += L"  <" + row + L">\r\n";
        for (const auto& [name, value] : keys) body += L"    <" + name + L">" + XmlEscape(value) + L"</" + name + L">\r\n";
        body += L"  </" + row + L">\r\n";
      }
    } catch (...) {
      // The walk stops at the first failure; the rows before it are kept.
    }
  }
  std::wstring doc = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  doc += body.empty() ? L"<dataset/>\r\n" : L"<dataset>\r\n" + body + L"</dataset>\r\n";
  const std::string utf8 = base::WideToUtf8(doc);
  stream->WriteBuffer(utf8.data(), static_cast<int64_t>(utf8.size()));
  stream->SetPosition(0);
  return stream;
}

// Local time goes to UTC before the epoch count; Int64ToDateTime undoes both steps in reverse. In
// a UTC+8 zone, 08:00 on 1 January 1970 gives 0.
int64_t TGlobalRoutines::DateTimeToInt64(TDateTime localTime) { return DateTimeToUnix(LocalToUtc(localTime)); }

std::wstring TGlobalRoutines::DateTimeToInt64Str(TDateTime localTime) {
  return std::to_wstring(DateTimeToInt64(localTime));
}

TDateTime TGlobalRoutines::Int64ToDateTime(int64_t unixSeconds) { return UtcToLocal(UnixToDateTime(unixSeconds)); }

TDateTime TGlobalRoutines::Int64StrToDateTime(std::wstring_view text) {
  try {
    const auto value = base::TryStrToInt64(text);
    // Unreadable text gives a TDateTime of 0, which differs from the text "0": that one is
    // converted and gives the local time of the Unix epoch.
    return value ? Int64ToDateTime(*value) : 0;
  } catch (...) {
    return 0;
  }
}

namespace {

// True for a drive or share root in any spelling: "C:", "C:\", "\\server\share", "\\?\C:\".
bool IsRootPath(const std::wstring& fullPath) {
  std::wstring p = fullPath;
  // The longer prefix is tested first, since "\\?\" matches it too. "\\?\UNC\srv\share\" becomes
  // "\\srv\share\" and, once trimmed, equals its own drive part.
  if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    p = L"\\\\" + p.substr(8);
  } else if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0) {
    p = p.substr(4);
  }
  while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  const std::wstring drive = base::ExtractFileDrive(p);
  return p.empty() || drive.size() >= p.size();
}

// A link whose target is a folder (some systems do not mark the link itself as a directory).
bool IsLinkToFolder(const std::wstring& path, DWORD attributes) {
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the handle is the target's, not the link's;
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened. A link whose target is gone
  // gives false.
  base::UniqueFile target(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  return target && GetFileInformationByHandle(target.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Deletes the content of a folder (files, and with recursive also sub-folders), then the folder
// itself when delRoot is set. A drive or share root is refused. A junction or symbolic link inside
// the folder is removed as a link: the walk never enters it, so nothing outside the folder is
// touched; a path that is itself a link is treated the same way.
bool TGlobalRoutines::DelDir(const std::wstring& path, bool recursive, bool delRoot) {
  if (path.size() < 4) return false;
  const DWORD rootAttributes = GetFileAttributesW(path.c_str());
  if (rootAttributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(rootAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkToFolder(path, rootAttributes)) return false;
  std::wstring full(MAX_PATH, L'\0');
  // The full path serves the root test alone: "C:\Data\.." becomes "C:\" and is refused. When the
  // buffer is too small the call returns the needed size with the final zero, otherwise the length
  // without it, which is why n >= size means a second try.
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n == 0) return false;
  full.resize(n);
  if (IsRootPath(full)) return false;

  const std::wstring root = base::ExcludeTrailingBackslash(path);
  if (rootAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (delRoot && !RemoveDirectoryW(root.c_str())) DeleteFileW(root.c_str());
    return true;
  }

  std::vector<std::wstring> folders{root};
  for (size_t i = 0; i < folders.size(); ++i) {
    // A copy, because push_back below may move the strings while this one is in use. The index
    // loop also picks up sub-folders appended during the walk.
    const std::wstring folder = folders[i];
    WIN32_FIND_DATAW data;
    // The search handle closes at the end of each pass, before the removal loop; an open one would
    // keep the folder from going away.
    const base::UniqueFindFile find(FindFirstFileExW((folder + L"\\*.*").c_str(), FindExInfoBasic, &data,
                                                     FindExSearchNameMatch, nullptr, 0));
    if (!find) continue;
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring item = folder + L"\\" + name;
      const bool isDir = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool isLink = data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      if (isLink) {
        // Removing the directory entry of a junction or link leaves its target alone.
        if (isDir || IsLinkToFolder(item, data.dwFileAttributes)) {
          if (recursive && !RemoveDirectoryW(item.c_str())) DeleteFileW(item.c_str());
        } else {
          DeleteFileW(item.c_str());
        }
      } else if (!isDir) {
        SetFileAttributesW(item.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(item.c_str());
      } else if (recursive) {
        folders.push_back(item);
      }
    } while (FindNextFileW(find.get(), &data));
  }
  // Parents were listed before their children, so walking backwards reaches the children first: A,
  // A\B, A\C, A\B\D go in the order D, C, B, A. Entry 0 is the root.
  for (size_t i = folders.size(); i-- > 0;) {
    if (i == 0 && !delRoot) break;
    SetFileAttributesW(folders[i].c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folders[i].c_str());
  }
  // True means that the walk ran, not that everything is gone: items in use, or sub-folders when
  // recursive is off, stay, and then the root stays too.
  return true;
}

std::wstring TGlobalRoutines::GetFileVersionString(const std::wstring& fileName) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(fileName.c_str(), &handle);
  if (size == 0) return {};
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(fileName.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionMS)) +
         L"." + std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(info->dwFileVersionLS));
}

std::unique_ptr<TStringList> TGlobalRoutines::GetLocalIPAddresses() {
  auto list = std::make_unique<TStringList>();
  ULONG size = 16 * 1024;
  std::vector<uint8_t> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // On overflow the call stores the needed size in size, and the next pass allocates it. Adapters
  // can change in between, hence up to three tries.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(AF_INET,
                                  GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                  nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result == NO_ERROR) {
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
      for (auto* a = adapter->FirstUnicastAddress; a; a = a->Next) {
        const sockaddr* sa = a->Address.lpSockaddr;
        if (!sa || sa->sa_family != AF_INET) continue;
        const auto* b = reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
        const std::wstring text = std::to_wstring(b[0]) + L"." + std::to_wstring(b[1]) + L"." +
                                  std::to_wstring(b[2]) + L"." + std::to_wstring(b[3]);
        if (!base::StartsText(L"127.", text)) list->Add(text);
      }
    }
  }
  // The list is never returned empty, and GetLocalIPAddress relies on that when it takes entry 0.
  if (list->Count() == 0) list->Add(L"0.0.0.0");
  return list;
}

std::wstring TGlobalRoutines::GetLocalIPAddress() { return (*GetLocalIPAddresses())[0]; }

std::wstring TGlobalRoutines::GetTempPathFileName() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // With 0 as its number GetTempFileNameW creates the file to claim a unique name; it is deleted
  // again because the caller wants just the name.
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"~SM", 0, name)) return {};
  DeleteFileW(name);
  return name;
}

bool TGlobalRoutines::IsIPAddress(std::wstring_view value) {
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    size_t digits = 0;
    int number = 0;
    // Three digits at most keep number at 999 or below. In "1.2.3.2555" the last part stops at 255
    // and the left-over 5 fails the final length test.
    while (i < value.size() && value[i] >= L'0' && value[i] <= L'9' && digits < 3) {
      number = number * 10 + (value[i++] - L'0');
      ++digits;
    }
    if (digits == 0 || number > 255) return false;
    ++parts;
    if (parts < 4) {
      if (i >= value.size() || value[i] != L'.') return false;
      ++i;
    }
  }
  return i == value.size();
}

bool IsLocalIPInList(const TStringList* list) {
  if (!list || list->Count() == 0) return false;
  const auto local = TGlobalRoutines::GetLocalIPAddresses();
  for (int i = 0; i < local->Count(); ++i) {
    if (list->IndexOf((*local)[i]) >= 0) return true;
  }
  return false;
}
