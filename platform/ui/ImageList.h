#pragma once
// An image list of the common controls: pictures and icons of one size, drawn at their size or
// stretched to any rectangle.
#include <windows.h>
#include <commctrl.h>

#include "Icon.h"
#include "Picture.h"

namespace ui {

class ImageList {
 public:
  ImageList() = default;
  ImageList(int width, int height) { Create(width, height); }
  ~ImageList();
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  void Create(int width, int height);
  // Adds a picture of the list's size; the transparent colour of the picture becomes the mask.
  int Add(const Picture& picture);
  // Adds an icon, scaled to the list's size; the index, or -1.
  int AddIcon(HICON icon);
  void Clear();
  int Count() const;
  // A copy of image `index` as an icon; empty for an index outside the list.
  UniqueIcon Icon(int index) const;
  void Draw(HDC dc, int index, int x, int y) const;
  void DrawStretched(HDC dc, int index, const RECT& rc) const;
  HIMAGELIST Handle() const noexcept { return list_; }
  int Width() const noexcept { return width_; }
  int Height() const noexcept { return height_; }

 private:
  HIMAGELIST list_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace ui
