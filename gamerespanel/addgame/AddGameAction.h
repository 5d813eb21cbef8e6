#pragma once
// Adding a local game folder to the download service: the add-game dialog, then the game's record
// sent with DoSrvSearchGamesEnd.
#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KavoNetV4ServiceDataSnapConn.h"

class TFrmAddGame;

// The record of a game added from a folder, with the folder's totals (bytes of all files, count
// of files and folders below it).
nlohmann::json AddGameRecord(const TFrmAddGame& form);

// Opens the add-game dialog over owner with the categories; on OK registers the game with the
// download service. True when the service took it; a failure shows the error message.
bool AddGameToService(HWND owner, TKavoNetDataSnapConn& conn, const std::vector<std::wstring>& categories);
