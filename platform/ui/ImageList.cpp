/*
 * Wraps one common-controls image list. Create must come first: until then the adding methods
 * answer -1, Count gives 0 and Draw does nothing. DrawStretched takes a temporary icon copy from
 * Icon, since Draw itself paints at the list's own size.
 */
#include "ImageList.h"

#include "base/Error.h"

namespace ui {

ImageList::~ImageList() {
  if (list_) ImageList_Destroy(list_);
}

void ImageList::Create(int width, int height) {
  // A second Create discards the images held so far, and a handle fetched earlier through Handle()
  // is no longer valid.
  if (list_) ImageList_Destroy(list_);
  list_ = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4);
  base::ThrowLastErrorIf(!list_, L"ImageList_Create");
  width_ = width;
  height_ = height;
}

int ImageList::Add(const Picture& picture) {
  if (!list_ || picture.Empty()) return -1;
  if (picture.TransparentColor()) return ImageList_AddMasked(list_, picture.Handle(), *picture.TransparentColor());
  return ImageList_Add(list_, picture.Handle(), nullptr);
}

int ImageList::AddIcon(HICON icon) {
  if (!list_ || !icon) return -1;
  // Index -1 makes ImageList_ReplaceIcon append the icon instead of replacing an image.
  return ImageList_ReplaceIcon(list_, -1, icon);
}

void ImageList::Clear() {
  if (list_) ImageList_RemoveAll(list_);
}

int ImageList::Count() const { return list_ ? ImageList_GetImageCount(list_) : 0; }

UniqueIcon ImageList::Icon(int index) const {
  if (!list_ || index < 0 || index >= Count()) return UniqueIcon();
  return UniqueIcon(ImageList_GetIcon(list_, index, ILD_TRANSPARENT));
}

void ImageList::Draw(HDC dc, int index, int x, int y) const {
  if (list_ && index >= 0 && index < Count()) ImageList_Draw(list_, index, dc, x, y, ILD_TRANSPARENT);
}

void ImageList::DrawStretched(HDC dc, int index, const RECT& rc) const {
  const UniqueIcon icon = Icon(index);
  DrawIconStretched(dc, icon.get(), rc);
}

}  // namespace ui
