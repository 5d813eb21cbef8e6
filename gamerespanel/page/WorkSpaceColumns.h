#pragma once
// The design columns of the page's lists and the column manager section of the editor list.
#include <vector>

#include "ui/ColumnManager.h"
#include "WorkSpaceView.h"

struct TListColumn {
  const wchar_t* Caption;
  int Width;
  TColumnAlign Align;
};

// Columns of a list as the page is created (the editor list: its first column only; the rest
// come from the column manager).
const std::vector<TListColumn>& DesignColumns(TPageList list);

// The editor list's column manager: section "RMGameColumn", its hint and eleven columns.
inline constexpr const wchar_t* kGameColumnSection = L"RMGameColumn";
inline constexpr const wchar_t* kGameColumnHint = L"请选择将显示在“已下载资源”列表上的列：";
const std::vector<TColumnInfo>& GameColumnInfos();
