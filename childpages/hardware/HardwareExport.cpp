/*
 * Turns groups of machines into a complete HTML page and into the bytes and file name to save it
 * under. BuildHardwareExport produces the page as separate lines, EncodeHardwareExport joins and
 * encodes them, and HardwareExportFileName derives the name from the cafe's. Text from outside
 * passes through HtmlEscape on its way into the page and through ForbiddenInFileName on its way
 * into the name.
 */
#include "HardwareExport.h"

#include "base/Text.h"

namespace {

// The fixed start of the page, up to the end of the head. The charset named here must agree with
// the code page used in EncodeHardwareExport, or browsers would misread the Chinese text.
constexpr const wchar_t* kHead[] = {
    L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    L"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
    L"<html xmlns=\"http://www.w3.org/1999/xhtml\">",
    L"<head>",
    L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />",
    L"<title>无标题文档</title>",
    L"<style type=\"text/css\">",
    L"body{background:#F7F7F7;font-family:\"宋体\";}",
    L"body,div,h1,h2,h3,p,table,th,td,ul,li{margin:0;padding:0;}",
    L"table{border-collapse:collapse;}",
    L".warp{width:1004px;margin:0 auto;}",
    L".warp h1{font-size:24px;text-align:center;color:#333;font-family:\"微软雅黑\";}",
    L".warp h2{font-size:12px;color:#666;font-family:\"宋体\";text-align:left;line-height:22px;}",
    L".container{margin-top:10px;}",
    L".container h3{font-size:14px;color:#333;}",
    L".table_style{border:1px solid #ccc;text-align:center;}",
    L".table_style th{font-size:12px;color:#fff;background:#333;line-height:24px;}",
    L".table_style td{font-size:12px;color:#333;line-height:24px;border-right:1px solid #ccc;"
    L"border-bottom:1px solid #ccc;}",
    L"</style>",
    L"</head>",
};

// Characters that separate folders or are not allowed in a Windows file name.
bool ForbiddenInFileName(wchar_t c) {
  // Everything below 0x20 is a control character, which Windows does not allow in file names
  // either.
  return c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
         c == L'>' || c == L'|';
}

}  // namespace

// Each input character is replaced once and the output is not scanned again, so the & of an entity
// is not escaped a second time: "A&B <1>" becomes "A&amp;B &lt;1&gt;". Text that is already
// escaped would be escaped again, so pass raw text.
std::wstring HtmlEscape(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Writes one heading and one table per group. The markup is opened and closed by hand, so a new
// element needs its end tag in the matching place below.
std::vector<std::wstring> BuildHardwareExport(std::wstring_view cafeName, std::wstring_view dateTimeText,
                                              const std::vector<TExportGroup>& groups) {
  std::vector<std::wstring> lines(std::begin(kHead), std::end(kHead));
  lines.push_back(L"<body>");
  lines.push_back(L"<div class=\"warp\">");
  lines.push_back(L"<h1>客户机配置清单</h1>");
  lines.push_back(L"<h2>网吧名称:" + HtmlEscape(cafeName) + L"</h2>");
  lines.push_back(L"<h2>" + HtmlEscape(dateTimeText) + L"</h2>");
  lines.push_back(L"<div class=\"container\">");
  lines.push_back(L"<div class=\"content\">");
  int n = 0;
  for (const TExportGroup& group : groups) {
    ++n;
    lines.push_back(L"<h3>配置" + std::to_wstring(n) + L":(" + std::to_wstring(group.machines.size()) + L"台)</h3>");
    lines.push_back(L"<table width=\"990\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"table_style\">");
    lines.push_back(L"<tr>");
    lines.push_back(L"<th width=\"80\">机器名</th>");
    for (const wchar_t* head : {L"主板", L"CPU", L"显卡", L"硬盘", L"内存"})
      lines.push_back(std::wstring(L"<th width=\"170\">") + head + L"</th>");
    lines.push_back(L"</tr>");
    for (const auto& [name, r] : group.machines) {
      if (!r) continue;
      // The descriptive text wins over the number. The number is written unrounded here: 8100 MB
      // gives "7.91015625G".
      const std::wstring memory = r->MemoryEx.empty() ? MemorySizeText(r->Memory, false) : r->MemoryEx;
      lines.push_back(L"<tr>");
      // The order must follow the column heads above: name, board, CPU, graphics, disk, memory.
      for (const std::wstring* cell : {&name, &r->Mbd, &r->Cpu, &r->Gpu, &r->Hdd, &memory})
        lines.push_back(L"<td width=\"80\">" + HtmlEscape(*cell) + L"</td>");
      lines.push_back(L"</tr>");
    }
    lines.push_back(L"</table>");
  }
  lines.push_back(L"</div>");
  lines.push_back(L"</div>");
  lines.push_back(L"<div class=\"container\">");
  lines.push_back(L"<div class=\"content\">");
  lines.push_back(L"</div>");
  lines.push_back(L"</div>");
  lines.push_back(L"</div>");
  lines.push_back(L"</body>");
  lines.push_back(L"</html>");
  return lines;
}

std::string EncodeHardwareExport(const std::vector<std::wstring>& lines) {
  std::wstring text;
  // The last line gets its line break too.
  for (const std::wstring& line : lines) text.append(line).append(L"\r\n");
  return base::WideToCodePage(936, text);
}

// Replaces one character by one, so "A/B:1" gives "A_B_1配置清单表.html". The fixed ending keeps the
// result usable when the cafe name is empty, and prevents a trailing dot or space, which Windows
// would drop.
std::wstring HardwareExportFileName(std::wstring_view cafeName) {
  std::wstring name(cafeName);
  for (wchar_t& c : name)
    if (ForbiddenInFileName(c)) c = L'_';
  return name + L"配置清单表.html";
}
