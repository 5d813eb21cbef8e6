#pragma once
// Cell texts and row images of the page's lists, as pure functions of a row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "WorkSpaceRows.h"

class TGameRec;

// "99:99:99" from 360001 s on (and for 100 hours or more), else "hh:mm:ss".
std::wstring RemainingTimeText(std::int64_t seconds);

// Column captions of the lists.
namespace col {
inline constexpr const wchar_t* Name = L"名称";
inline constexpr const wchar_t* Category = L"所属类别";
inline constexpr const wchar_t* Vitality = L"热度值";
inline constexpr const wchar_t* Ranking = L"期待值";
inline constexpr const wchar_t* Size = L"大小";
inline constexpr const wchar_t* CloudUpdateTime = L"云端更新时间";
inline constexpr const wchar_t* Downloaded = L"已下载";
inline constexpr const wchar_t* From = L"来源";
inline constexpr const wchar_t* Level = L"等级";
inline constexpr const wchar_t* Visual = L"显示";
inline constexpr const wchar_t* ServerPath = L"服务器路径";
inline constexpr const wchar_t* ClickRate = L"网吧点击率";
inline constexpr const wchar_t* RunMode = L"运行模式";
inline constexpr const wchar_t* LastRunTime = L"最后运行时间";
inline constexpr const wchar_t* GeekGroup = L"客户机分组";
inline constexpr const wchar_t* LocalUpdateTime = L"本地更新时间";
inline constexpr const wchar_t* Done = L"已完成";
inline constexpr const wchar_t* Speed = L"速度";
inline constexpr const wchar_t* Remaining = L"剩余时间";
inline constexpr const wchar_t* Progress = L"进度";
inline constexpr const wchar_t* Status = L"状态";
}  // namespace col

// Cell text by column caption; the caption "名称" gives the row's caption. Unknown captions give
// empty text.
std::wstring CloudCellText(const TCloudResData& row, std::wstring_view caption);
// readFailing: more than 12 list reads in a row have failed (speed and remaining time empty).
std::wstring DownloadCellText(const TDownloadTask& task, std::wstring_view caption, bool readFailing);
std::wstring EditorCellText(const TGameRec& game, std::wstring_view caption);
std::wstring SlaveCellText(const TSrvGameData& row, std::wstring_view caption);

// Row images: the cloud row's state, 4 for a row not downloaded that is a download task.
int CloudRowImage(const TCloudResData& row, bool isDownloadTask);
// The editor and geek rows' image: the state of their local game data.
int EditorRowImage(const TGameRec& game);
