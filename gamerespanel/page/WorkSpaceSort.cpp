#include "WorkSpaceSort.h"

#include <algorithm>
#include <array>

#include "Publicfun.h"
#include "WorkSpaceTexts.h"
#include "base/Text.h"

namespace {

const std::array<const wchar_t*, 16> kSortKeys = {
    col::Name,   col::Category,   col::Vitality, col::Ranking,    col::Size,    col::CloudUpdateTime,
    col::Downloaded, col::From,   col::Level,    col::Visual,     col::ServerPath, col::ClickRate,
    col::RunMode, col::LastRunTime, col::GeekGroup, col::LocalUpdateTime};

// The key a caption sorts by: a caption outside the key list sorts by name.
std::wstring_view KeyOf(const TSortState& s) {
  for (const wchar_t* key : kSortKeys)
    if (s.Caption() == key) return key;
  return col::Name;
}

template <class T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
int CmpText(std::wstring_view a, std::wstring_view b) { return base::CompareLocaleText(a, b, false); }

int Directed(int r, const TSortState& s) { return s.Descending() ? -r : r; }

const TLocalGameData& LocalOf(const TGameRec& g) {
  static const TLocalGameData kNone;
  return g.Context ? *static_cast<const TLocalGameData*>(g.Context) : kNone;
}

}  // namespace

std::wstring TSortState::Click(std::wstring_view caption) {
  if (caption == caption_) {
    descending_ = !descending_;
    return {};
  }
  std::wstring old = std::move(caption_);
  caption_ = caption;
  descending_ = true;
  return old;
}

const std::wstring& TSortState::FitTo(const std::vector<std::wstring>& captions) {
  if (!captions.empty() && std::find(captions.begin(), captions.end(), caption_) == captions.end())
    caption_ = captions.front();
  return caption_;
}

int CompareCloudRows(const TCloudResData& a, const TCloudResData& b, const TSortState& s) {
  const std::wstring_view key = KeyOf(s);
  int r;
  if (key == col::Name) r = CmpText(a.ResName, b.ResName);
  else if (key == col::Category) r = CmpText(a.CatalogName, b.CatalogName);
  else if (key == col::Vitality) r = Cmp(a.Vitality, b.Vitality);
  else if (key == col::Ranking) r = Cmp(a.Ranking, b.Ranking);
  else if (key == col::Size) r = Cmp(a.ResSize, b.ResSize);
  else if (key == col::Downloaded) r = Cmp(a.Downloaded, b.Downloaded);
  else if (key == col::From) r = CmpText(a.ResFrom, b.ResFrom);
  else if (key == col::LocalUpdateTime) r = Cmp(a.LocalUpdateTime, b.LocalUpdateTime);
  else r = Cmp(a.UpdateTime, b.UpdateTime);
  return Directed(r, s);
}

int CompareEditorRows(const TGameRec& a, const TGameRec& b, const TSortState& s) {
  const std::wstring_view key = KeyOf(s);
  const TLocalGameData& la = LocalOf(a);
  const TLocalGameData& lb = LocalOf(b);
  int r;
  if (key == col::Name) r = CmpText(a.Name, b.Name);
  else if (key == col::Category) r = CmpText(a.Category(), b.Category());
  else if (key == col::Vitality) r = Cmp(la.Vitality, lb.Vitality);
  else if (key == col::CloudUpdateTime) r = Cmp(la.CloudUpdateTime, lb.CloudUpdateTime);
  else if (key == col::From) r = CmpText(a.ResFrom(), b.ResFrom());
  else if (key == col::Level) r = Cmp(a.Level, b.Level);
  else if (key == col::Visual) r = Cmp(a.Visual, b.Visual);
  else if (key == col::ServerPath) r = CmpText(la.LocalPath, lb.LocalPath);
  else if (key == col::ClickRate) r = Cmp(a.ClickRate, b.ClickRate);
  else if (key == col::RunMode) r = CmpText(a.RunPatternsShow(), b.RunPatternsShow());
  else if (key == col::LastRunTime) r = Cmp(a.LastRunTime(), b.LastRunTime());
  else if (key == col::GeekGroup) r = CmpText(a.GeekGroup(), b.GeekGroup());
  else if (key == col::LocalUpdateTime) r = Cmp(la.UpdateTime, lb.UpdateTime);
  else r = Cmp(la.Size, lb.Size);
  return Directed(r, s);
}

int CompareSlaveRows(const TSrvGameData& a, const TSrvGameData& b, const TSortState& s) {
  const std::wstring_view key = KeyOf(s);
  const auto clicks = [](const std::wstring& t) { return base::TryStrToInt64(t).value_or(-1); };
  int r;
  if (key == col::Name) r = CmpText(a.Name, b.Name);
  else if (key == col::Category) r = CmpText(a.CatalogName, b.CatalogName);
  else if (key == col::Vitality) r = Cmp(a.Vitality, b.Vitality);
  else if (key == col::Size) r = Cmp(a.Size, b.Size);
  else if (key == col::From) r = CmpText(a.From, b.From);
  else if (key == col::ServerPath) r = CmpText(a.Path, b.Path);
  else if (key == col::ClickRate) r = Cmp(clicks(a.ClickRate), clicks(b.ClickRate));
  else r = Cmp(a.UpdateTime, b.UpdateTime);
  return Directed(r, s);
}
