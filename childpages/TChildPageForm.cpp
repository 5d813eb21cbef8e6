#include "TChildPageForm.h"

#include "KSGPPluginParamDef.h"
#include "ui/Canvas.h"
#include "ui/Form.h"

void TChildPageForm::CreateParented(HWND parent) {
  RECT rc{};
  if (parent) GetClientRect(parent, &rc);
  Create({.parent = parent, .bounds = rc, .visible = false});
  OnCreateForm();
}

LRESULT TChildPageForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INTERNAL_SETACTIVE:
      OnSetActive(lp != 0);
      return 0;
    case WM_SET_LOG_TYPE:
      OnSetLogType(static_cast<int>(wp));
      return 0;
    case WM_CLIENT_COUNT_CHANGED:
      // The poster handed the list over when the post succeeded.
      OnClientCountChanged(std::unique_ptr<TStringList>(reinterpret_cast<TStringList*>(lp)));
      return 0;
    default:
      return Panel::HandleMessage(msg, wp, lp);
  }
}

void TEmptyWorkSpace::OnCreateForm() {
  onPaint = [this](ui::PaintEvent& e) {
    const std::wstring caption = Text();
    RECT rc = e.area;
    rc.left += 24;
    rc.top += 20;
    HDC dc = e.canvas.Handle();
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
  };
}
