#pragma once
// Our writer of the ICO file format: a header, one directory entry per image, and per image a
// BITMAPINFOHEADER (height doubled for the two masks) with 32-bit BGRA colour rows and the 1-bit
// AND mask, both bottom-up. Plain C++ without windows.h.
#include <cstdint>
#include <vector>

namespace ui::ico {

struct IconImage {
  int width = 0;                  // 1 to 256
  int height = 0;                 // 1 to 256
  std::vector<uint32_t> pixels;   // width x height, top row first, 0xAARRGGBB
  std::vector<bool> transparent;  // the AND mask, width x height, top row first
};

// Bytes of one AND-mask row: one bit a pixel, padded to whole 32-bit words.
inline int MaskStride(int width) { return (width + 31) / 32 * 4; }

// The .ico file of the images (at least one). Throws std::invalid_argument for a size outside
// 1-256 or pixel and mask data that do not match the size.
std::vector<uint8_t> Encode(const std::vector<IconImage>& images);

}  // namespace ui::ico
