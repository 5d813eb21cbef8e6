#include "Icon.h"

#include <shellapi.h>

#include "Gdi.h"
#include "base/Error.h"

namespace ui {
namespace {

// The bits of a bitmap as top-down rows of 32-bit pixels, or of 1-bit rows padded to 32 bits.
std::vector<uint8_t> Bits(HBITMAP bitmap, int width, int height, int bitCount) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
  } info{};
  info.header.biSize = sizeof(info.header);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  info.header.biCompression = BI_RGB;
  const int stride = bitCount == 32 ? width * 4 : ico::MaskStride(width);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * height);
  WindowDC screen(nullptr);
  const int rows = GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(height), bits.data(),
                             reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  base::ThrowLastErrorIf(rows != height, L"GetDIBits");
  return bits;
}

bool MaskBit(const std::vector<uint8_t>& bits, int stride, int x, int y) {
  return (bits[static_cast<size_t>(y) * stride + x / 8] & (0x80 >> (x % 8))) != 0;
}

}  // namespace

UniqueIcon LoadIconFile(const std::wstring& path, int size) {
  UniqueIcon icon(static_cast<HICON>(
      LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE | (size ? 0 : LR_DEFAULTSIZE))));
  base::ThrowLastErrorIf(!icon, L"LoadImageW", path);
  return icon;
}

UniqueIcon ExtractFileIcon(const std::wstring& path, int index, int size) {
  // PrivateExtractIcons picks the image of the asked size; it answers 0 or -1 (as UINT) for none.
  HICON icon = nullptr;
  UINT id = 0;
  const UINT got = PrivateExtractIconsW(path.c_str(), index, size, size, &icon, &id, 1, LR_DEFAULTCOLOR);
  if (got != 0 && got != 0xFFFFFFFF && icon) return UniqueIcon(icon);
  // Fallback: the large icon at the system's size.
  HICON large = nullptr;
  if (ExtractIconExW(path.c_str(), index, &large, nullptr, 1) > 0 && large) return UniqueIcon(large);
  return UniqueIcon();
}

int FileIconCount(const std::wstring& path) {
  // With index -1 the answer is the count; a file that is not found gives 0 too.
  const UINT count = ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0);
  return count == 0xFFFFFFFF ? 0 : static_cast<int>(count);
}

void DrawIconStretched(HDC dc, HICON icon, const RECT& rc) {
  if (!icon || rc.right <= rc.left || rc.bottom <= rc.top) return;
  DrawIconEx(dc, rc.left, rc.top, icon, rc.right - rc.left, rc.bottom - rc.top, 0, nullptr, DI_NORMAL);
}

ico::IconImage IconPixels(HICON icon) {
  ICONINFO info{};
  base::ThrowLastErrorIf(!GetIconInfo(icon, &info), L"GetIconInfo");
  // GetIconInfo hands over copies of both bitmaps.
  base::UniqueBitmap color(info.hbmColor);
  base::UniqueBitmap mask(info.hbmMask);
  BITMAP bm{};
  base::ThrowLastErrorIf(!mask || !GetObjectW(mask.get(), sizeof(bm), &bm), L"GetObjectW", L"icon mask");
  ico::IconImage image;
  image.width = bm.bmWidth;
  // A monochrome icon keeps the AND mask and the XOR bits stacked in one bitmap of double height.
  image.height = color ? bm.bmHeight : bm.bmHeight / 2;
  const int w = image.width;
  const int h = image.height;
  const int stride = ico::MaskStride(w);
  const std::vector<uint8_t> maskBits = Bits(mask.get(), w, color ? h : 2 * h, 1);
  image.pixels.resize(static_cast<size_t>(w) * h);
  image.transparent.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.transparent[static_cast<size_t>(y) * w + x] = MaskBit(maskBits, stride, x, y);
  if (color) {
    const std::vector<uint8_t> colorBits = Bits(color.get(), w, h, 32);
    memcpy(image.pixels.data(), colorBits.data(), colorBits.size());
    // Without any alpha the mask alone says what shows; write that into the alpha channel, which
    // a 32-bit icon is read by.
    bool hasAlpha = false;
    for (uint32_t p : image.pixels) hasAlpha = hasAlpha || (p >> 24) != 0;
    if (!hasAlpha)
      for (size_t i = 0; i < image.pixels.size(); ++i)
        if (!image.transparent[i]) image.pixels[i] |= 0xFF000000u;
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        const bool white = MaskBit(maskBits, stride, x, y + h);
        image.pixels[i] = image.transparent[i] ? 0 : (white ? 0xFFFFFFFFu : 0xFF000000u);
      }
  }
  return image;
}

void SaveIconFile(HICON icon, const std::wstring& path) {
  const std::vector<uint8_t> bytes = ico::Encode({IconPixels(icon)});
  base::UniqueFile file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  base::ThrowLastErrorIf(!file, L"CreateFileW", path);
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  base::ThrowLastErrorIf(!ok, L"WriteFile", path);
}

}  // namespace ui
