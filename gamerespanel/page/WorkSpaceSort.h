#pragma once
// The sort state that every list of the page shares, and the row comparisons by sort key.
#include <string>
#include <string_view>
#include <vector>

#include "WorkSpaceRows.h"

class TGameRec;

// The sort keys by caption; a caption outside the list sorts by name.
enum class TSortKey {
  Name, Category, Vitality, Ranking, Size, CloudUpdateTime, Downloaded, From, Level, Visual, ServerPath,
  ClickRate, RunMode, LastRunTime, GeekGroup, LocalUpdateTime
};

class TSortState {
 public:
  const std::wstring& Caption() const { return caption_; }
  TSortKey Key() const { return key_; }
  bool Descending() const { return descending_; }
  // A header click with the (trimmed) caption: the current caption flips the order, another
  // becomes current, descending. Answers the caption whose arrow goes (empty when none).
  std::wstring Click(std::wstring_view caption);
  // Before a list refresh: when the current caption is not among the list's columns, the first
  // column becomes current. Answers the caption that carries the arrow.
  const std::wstring& FitTo(const std::vector<std::wstring>& captions);

 private:
  void SetCaption(std::wstring_view caption);

  std::wstring caption_ = L"云端更新时间";
  TSortKey key_ = TSortKey::CloudUpdateTime;
  bool descending_ = true;
};

// Negative, 0 or positive; descending negates. An unknown caption sorts by name; a key the
// row kind has not sorts by its default key.
int CompareCloudRows(const TCloudResData& a, const TCloudResData& b, const TSortState& s);
int CompareEditorRows(const TGameRec& a, const TGameRec& b, const TSortState& s);
int CompareSlaveRows(const TSrvGameData& a, const TSrvGameData& b, const TSortState& s);
