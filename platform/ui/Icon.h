#pragma once
// Icons: loaded from .ico files, taken from executables and libraries, drawn stretched to any
// rectangle, and written back as .ico files by our own writer.
#include <windows.h>

#include <string>
#include <vector>

#include "IcoFile.h"
#include "base/UniqueHandle.h"

namespace ui {

namespace traits {
struct Icon {
  using Type = HICON;
  static Type Empty() { return nullptr; }
  static void Close(Type h) { DestroyIcon(h); }
};
}  // namespace traits
using UniqueIcon = base::UniqueResource<traits::Icon>;

// The image of an .ico file nearest to size x size pixels (0: the system's icon size). Throws
// when the file cannot be read as an icon.
UniqueIcon LoadIconFile(const std::wstring& path, int size = 0);
// Icon `index` of an executable, library or .ico file at size x size pixels; empty when the file
// has no such icon.
UniqueIcon ExtractFileIcon(const std::wstring& path, int index = 0, int size = 32);
// How many icons the file holds (0 for a file without icons or that cannot be read).
int FileIconCount(const std::wstring& path);
// Draws the icon scaled to the rectangle, with its transparency.
void DrawIconStretched(HDC dc, HICON icon, const RECT& rc);
// The pixels and mask of an icon (a monochrome icon becomes black and white pixels).
ico::IconImage IconPixels(HICON icon);
// Writes the icon as an .ico file with one 32-bit image.
void SaveIconFile(HICON icon, const std::wstring& path);

}  // namespace ui
