/*
 * Keeps an image as 32-bit pixels that GDI reaches through a bitmap handle and the code through a
 * pointer into the same memory. Create allocates and fills it, Assign copies it, CaptureWindow
 * fills it from a window, and Draw, Pixel and SaveBmp read it. GDI batches its drawing, so the
 * code calls GdiFlush before it reads the pixels directly.
 */
#include "Picture.h"

#include <cstring>
#include <vector>

#include "Gdi.h"
#include "base/Error.h"

namespace ui {

void Picture::Create(int width, int height, COLORREF fill) {
  Clear();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top-down: row 0 is the top row
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  base::UniqueBitmap bmp(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  base::ThrowLastErrorIf(!bmp, L"CreateDIBSection");
  bitmap_ = std::move(bmp);
  // This memory belongs to the bitmap and goes away with it, so Clear drops both together.
  bits_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
  // A COLORREF has red in its low byte, the DIB has blue there: RGB(255, 128, 0) is 0x000080FF as
  // a COLORREF and becomes 0x00FF8000 here.
  const uint32_t pixel = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
  for (int i = 0; i < width * height; ++i) bits_[i] = pixel;
}

void Picture::Assign(const Picture& other) {
  if (other.Empty()) {
    Clear();
    return;
  }
  Create(other.width_, other.height_);
  GdiFlush();
  std::memcpy(bits_, other.bits_, static_cast<size_t>(width_) * height_ * 4);
  transparent_ = other.transparent_;
}

void Picture::Clear() noexcept {
  bitmap_.reset();
  bits_ = nullptr;
  width_ = height_ = 0;
}

COLORREF Picture::Pixel(int x, int y) const noexcept {
  // CLR_INVALID answers both for an empty picture and for a point outside it; no RGB value equals
  // it.
  if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  GdiFlush();
  const uint32_t p = bits_[y * width_ + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void Picture::Draw(HDC target, int x, int y) const {
  if (Empty()) return;
  HDC mem = CreateCompatibleDC(target);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap_.get());
  if (transparent_)
    TransparentBlt(target, x, y, width_, height_, mem, 0, 0, width_, height_, *transparent_);
  else
    BitBlt(target, x, y, width_, height_, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// What the display shows of the window (a visible window), else what PrintWindow renders.
Picture Picture::CaptureWindow(HWND hwnd) {
  RECT rc{};
  base::ThrowLastErrorIf(!GetWindowRect(hwnd, &rc), L"GetWindowRect");
  Picture pic(rc.right - rc.left, rc.bottom - rc.top, RGB(0, 0, 0));
  if (pic.Empty()) return pic;
  PictureDC dc(pic);
  if (IsWindowVisible(hwnd)) {
    WindowDC screen(nullptr);
    // The window rectangle is in screen coordinates, so its corner is also the source point. A
    // failed copy falls through to PrintWindow.
    if (BitBlt(dc.dc(), 0, 0, pic.width_, pic.height_, screen.get(), rc.left, rc.top, SRCCOPY)) return pic;
  }
  PrintWindow(hwnd, dc.dc(), 0);
  return pic;
}

void Picture::SaveBmp(const std::wstring& path) const {
  if (Empty()) throw base::Error(L"SaveBmp: empty picture");
  GdiFlush();
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width_;
  ih.biHeight = -height_;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding: a 100 by 50 picture takes 20000 bytes, and its file
  // 20054 with the 54 bytes of headers.
  const DWORD dataSize = static_cast<DWORD>(width_) * height_ * 4;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + dataSize;
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  base::ThrowLastErrorIf(!file, L"CreateFileW", path);
  DWORD written = 0;
  // GDI leaves the fourth byte 0; viewers would read that as fully transparent.
  std::vector<uint32_t> pixels(bits_, bits_ + static_cast<size_t>(width_) * height_);
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  const bool ok = WriteFile(file.get(), &fh, sizeof(fh), &written, nullptr) &&
                  WriteFile(file.get(), &ih, sizeof(ih), &written, nullptr) &&
                  WriteFile(file.get(), pixels.data(), dataSize, &written, nullptr) && written == dataSize;
  base::ThrowLastErrorIf(!ok, L"WriteFile", path);
}

PictureDC::PictureDC(Picture& picture) {
  dc_ = CreateCompatibleDC(nullptr);
  base::ThrowLastErrorIf(!dc_, L"CreateCompatibleDC");
  old_ = SelectObject(dc_, picture.Handle());
}

PictureDC::~PictureDC() {
  // GDI lets a bitmap be selected into only one DC at a time, so putting the old object back frees
  // the picture for Draw.
  if (old_) SelectObject(dc_, old_);
  DeleteDC(dc_);
}

}  // namespace ui
