/*
 * Drives the native status bar, progress bar and toolbar by sending messages to the window that
 * Create makes, so Create has to come before the other calls. The texts, positions and button
 * states live in the native control and are read back from it; gradient_ is the one setting kept
 * here. Toolbar buttons are addressed by command id, not by position. Clicks come back through
 * OnCommand, while tooltips and the gradient painting come through OnNotify.
 */
#include "Bars.h"

#include "Canvas.h"
#include "ThemeStyle.h"

namespace ui {

void StatusBar::Create(const CreateArgs& args) {
  CreateNative(STATUSCLASSNAMEW, args.parent, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, RECT{});
  if (!args.partWidths.empty()) SetParts(args.partWidths);
}

// A negative width stands for the rest of the bar and ends the list; widths after it are ignored.
// {100, 50, -1} gives the edges {100, 150, -1}.
void StatusBar::SetParts(const std::vector<int>& widths) {
  // SB_SETPARTS takes right edges; the caller gives widths.
  std::vector<int> edges;
  int x = 0;
  for (int w : widths) {
    if (w < 0) {
      edges.push_back(-1);
      break;
    }
    x += w;
    edges.push_back(x);
  }
  SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::SetPartText(int part, std::wstring_view text) {
  // A string_view need not end in a null, which the message requires. In its WPARAM the low byte
  // is the part and the next byte a drawing style, so part must stay below 256.
  const std::wstring copy(text);
  SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(copy.c_str()));
}

std::wstring StatusBar::PartText(int part) const {
  // The low word is the length and the high word the drawing style. The buffer gets one more
  // character for the null that SB_GETTEXTW writes, and resize drops it again.
  const auto len = LOWORD(SendMessageW(Handle(), SB_GETTEXTLENGTHW, part, 0));
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  SendMessageW(Handle(), SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
  text.resize(len);
  return text;
}

// A status bar works out its own place from its parent on WM_SIZE, so the size parameters can be
// 0.
void StatusBar::AutoSize() { SendMessageW(Handle(), WM_SIZE, 0, 0); }

void ProgressBar::Create(const CreateArgs& args) {
  CreateNative(PROGRESS_CLASSW, args.parent, WS_CHILD | WS_VISIBLE, 0, args.bounds);
  SetRange(0, args.max);
}
// The 32-bit message takes full int limits, where the older PBM_SETRANGE packs both into 16 bits
// each.
void ProgressBar::SetRange(int min, int max) { SendMessageW(Handle(), PBM_SETRANGE32, min, max); }
void ProgressBar::SetPosition(int position) { SendMessageW(Handle(), PBM_SETPOS, position, 0); }
int ProgressBar::Position() const { return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0)); }

