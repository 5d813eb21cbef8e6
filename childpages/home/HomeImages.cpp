/*
 * Draws the home page's icons with GDI at run time and provides the two small controls that use or
 * accompany them. Each list maker passes a colour sequence to Fill, and the position of a colour
 * becomes the image index that callers use. TStateImage paints one entry of such a list and
 * repaints when its index changes.
 */
#include "HomeImages.h"

#include "ui/Gdi.h"
#include "ui/Picture.h"

namespace {

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kGood = RGB(46, 184, 92);
constexpr COLORREF kBad = RGB(255, 59, 0);
constexpr COLORREF kIdle = RGB(189, 193, 199);

enum class Shape { Dot, Service, Server };

// One picture: a disc for states, a rounded tile for services, a tower for servers.
ui::Picture Draw(int size, Shape shape, COLORREF color) {
  ui::Picture picture(size, size, kKey);
  picture.SetTransparentColor(kKey);
  ui::PictureDC pdc(picture);
  HDC dc = pdc.dc();
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  switch (shape) {
    case Shape::Dot:
      Ellipse(dc, 2, 2, size - 2, size - 2);
      break;
    case Shape::Service:
      RoundRect(dc, 3, 3, size - 3, size - 3, 8, 8);
      break;
    case Shape::Server:
      Rectangle(dc, size / 4, 2, size - size / 4, size - 2);
      break;
  }
  // The old objects go back into the DC first, because GDI does not delete a pen or brush that is
  // still selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  return picture;
}

void Fill(ui::ImageList& list, int size, Shape shape, std::initializer_list<COLORREF> colors) {
  list.Create(size, size);
  for (COLORREF c : colors) list.Add(Draw(size, shape, c));
}

}  // namespace

void MakeStateImages(ui::ImageList& list) { Fill(list, 16, Shape::Dot, {kGood, kBad}); }

void MakeServiceImages(ui::ImageList& list) {
  // The order is the index contract: a stopped icon lies three after its running one, as 2 and 5.
  // The two idle tiles hold places 0 and 1 so that the running icons start at 2.
  Fill(list, 32, Shape::Service, {kIdle, kIdle, kGood, kGood, kGood, kBad, kBad, kBad});
}

void MakeServerImages(ui::ImageList& list) {
  Fill(list, 32, Shape::Server, {kGood, kBad, kIdle, kGood, kBad, kIdle});
}

void TStateImage::Create(const CreateArgs& args) {
  // Only the pointer is kept, so the list must outlive this control.
  images_ = args.images;
  index_ = args.index;
  CreateCustom(args.parent, WS_CHILD | WS_VISIBLE, 0, args.bounds);
}

void TStateImage::SetImageIndex(int index) {
  if (index == index_) return;
  index_ = index;
  Invalidate(true);
}

LRESULT TStateImage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    ui::PaintScope ps(Handle());
    // A missing list or an index out of range draws nothing.
    if (images_ && index_ >= 0 && index_ < images_->Count()) images_->Draw(ps.dc(), index_, 0, 0);
    return 0;
  }
  return Control::HandleMessage(msg, wp, lp);
}

LRESULT TLinkLabel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LBUTTONUP && onClick) {
    onClick();
    return 0;
  }
  // Returning TRUE ends the cursor handling here; passing the message on could replace the hand
  // again.
  if (msg == WM_SETCURSOR) {
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return TTesselLabel::HandleMessage(msg, wp, lp);
}
