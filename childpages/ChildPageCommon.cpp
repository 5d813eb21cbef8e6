#include "ChildPageCommon.h"

#include "KSGlobalRoutines.h"
#include "base/StringList.h"

std::optional<std::wstring> RemoteStreamText(std::unique_ptr<TStream> stream, int64_t* size) {
  if (!stream) return std::nullopt;
  TMemoryStream copy;
  if (!TGlobalRoutines::GetLargeStream(stream.get(), &copy)) return std::nullopt;
  if (size) *size = copy.Size();
  copy.SetPosition(0);
  TStringList lines;
  lines.LoadFromStream(copy);
  return lines.Text();
}

void AddColumnLines(ui::ListView& list, std::span<const wchar_t* const> lines, TColumnWidthRule rule) {
  for (const wchar_t* line : lines) {
    const TColumnLayout layout = ColumnLayout(line, rule);
    const int column = list.AddColumn(layout.caption, layout.autoSize ? 60 : layout.width,
                                      layout.rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT);
    if (layout.autoSize) list.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
  }
}
