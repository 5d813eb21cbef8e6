#pragma once
// Stateless routines shared by every deliverable: streams and string lists, ini text, data sets
// to inserts and XML, local time to and from Unix seconds, folder deletion, file versions and the
// machine's IPv4 addresses.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/DataSet.h"
#include "base/DateTime.h"
#include "base/IniFiles.h"
#include "base/Stream.h"
#include "base/StringList.h"

// What inserting rows needs of a database connection: commands with SQL text and parameters set
// by position (":p1", ":p2", ... in the text, in order).
class TDataCommand {
 public:
  virtual ~TDataCommand() = default;
  virtual void SetSQL(const std::wstring& sql) = 0;
  virtual void SetParam(int index, const TFieldValue& value) = 0;
  virtual void Execute() = 0;
};

class TDataConnection {
 public:
  virtual ~TDataConnection() = default;
  virtual std::unique_ptr<TDataCommand> CreateCommand() = 0;
};

class TGlobalRoutines {
 public:
  TGlobalRoutines() = delete;

  // Copies inStream into outStream: a stream of unknown size (-1) in pieces of 65535 bytes until a
  // short read, any other by loading it whole. False when anything failed.
  static bool GetLargeStream(TStream* inStream, TMemoryStream* outStream);
  static bool StreamToStringList(TStream* stream, TStringList* list);
  static bool StringListToStream(TStringList* list, TStream* stream);
  static TStream* IniFileToStream(TCustomIniFile* iniFile, TStream* stream);
  static TCustomIniFile* StreamToIniFile(TStream* stream, TCustomIniFile* iniFile);

  // Inserts the rows from the data set's current record to its end; names are quoted and values
  // bound as parameters. False at the first failed insert (earlier rows stay).
  static bool AppendDataSet(TDataConnection* connection, std::wstring_view tableName, TDataSet* dataSet);
  static std::unique_ptr<TMemoryStream> DataSetToXMLStream(TDataSet* dataSet);

  static int64_t DateTimeToInt64(TDateTime localTime);
  static std::wstring DateTimeToInt64Str(TDateTime localTime);
  static TDateTime Int64ToDateTime(int64_t unixSeconds);
  static TDateTime Int64StrToDateTime(std::wstring_view text);

  static bool DelDir(const std::wstring& path, bool recursive, bool delRoot);
  static std::wstring GetFileVersionString(const std::wstring& fileName);
  static std::wstring GetLocalIPAddress();
  static std::unique_ptr<TStringList> GetLocalIPAddresses();
  static std::wstring GetTempPathFileName();
  static bool IsIPAddress(std::wstring_view value);
};

// True when one of this machine's IPv4 addresses (or "0.0.0.0" when it has none) is in the list.
bool IsLocalIPInList(const TStringList* list);

// The statement that AppendDataSet runs for these columns (exposed for its callers' logs and tests).
std::wstring BuildInsertStatement(std::wstring_view tableName, const std::vector<TFieldDef>& fields);
