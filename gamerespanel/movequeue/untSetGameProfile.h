#pragma once
// TFrmSetGameProfile: assigns game profiles to client machines per game. Assignments are kept in
// "ClientGameSet.ini" of the suite's global configuration folder, one section per client MAC.
#include <memory>
#include <string>
#include <vector>

#include "ui/ControlInListView.h"
#include "GameProfileModel.h"
#include "ServiceMethods.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"
#include "ui/Menu.h"

class TFrmSetGameProfile : public ui::Dialog {
 public:
  enum Column { kColName, kColIp, kColCpu, kColMemory, kColGpu, kColProfile, kColMac };

  // configFolder: the folder of "ClientGameSet.ini" and "Setmenu.dat", with trailing backslash.
  TFrmSetGameProfile(TServiceMethodsModule& service, std::wstring configFolder);
  int Execute();

  // Reads games, groups, clients and profiles and fills the lists (the steps before showing).
  void LoadAll();
  void SelectGame(int index);
  void SelectGroup(int index);
  // The profile menu's entries for the selected game: the built-in names, then the custom ones.
  std::vector<std::wstring> ProfileMenuNames() const;
  // The menu's action: assigns the shown profile to the selected clients.
  void ApplyProfile(const std::wstring& shownName);
  // "自定义效果": the custom-profile dialog, then the profiles again.
  void EditCustomProfiles();

  const std::vector<TClientShowData>& AllClientList() const { return AllClientList_; }
  const std::wstring& lastGame() const { return lastGame_; }

  ui::ListView lvGames, lvClients;
  ui::ComboBox cbGroup;

 private:
  void ReadGames();
  void ReadGroups();
  void ReadClients();
  void FillClients();
  void ShowProfiles(bool selectedOnly);
  void BuildMenu();
  void OnClientsMouseUp(ui::MouseEvent& e);
  void OnGameChanged(ui::ListItemChangedEvent& e);
  std::wstring GameSetPath() const { return configFolder_ + kClientGameSetFile; }

  TServiceMethodsModule& service_;
  std::wstring configFolder_;
  TStringList FWorkGroupList;  // id=name
  std::vector<TClientShowData> AllClientList_;
  std::vector<int> TempClientList;  // indexes of AllClientList_ shown in the client list
  std::vector<TGameProfile> GameProfileIni;  // the custom profiles
  std::wstring lastGame_;
  int LastSelectIndex = -1;
  std::unique_ptr<TSortWithColumn> FListSort;
  ui::PopupMenu menu_;
  ui::Label lblGames_, lblClients_, lblHint_, lblHelp_;
};

// The workspace's "设置游戏效果": the dialog over the suite's global configuration folder.
void ShowGameProfileDialog(TServiceMethodsModule& service);
