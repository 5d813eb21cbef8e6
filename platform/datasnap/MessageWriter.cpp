/*
 * Assembles the text of each client message by plain concatenation; nothing is sent here. Strings
 * go through AppendString, which quotes and escapes them, and raw value bytes go through
 * AppendBlock, which puts a count in front and copies them untouched. Numbers are written bare.
 * The functions share no state, so the order of calls does not matter.
 */
#include "MessageWriter.h"

namespace datasnap::msg {

void AppendString(std::string& out, std::wstring_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  out.push_back('"');
  for (wchar_t wc : s) {
    // Works on 16-bit units, so a surrogate pair becomes two escapes, one for each half.
    const unsigned c = static_cast<unsigned>(wc) & 0xFFFF;
    switch (c) {
      // continue moves on to the next character of the outer loop, skipping the general case below
      // the switch.
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
    }
  }
  out.push_back('"');
}

// The count is written as given and not checked against the bytes; Execute passes the byte length,
// while callers of Data choose their own.
void AppendBlock(std::string& out, std::int64_t count, std::string_view bytes) {
  out.push_back('[');
  out += std::to_string(count);
  out.push_back(',');
  out.append(bytes);
  out.push_back(']');
}

// All properties become keys of one object, in the order given; an empty list still yields {}.
std::string Connect(const std::vector<std::pair<std::wstring, std::wstring>>& properties) {
  std::string m = R"({"method":"connect","params":[{)";
  bool first = true;
  for (const auto& [name, value] : properties) {
    if (!first) m.push_back(',');
    first = false;
    AppendString(m, name);
    m.push_back(':');
    AppendString(m, value);
  }
  m += "}]}";
  return m;
}

std::string Prepare(std::wstring_view commandType, std::wstring_view text) {
  std::string m = R"({"method":"prepare","params":[-1,false,)";
  AppendString(m, commandType);
  m.push_back(',');
  AppendString(m, text);
  m += "]}";
  return m;
}

// Handle 7 with the row abc gives {"method":"execute","params":[{"handle":[7]},{"data":[3,abc]}]}.
std::string Execute(std::int32_t commandHandle, std::string_view row) {
  std::string m = R"({"method":"execute","params":[{"handle":[)" + std::to_string(commandHandle) +
                  R"(]},{"data":)";
  AppendBlock(m, static_cast<std::int64_t>(row.size()), row);
  m += "}]}";
  return m;
}

std::string Next(std::int32_t rowHandle, std::int64_t position, std::int32_t commandHandle) {
  return R"({"method":"next","params":[)" + std::to_string(rowHandle) + "," + std::to_string(position) +
         "," + std::to_string(commandHandle) + "]}";
}

std::string MoreBlob(std::int32_t commandHandle, std::int32_t blobHandle, std::int64_t row,
                     std::int32_t ordinal, bool isOutParam, std::int32_t rowHandle) {
  return R"({"method":"more_blob","params":[)" + std::to_string(commandHandle) + "," +
         std::to_string(blobHandle) + "," + std::to_string(row) + "," + std::to_string(ordinal) + "," +
         (isOutParam ? "true" : "false") + "," + std::to_string(rowHandle) + "]}";
}

std::string ReaderClose(std::int32_t rowHandle, std::int32_t commandHandle) {
  return R"({"method":"reader_close","params":[)" + std::to_string(rowHandle) + "," +
         std::to_string(commandHandle) + "]}";
}

std::string CommandClose(std::int32_t commandHandle) {
  return R"({"method":"command_close","params":[)" + std::to_string(commandHandle) + "]}";
}

std::string Disconnect(std::int32_t connectionHandle) {
  return R"({"method":"disconnect","params":[)" + std::to_string(connectionHandle) + "]}";
}

std::string Data(std::int64_t count, std::string_view bytes) {
  std::string m = R"({"data":)";
  AppendBlock(m, count, bytes);
  m.push_back('}');
  return m;
}

// Name and message are escaped, so a quote inside them cannot end the string early.
std::string Error(std::wstring_view name, int code, std::wstring_view message) {
  std::string m = R"({"error":{"name":)";
  AppendString(m, name);
  m += ",\"code\":" + std::to_string(code) + ",\"message\":";
  AppendString(m, message);
  m.push_back('}');
  return m;
}

}  // namespace datasnap::msg
