#pragma once
// The optional outside style library "dstyle.dll": when present, allowed by
// "config\ConsoleOptions.ini" [UIStyle] Enabled and not on Windows 10, the style record it hands
// out (export "GetStyle") becomes the module's active style, and so the style passed to pages.
#include <string>

namespace ui {
struct ThemeStyle;
}

class TTesselStyle {
 public:
  // True when the settings file is missing, else [UIStyle] "Enabled" (default true).
  static bool GetEnabled();
  static bool GetEnabled(const std::wstring& settingsFile);
  // Loads the library (the default path when empty) once per process and activates its style.
  static bool StyleInit(const std::wstring& styleDll);
  // Goes back to the house style when this one was applied; the library stays loaded.
  static void StyleFinal();
  static bool Applied();

  static std::wstring DefaultStyleDll();
  static std::wstring DefaultSettingsFile();
};

// The style switch of module start-up and its tear-down.
namespace VclStyleExUnit {
void Initialize();
void Finalize();
}  // namespace VclStyleExUnit
