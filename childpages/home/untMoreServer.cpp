/*
 * Builds a dialog of eight fixed slots, two rows of four, each with a state image above a server
 * name. It copies lines of the form name=True or name=False, and the slot number picks both the
 * line and the role: slot 0 is drawn as the master, so the caller must put that line first. Names
 * are wrapped by their width in the label's own font.
 */
#include "untMoreServer.h"

#include "HomeData.h"
#include "base/Text.h"
#include "ui/Gdi.h"

namespace {

constexpr int kNameWidth = 100;

// The label's text width in its font.
int TextWidth(HWND label, std::wstring_view text) {
  HDC dc = GetDC(label);
  // A new device context holds the system font, so the label's font must be selected before
  // measuring.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return size.cx;
}

}  // namespace

TFrmMoreServer::TFrmMoreServer(const TStringList& serverShowData) {
  data_.AddStrings(serverShowData);
  MakeServerImages(serverImages_);
  Create({.caption = L"服务器列表", .clientWidth = 470, .clientHeight = 300});
  for (int i = 0; i < kSlots; ++i) {
    // Slot 5 is column 1 of row 1: x is 125 and y is 146.
    const int x = 10 + (i % 4) * 115;
    const int y = 16 + (i / 4) * 130;
    const bool used = i < data_.Count();
    const bool master = i == 0;
    const bool online = used && base::SameText(base::Trim(data_.ValueFromIndex(i)), L"True");
    // Images 0 and 1 are the master online and offline, 3 and 4 the same for other servers, 5 an
    // empty slot.
    images[i].Create({.parent = Handle(), .bounds = {x + 34, y, x + 66, y + 32}, .images = &serverImages_,
                      .index = !used ? 5 : master ? (online ? 0 : 1) : (online ? 3 : 4)});
    names[i].Create({.parent = Handle(), .bounds = {x, y + 38, x + kNameWidth, y + 82}, .lineHeight = 20,
                     .autoHeight = false, .alignment = DT_CENTER});
    if (!used) continue;
    const HWND label = names[i].Handle();
    names[i].SetCaption(home::WrapServerName(data_.Names(i), kNameWidth,
                                             [label](std::wstring_view t) { return TextWidth(label, t); }));
  }
  AddButton({.text = L"确定", .bounds = {385, 265, 460, 290}, .modalResult = ui::mrOk, .isDefault = true, .isCancel = true});
}
