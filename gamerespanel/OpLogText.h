#pragma once
// The operation-log datagram of the suite's service and its acknowledgement (no windows.h: the
// reply parser also builds natively for fuzzing).
#include <cstdint>
#include <string>
#include <string_view>

namespace oplog {

struct Record {
  std::int64_t time = 0;  // Unix seconds (UTC)
  int actionType = 0;
  std::wstring logType;
  std::wstring logText;
  int logLevel = 0;
};

// action=addlog,time=..,actiontype=..,logtype=..,logtext=..,loglevel=.. ; a field holding a
// comma or a double quote is quoted with inner quotes doubled. No line end.
std::wstring BuildLine(const Record& record);

// True when the reply's "param" value is "succed" (both without regard to case).
bool IsAcknowledgement(std::wstring_view reply);

}  // namespace oplog
