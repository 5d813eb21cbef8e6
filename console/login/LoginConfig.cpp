/*
 * Keeps single settings and the remembered password in an ini file, and reads the server's login
 * reply. Each read or write opens the file afresh, so no content is held between calls, just the
 * file name and the key. The password passes through the same read and save methods as the other
 * settings, with encryption added on the way in and decryption on the way out.
 */
#include "LoginConfig.h"

#include "DES.h"
#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "StringListHelper.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"

namespace {
constexpr wchar_t kSection[] = L"config";
}

TLoginConfig TLoginConfig::ForProgram() {
  const std::wstring file = KSGlobalParams::DeploymentConfigFile(base::ExtractFilePath(base::ModuleFileName(nullptr)));
  // A deployment may choose its own key; an empty setting falls back to the default.
  std::string key;
  // The key is needed before the object can be built, so the file is read directly here and not
  // through ReadLoginConfig.
  if (base::FileExists(file))
    key = base::WideToAnsi(TMemIniFile(file).ReadString(L"Security", L"LoginPasswordKey", L""));
  if (key.empty()) key = kDefaultPasswordKey;
  return TLoginConfig(file, key);
}

TLoginConfig::TLoginConfig(std::wstring fileName, std::string passwordKey)
    : fileName_(std::move(fileName)), key_(std::move(passwordKey)) {}

std::wstring TLoginConfig::ReadLoginConfig(const std::wstring& key) const {
  if (!base::FileExists(fileName_)) return {};
  return TMemIniFile(fileName_).ReadString(kSection, key, L"");
}

void TLoginConfig::SaveLoginConfig(const std::wstring& key, const std::wstring& value) const {
  if (!base::ForceDirectories(base::ExtractFilePath(fileName_))) return;
  TMemIniFile ini(fileName_);
  ini.WriteString(kSection, key, value);
  // WriteString changes the copy in memory; UpdateFile is what brings it to disk.
  ini.UpdateFile();
}

void TLoginConfig::ClearLoginConfig(const std::wstring& key) const {
  if (!base::FileExists(fileName_)) return;
  TMemIniFile ini(fileName_);
  ini.DeleteKey(kSection, key);
  ini.UpdateFile();
}

std::wstring TLoginConfig::LoadPassword() const {
  const std::wstring word = ReadLoginConfig(L"word");
  if (word.empty()) return {};
  try {
    // Mirrors SavePassword: the same text conversions in reverse order and the same key_. A change
    // to one of the two must be made in the other, or stored passwords become unreadable.
    return base::AnsiToWide(DESDecrypt(base::WideToAnsi(word), key_));
  } catch (const base::Error&) {
    // Not our cipher text (edited by hand, or damaged): as if nothing were remembered.
    return {};
  }
}

void TLoginConfig::SavePassword(const std::wstring& password) const {
  SaveLoginConfig(L"word", base::AnsiToWide(DESEncrypt(base::WideToAnsi(password), key_)));
}

bool ParseLoginReply(const std::wstring& reply, std::wstring& err) {
  auto items = TStringsHelper::Create();
  items->SetDelimitedText(reply);
  // err is set on success too, so an old message does not linger. "result=false,err=密码 错误" gives
  // false and the whole message, blank included; a reply without "result" counts as failed.
  err = items->Values(L"err");
  return base::SameText(items->Values(L"result"), L"true");
}
