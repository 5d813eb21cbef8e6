#pragma once
// Downloading cloud resources (the page's download and update actions): the download service's
// preview, then the add-task dialog for one resource or the batch dialog for several, and the
// tasks started with StartTasksDownload.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KavoNetV4ServiceDataSnapConn.h"

class TfrmAddTask;
class TfrmMultiAddTask;

struct TCloudDownloadArgs {
  HWND owner = nullptr;
  TKavoNetDataSnapConn* conn = nullptr;
  std::wstring title;               // "下载资源" (cloud list) or "更新资源" (editor list)
  std::vector<std::wstring> names;  // the selected rows' names, in list order
  bool serviceStarted = true;       // whether the download service's update service runs
  // Takes the row of a name out of the list's selection.
  std::function<void(const std::wstring& name)> deselect;
  // After tasks were started: the cloud data for all and an immediate refresh.
  std::function<void()> refresh;
};

// The whole download action for the selection.
void CloudResDownload(const TCloudDownloadArgs& args);

// The task array that the add-task dialog's OK gives StartTasksDownload.
nlohmann::json SingleTaskArray(const TfrmAddTask& dialog);
// The task array of the batch dialog's rows.
nlohmann::json MultiTaskArray(const TfrmMultiAddTask& dialog);
