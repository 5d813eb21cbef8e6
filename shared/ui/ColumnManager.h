#pragma once
// The chooser of a list's visible columns, remembered per list in "Options.ini" of the server's
// settings folder (one section per list, one key per column: 1 shown, 0 hidden).
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/StringList.h"
#include "ui/ListView.h"

// One column as the page describes it.
struct TColumnInfo {
  std::wstring Caption;
  bool Default = true;  // shown by default
  int Width = 80;
  int Align = LVCFMT_LEFT;  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
  std::wstring IniIdent;
};

class TColumnData {
 public:
  explicit TColumnData(const TColumnInfo& info) : FInfo(info), FShown(info.Default), FWidth(info.Width) {}
  const std::wstring& Caption() const { return FInfo.Caption; }
  bool Default() const { return FInfo.Default; }
  // Setting the default also shows or hides the column.
  void SetDefault(bool value) {
    FInfo.Default = value;
    FShown = value;
  }
  int Width() const { return FWidth; }
  void SetWidth(int value) { FWidth = value; }
  int Alignment() const { return FInfo.Align; }
  const std::wstring& IniIdent() const { return FInfo.IniIdent; }
  bool Shown() const { return FShown; }
  void SetShown(bool value) { FShown = value; }

 private:
  TColumnInfo FInfo;
  bool FShown;
  int FWidth;
};

class TColumnManager {
 public:
  // The ini file defaults to "Options.ini" in the settings' server data folder.
  TColumnManager(const std::vector<TColumnInfo>& columns, std::wstring iniSection, std::wstring iniFileName = {});

  int Count() const { return static_cast<int>(FColumnData.size()); }
  // Raises "List index out of bounds (%d)" for an index outside the list.
  TColumnData& GetData(int index);
  bool GetShown(std::wstring_view caption) const;
  void ReadFromIni();
  void WriteToIni();
  // The column chooser over the active window; true when confirmed.
  bool ShowSetupDlg();
  // Column 0 of the list is not managed: the k-th shown column takes the width of list column k.
  void SaveColumnsWidth(ui::ListView& list);
  // Rebuilds every list column but the first from the shown columns.
  void RefreshListView(ui::ListView& list);

  const std::wstring& IniFileName() const { return FIniFileName; }
  const std::wstring& IniSection() const { return FIniSection; }
  const std::wstring& DlgHint() const { return FDlgHint; }
  void SetDlgHint(std::wstring hint) { FDlgHint = std::move(hint); }

 private:
  void RebuildHiddenCaptions();

  std::vector<TColumnData> FColumnData;
  TStringList FCaptionNotShown;
  std::wstring FIniFileName;
  std::wstring FIniSection;
  std::wstring FDlgHint;
};
