#pragma once
// A small cafe as the resource page's tests serve it through the suite stand-in: categories,
// five resources (one downloading, one not published), the service status and one download task.
#include <string>

#include "StandinControl.h"

namespace gameres_cafe {

using nlohmann::json;
using testing_suite::StandinControl;

// FILETIME of 2026-12-01 08:00 UTC, as the service writes times (decimal text).
inline constexpr const char* kUpdateTime = "134405856000000000";

inline json Column(const char* name, const char* kind) { return json::array({name, kind}); }

// One row of the resource table in the column order of ResourceColumns().
inline json Resource(const std::string& name, const std::string& category, long long size, bool downloaded,
                     int publishState, const std::string& path) {
  return json::array({name, category, "1", std::to_string(size), kUpdateTime, kUpdateTime,
                      downloaded ? kUpdateTime : "0", 3, downloaded ? 1 : 0, downloaded ? 3 : 0, path, 50, 80,
                      publishState, 0, "", downloaded ? "1" : "0"});
}

inline json ResourceColumns() {
  return json::array({Column("Name", "text"), Column("Category", "text"), Column("Priority", "text"),
                      Column("ResSize", "text"), Column("UpdateTime", "text"), Column("CreateTime", "text"),
                      Column("LocalUpDateTime", "text"), Column("Version", "int32"), Column("DownLoaded", "int32"),
                      Column("LocalVersion", "int32"), Column("ResRootPath", "text"), Column("Ranking", "int32"),
                      Column("Vitality", "int32"), Column("PublishState", "int32"), Column("Origin", "int32"),
                      Column("KeywordList", "text"), Column("Reserve5", "text")});
}

inline constexpr int kShownCloudRows = 4;  // the fifth is not published

inline void Define() {
  const json rows = json::array({
      Resource("英雄联盟", "网络游戏", 29884416000LL, true, 1, "E:\\网络游戏\\英雄联盟"),
      Resource("穿越火线", "网络游戏", 16986931200LL, false, 1, ""),
      Resource("植物大战僵尸", "休闲游戏", 104857600LL, true, 1, "E:\\休闲游戏\\植物大战僵尸"),
      Resource("O'Brien's Quest", "单机游戏", 52428800LL, false, 1, ""),
      Resource("未发布", "单机游戏", 1024LL, false, 0, ""),
  });
  StandinControl::Define("download", "TKnetDmMethods.GetKavoNetResource", json::array({Column("ASQLText", "text")}),
                         "dataset", {{"result", {{"columns", ResourceColumns()}, {"rows", rows}}}});
  StandinControl::Define("download", "TKnetDmMethods.GetCatalogNameList", json::array({Column("ResClass", "int32")}),
                         "text", {{"result", "网络游戏,单机游戏,休闲游戏"}});
  StandinControl::Define("download", "TKnetDmMethods.ViewerGetServiceGlobalStatus", json::array(), "json",
                         {{"result", {{"barname", "星海网咖"}, {"srvstart", true}, {"ggdata", ""}}}});
  StandinControl::Define(
      "download", "TKnetDmMethods.ViewerGetDownloadingList", json::array(), "json",
      {{"result", json::array({json::array({1, "穿越火线", 16986931200LL, 4246732800LL, 2097152, "正在下载",
                                            "E:\\网络游戏\\穿越火线\\"})})}});
  StandinControl::Define("download", "TKnetDmMethods.ViewerGetDownLoadSpeed", json::array(), "text",
                         {{"result", "2097152"}});
  StandinControl::Define("download", "TKnetDmMethods.ViewerGetDownLoadedSize", json::array(), "text",
                         {{"result", "4246732800"}});
}

// The execute events of a download-service method, in order.
inline json Executes(const std::string& method) {
  json out = json::array();
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") == "TKnetDmMethods." + method) out.push_back(e);
  return out;
}

}  // namespace gameres_cafe
