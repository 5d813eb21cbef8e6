/*
 * Serialises images into one icon file in memory. Encode checks every image before it writes a
 * byte, then makes two passes: the first writes the directory with sizes and offsets computed by
 * ImageBytes, the second the image data in the same order. The two passes must agree to the byte,
 * or the offsets point to the wrong place.
 */
#include "IcoFile.h"

#include <stdexcept>

namespace ui::ico {
namespace {

// Low byte first, as the format demands: 0x1234 is stored as 34 12. Higher bits are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void Check(const IconImage& image) {
  if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256)
    throw std::invalid_argument("icon size outside 1-256");
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.pixels.size() != count || image.transparent.size() != count)
    throw std::invalid_argument("icon pixels do not match its size");
}

// Header, colour rows and mask rows. For 16 x 16 the mask stride is 4, so 40 + (64 + 4) * 16 =
// 1128.
uint32_t ImageBytes(const IconImage& image) {
  return 40 + static_cast<uint32_t>(image.width * 4 + MaskStride(image.width)) * static_cast<uint32_t>(image.height);
}

}  // namespace

std::vector<uint8_t> Encode(const std::vector<IconImage>& images) {
  if (images.empty() || images.size() > 0xFFFF) throw std::invalid_argument("icon file without images");
  for (const IconImage& image : images) Check(image);
  std::vector<uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, static_cast<uint32_t>(images.size()));
  // Image data starts behind the 6-byte header and 16 bytes per entry. Two images put the first at
  // 38; if that is 16 x 16, the second starts at 1166.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (const IconImage& image : images) {
    // 256 does not fit the byte; the format writes it as 0.
    out.push_back(static_cast<uint8_t>(image.width & 0xFF));
    out.push_back(static_cast<uint8_t>(image.height & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, 32);    // bits per pixel
    Put32(out, ImageBytes(image));
    Put32(out, offset);
    offset += ImageBytes(image);
  }
  for (const IconImage& image : images) {
    const int w = image.width;
    const int h = image.height;
    const int stride = MaskStride(w);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(w));
    Put32(out, static_cast<uint32_t>(2 * h));  // colour and mask stacked
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // BI_RGB
    Put32(out, static_cast<uint32_t>((w * 4 + stride) * h));
    for (int i = 0; i < 4; ++i) Put32(out, 0);  // resolution and palette counts
    // The last row goes first, because a positive height means bottom-up. Put32 turns 0xAARRGGBB
    // into the bytes BB GG RR AA.
    for (int y = h - 1; y >= 0; --y)
      for (int x = 0; x < w; ++x) Put32(out, image.pixels[static_cast<size_t>(y) * w + x]);
    for (int y = h - 1; y >= 0; --y) {
      // Starting from zeros leaves the padding bits clear. The leftmost pixel takes the highest
      // bit: x = 10 sets 0x20 in row[1].
      std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
      for (int x = 0; x < w; ++x)
        if (image.transparent[static_cast<size_t>(y) * w + x]) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  return out;
}

}  // namespace ui::ico