void ToolBar::Create(const CreateArgs& args) {
  CreateNative(TOOLBARCLASSNAMEW, args.parent,
               WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                   CCS_NOPARENTALIGN,
               0, args.bounds);
  // The toolbar must know the structure size before the first button is added.
  SendMessageW(Handle(), TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // With TBSTYLE_LIST, mixed buttons show text beside the image only where BTNS_SHOWTEXT is set,
  // as AddButton does. A mask of 0 replaces the whole extended style.
  SendMessageW(Handle(), TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
}

void ToolBar::AddButton(const ButtonArgs& args) {
  TBBUTTON b{};
  // For a separator iBitmap is a width and not an image index, and its command 0 is the id that
  // OnCommand ignores.
  b.iBitmap = args.separator ? 0 : args.image;
  b.idCommand = args.separator ? 0 : args.command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = args.separator ? BTNS_SEP : (BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
  b.iString = args.separator ? 0 : reinterpret_cast<INT_PTR>(args.text.c_str());  // copied by the toolbar
  SendMessageW(Handle(), TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
}

int ToolBar::ButtonCount() const { return static_cast<int>(SendMessageW(Handle(), TB_BUTTONCOUNT, 0, 0)); }
void ToolBar::SetButtonEnabled(int command, bool enabled) {
  SendMessageW(Handle(), TB_ENABLEBUTTON, command, MAKELPARAM(enabled, 0));
}
void ToolBar::SetButtonVisible(int command, bool visible) {
  // The message takes a hide flag, hence the negation.
  SendMessageW(Handle(), TB_HIDEBUTTON, command, MAKELPARAM(!visible, 0));
}
void ToolBar::SetButtonChecked(int command, bool checked) {
  SendMessageW(Handle(), TB_CHECKBUTTON, command, MAKELPARAM(checked, 0));
}
void ToolBar::SetButtonText(int command, std::wstring_view text) {
  // pszText is a writable, null-terminated pointer, which a string_view cannot supply. The
  // TBIF_TEXT mask leaves the button's other properties as they are.
  std::wstring copy(text);
  TBBUTTONINFOW info{sizeof(info), TBIF_TEXT};
  info.pszText = copy.data();
  SendMessageW(Handle(), TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
}
bool ToolBar::ButtonEnabled(int command) const { return SendMessageW(Handle(), TB_ISBUTTONENABLED, command, 0) != 0; }
bool ToolBar::ButtonVisible(int command) const { return SendMessageW(Handle(), TB_ISBUTTONHIDDEN, command, 0) == 0; }
bool ToolBar::ButtonChecked(int command) const { return SendMessageW(Handle(), TB_ISBUTTONCHECKED, command, 0) != 0; }
std::wstring ToolBar::ButtonText(int command) const {
  // The zeroed buffer makes an unknown command return an empty string. At most 259 characters fit
  // before the null.
  wchar_t text[260] = {};
  TBBUTTONINFOW info{sizeof(info), TBIF_TEXT};
  info.pszText = text;
  info.cchText = 260;
  SendMessageW(Handle(), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
  return text;
}
void ToolBar::SetImages(HIMAGELIST images) { SendMessageW(Handle(), TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)); }
void ToolBar::SetDoubleBuffered(bool on) {
  Control::SetDoubleBuffered(on);
  // The current bits are read first because the set message below replaces them all; without that,
  // TBSTYLE_EX_MIXEDBUTTONS would be lost.
  const auto ex = static_cast<DWORD>(SendMessageW(Handle(), TB_GETEXTENDEDSTYLE, 0, 0));
  SendMessageW(Handle(), TB_SETEXTENDEDSTYLE, 0, on ? ex | TBSTYLE_EX_DOUBLEBUFFER : ex & ~TBSTYLE_EX_DOUBLEBUFFER);
}

void ToolBar::SetGradient(bool on) {
  gradient_ = on;
  Invalidate(true);
}

// The id arrives as a 16-bit word, so a command above 65535 would not come back whole. False
// leaves the command unhandled.
bool ToolBar::OnCommand(WORD, WORD id) {
  if (!onClick || id == 0) return false;
  onClick(id);
  return true;
}

bool ToolBar::OnNotify(NMHDR* hdr, LRESULT& result) {
  if (hdr->code == TBN_GETINFOTIPW) {
    if (!onGetTip) return false;
    auto* info = reinterpret_cast<NMTBGETINFOTIPW*>(hdr);
    std::wstring tip;
    onGetTip(info->iItem, tip);
    if (tip.empty() || !info->pszText || info->cchTextMax <= 0) return false;
    // The copy is cut to the toolbar's buffer, null included: with cchTextMax 80, at most 79
    // characters of the tip are shown.
    lstrcpynW(info->pszText, tip.c_str(), info->cchTextMax);
    return true;
  }
  if (hdr->code != NM_CUSTOMDRAW || !gradient_) return false;
  auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(hdr);
  const ThemeStyle& s = ActiveStyle();
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      Canvas canvas(cd->nmcd.hdc);
      RECT rc;
      GetClientRect(Handle(), &rc);
      canvas.GradientRect(rc, s.ToolbarGradient[0], s.ToolbarGradient[1], true);
      // Without this result the toolbar sends no CDDS_ITEMPREPAINT, and the selection below would
      // not be painted.
      result = CDRF_NOTIFYITEMDRAW;
      return true;
    }
    case CDDS_ITEMPREPAINT:
      if (cd->nmcd.uItemState & (CDIS_HOT | CDIS_SELECTED | CDIS_CHECKED)) {
        Canvas canvas(cd->nmcd.hdc);
        canvas.GradientRect(cd->nmcd.rc, s.ToolButtonSelect[0], s.ToolButtonSelect[1], true);
        canvas.FrameRect(cd->nmcd.rc, s.ToolButtonSelect[2]);
        // These bits serve this drawing only. Clearing them after the frame is painted keeps the
        // toolbar from adding its own highlight; the button stays checked.
        cd->nmcd.uItemState &= ~(CDIS_HOT | CDIS_SELECTED | CDIS_CHECKED);
      }
      // The toolbar still draws image and text, but no edges, no background over the gradient and
      // no shift when pressed.
      result = TBCDRF_NOEDGES | TBCDRF_NOBACKGROUND | TBCDRF_NOOFFSET;
      return true;
    default: return false;
  }
}

}  // namespace ui
