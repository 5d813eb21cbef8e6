#pragma once
// The console's own settings file "Config\Config.ini" below the program folder, section
// [config]: the last server address, and the remembered password (DES, upper-case hex).
#include <string>

class TLoginConfig {
 public:
  // The settings of this program: its "Config\Config.ini", and the password key from that
  // file's [Security] "LoginPasswordKey" (default kDefaultPasswordKey).
  static TLoginConfig ForProgram();
  TLoginConfig(std::wstring fileName, std::string passwordKey);

  const std::wstring& FileName() const noexcept { return fileName_; }

  // The value of [config] key, empty when the file does not exist.
  std::wstring ReadLoginConfig(const std::wstring& key) const;
  // Creates the folder when needed; writes nothing when it cannot be created.
  void SaveLoginConfig(const std::wstring& key, const std::wstring& value) const;
  // Deletes [config] key when the file exists.
  void ClearLoginConfig(const std::wstring& key) const;
  // The remembered password; empty when "word" is absent or is no valid cipher text.
  std::wstring LoadPassword() const;
  void SavePassword(const std::wstring& password) const;

  // Existing files were written with this key, so it stays the default.
  static constexpr const char* kDefaultPasswordKey = "Rw3Kq9Tz";

 private:
  std::wstring fileName_;
  std::string key_;
};

// Parses a login reply "name=value,name=value" (strict delimiting): success when "result" is
// "true" in any case; err receives the value of "err" (empty when absent).
bool ParseLoginReply(const std::wstring& reply, std::wstring& err);
