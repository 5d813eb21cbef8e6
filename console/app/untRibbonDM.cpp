#include "untRibbonDM.h"

#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/Text.h"

TRibbonDM::TRibbonDM(const std::wstring& folder) {
  const std::wstring dir = base::IncludeTrailingBackslash(folder);
  for (const wchar_t* name : kPageLibraries) {
    const std::wstring path = dir + name;
    if (base::FileExists(path))
      plugins_.push_back(std::make_unique<TPlugin>(path));
    else
      Trace2File(L"页面库不存在，此页面不可用：%s", path);
  }
}

TRibbonDM::~TRibbonDM() {
  for (auto& plugin : plugins_) {
    try {
      Trace(L"BFRE: " + plugin->FileName());
      plugin->UnLoad();
    } catch (...) {
      // One library's failure must not keep the others loaded.
    }
  }
  plugins_.clear();
}

TPlugin* TRibbonDM::Plugin(int index) noexcept {
  if (index < 0 || index >= Count()) return nullptr;
  return plugins_[static_cast<size_t>(index)].get();
}

int TRibbonDM::FindByCaption(const std::wstring& caption) {
  for (int i = 0; i < Count(); ++i) {
    if (base::SameText(plugins_[static_cast<size_t>(i)]->GetCaption(), caption)) return i;
  }
  return -1;
}
