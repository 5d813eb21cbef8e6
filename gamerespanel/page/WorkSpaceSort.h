#pragma once
// The sort state that every list of the page shares, and the row comparisons by sort key.
#include <string>
#include <string_view>
#include <vector>

#include "WorkSpaceRows.h"

class TGameRec;

class TSortState {
 public:
  const std::wstring& Caption() const { return caption_; }
  bool Descending() const { return descending_; }
  // A header click with the (trimmed) caption: the current caption flips the order, another
  // becomes current, descending. Answers the caption whose arrow goes (empty when none).
  std::wstring Click(std::wstring_view caption);
  // Before a list refresh: when the current caption is not among the list's columns, the first
  // column becomes current. Answers the caption that carries the arrow.
  const std::wstring& FitTo(const std::vector<std::wstring>& captions);

 private:
  std::wstring caption_ = L"云端更新时间";
  bool descending_ = true;
};

// Negative, 0 or positive; descending negates. An unknown caption sorts by name; a key the
// row kind has not sorts by its default key.
int CompareCloudRows(const TCloudResData& a, const TCloudResData& b, const TSortState& s);
int CompareEditorRows(const TGameRec& a, const TGameRec& b, const TSortState& s);
int CompareSlaveRows(const TSrvGameData& a, const TSrvGameData& b, const TSortState& s);
