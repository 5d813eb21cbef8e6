/*
 * Turns a column caption into a sort key and orders the rows of the cloud, editor and slave lists
 * by it. TSortState resolves the caption when it changes, so the comparisons only test the stored
 * key. They share that one state, and each applies its direction last, through Directed. Call
 * FitTo with a list's columns before sorting that list, since the caption may come from another
 * one.
 */
#include "WorkSpaceSort.h"

#include <algorithm>
#include <array>

#include "Publicfun.h"
#include "WorkSpaceTexts.h"
#include "base/Text.h"

namespace {

// Captions in the order of TSortKey.
const std::array<const wchar_t*, 16> kSortKeys = {
    col::Name,   col::Category,   col::Vitality, col::Ranking,    col::Size,    col::CloudUpdateTime,
    col::Downloaded, col::From,   col::Level,    col::Visual,     col::ServerPath, col::ClickRate,
    col::RunMode, col::LastRunTime, col::GeekGroup, col::LocalUpdateTime};

template <class T>
int Cmp(const T& a, const T& b) {
  // Needs only operator<, so it also serves bool: false < true, and a descending sort on
  // Downloaded puts the downloaded rows first.
  return a < b ? -1 : (b < a ? 1 : 0);
}
int CmpText(std::wstring_view a, std::wstring_view b) { return base::CompareLocaleText(a, b, false); }

int Directed(int r, const TSortState& s) { return s.Descending() ? -r : r; }

const TLocalGameData& LocalOf(const TGameRec& g) {
  // One default record shared by all rows without Context: they compare as zeros and empty texts,
  // with no null test in the comparison. The cast is unchecked, so Context must point to a
  // TLocalGameData.
  static const TLocalGameData kNone;
  return g.Context ? *static_cast<const TLocalGameData*>(g.Context) : kNone;
}

}  // namespace

void TSortState::SetCaption(std::wstring_view caption) {
  caption_ = caption;
  // Stays Name when the search finds nothing. A match takes its table index as the key (col::Size
  // at index 4 gives TSortKey::Size), so table and enum must keep the same order.
  key_ = TSortKey::Name;
  for (std::size_t i = 0; i < kSortKeys.size(); ++i)
    if (caption_ == kSortKeys[i]) key_ = static_cast<TSortKey>(i);
}

std::wstring TSortState::Click(std::wstring_view caption) {
  if (caption == caption_) {
    descending_ = !descending_;
    return {};
  }
  // Copied before SetCaption overwrites it; the caller gets the caption that loses its arrow.
  std::wstring old = caption_;
  SetCaption(caption);
  descending_ = true;
  return old;
}

const std::wstring& TSortState::FitTo(const std::vector<std::wstring>& captions) {
  // An empty column list changes nothing, which also keeps front() valid. Unlike Click, this
  // leaves the direction as it was.
  if (!captions.empty() && std::find(captions.begin(), captions.end(), caption_) == captions.end())
    SetCaption(captions.front());
  return caption_;
}

int CompareCloudRows(const TCloudResData& a, const TCloudResData& b, const TSortState& s) {
  using K = TSortKey;
  // Keys without a branch below, CloudUpdateTime among them, end in the final else and order by
  // UpdateTime.
  const TSortKey key = s.Key();
  int r;
  if (key == K::Name) r = CmpText(a.ResName, b.ResName);
  else if (key == K::Category) r = CmpText(a.CatalogName, b.CatalogName);
  else if (key == K::Vitality) r = Cmp(a.Vitality, b.Vitality);
  else if (key == K::Ranking) r = Cmp(a.Ranking, b.Ranking);
  else if (key == K::Size) r = Cmp(a.ResSize, b.ResSize);
  else if (key == K::Downloaded) r = Cmp(a.Downloaded, b.Downloaded);
  else if (key == K::From) r = CmpText(a.ResFrom, b.ResFrom);
  else if (key == K::LocalUpdateTime) r = Cmp(a.LocalUpdateTime, b.LocalUpdateTime);
  else r = Cmp(a.UpdateTime, b.UpdateTime);
  return Directed(r, s);
}

int CompareEditorRows(const TGameRec& a, const TGameRec& b, const TSortState& s) {
  using K = TSortKey;
  const TSortKey key = s.Key();
  const TLocalGameData& la = LocalOf(a);
  const TLocalGameData& lb = LocalOf(b);
  // Here the final else is the local size, which thus also serves Ranking and Downloaded.
  int r;
  if (key == K::Name) r = CmpText(a.Name, b.Name);
  else if (key == K::Category) r = CmpText(a.Category(), b.Category());
  else if (key == K::Vitality) r = Cmp(la.Vitality, lb.Vitality);
  else if (key == K::CloudUpdateTime) r = Cmp(la.CloudUpdateTime, lb.CloudUpdateTime);
  else if (key == K::From) r = CmpText(a.ResFrom(), b.ResFrom());
  else if (key == K::Level) r = Cmp(a.Level, b.Level);
  else if (key == K::Visual) r = Cmp(a.Visual, b.Visual);
  else if (key == K::ServerPath) r = CmpText(la.LocalPath, lb.LocalPath);
  else if (key == K::ClickRate) r = Cmp(a.ClickRate, b.ClickRate);
  else if (key == K::RunMode) r = CmpText(a.RunPatternsShow(), b.RunPatternsShow());
  else if (key == K::LastRunTime) r = Cmp(a.LastRunTime(), b.LastRunTime());
  else if (key == K::GeekGroup) r = CmpText(a.GeekGroup(), b.GeekGroup());
  else if (key == K::LocalUpdateTime) r = Cmp(la.UpdateTime, lb.UpdateTime);
  else r = Cmp(la.Size, lb.Size);
  return Directed(r, s);
}

int CompareSlaveRows(const TSrvGameData& a, const TSrvGameData& b, const TSortState& s) {
  using K = TSortKey;
  const TSortKey key = s.Key();
  // The click rate arrives as text. Compared as numbers, 9 comes before 10; text that does not
  // parse counts as -1, below a real 0.
  const auto clicks = [](const std::wstring& t) { return base::TryStrToInt64(t).value_or(-1); };
  int r;
  if (key == K::Name) r = CmpText(a.Name, b.Name);
  else if (key == K::Category) r = CmpText(a.CatalogName, b.CatalogName);
  else if (key == K::Vitality) r = Cmp(a.Vitality, b.Vitality);
  else if (key == K::Size) r = Cmp(a.Size, b.Size);
  else if (key == K::From) r = CmpText(a.From, b.From);
  else if (key == K::ServerPath) r = CmpText(a.Path, b.Path);
  else if (key == K::ClickRate) r = Cmp(clicks(a.ClickRate), clicks(b.ClickRate));
  else r = Cmp(a.UpdateTime, b.UpdateTime);
  return Directed(r, s);
}
