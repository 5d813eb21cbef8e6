#include "untRibbonDM.h"

#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/Text.h"

TRibbonDM::TRibbonDM(const std::wstring& folder, const std::vector<std::wstring>& modalLibraries) {
  const std::wstring dir = base::IncludeTrailingBackslash(folder);
  for (const wchar_t* name : kPageLibraries) {
    const std::wstring path = dir + name;
    if (base::FileExists(path))
      plugins_.push_back(std::make_unique<TPlugin>(path));
    else
      Trace2File(L"页面库不存在，此页面不可用：%s", path);
  }
  // A modal library is loaded at once: the openers find it by the caption it reports.
  for (const std::wstring& name : modalLibraries) {
    const std::wstring path = dir + name;
    if (!base::FileExists(path)) continue;
    auto plugin = std::make_unique<TRibbonPlugin>(path);
    plugin->Load();
    modalPlugins_.push_back(std::move(plugin));
  }
}

TRibbonDM::~TRibbonDM() {
  for (auto& plugin : modalPlugins_) {
    try {
      Trace(plugin->FileName());
      plugin->UnLoad();
    } catch (...) {
      // Forgetting a library cannot fail; the guard keeps the unloading order whatever happens.
    }
  }
  modalPlugins_.clear();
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

TRibbonPlugin* TRibbonDM::FindModalByCaption(const std::wstring& caption) {
  for (auto& plugin : modalPlugins_)
    if (plugin->GetLoaded() && base::SameText(plugin->GetCaption(), caption)) return plugin.get();
  return nullptr;
}
