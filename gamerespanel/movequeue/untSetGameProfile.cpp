/*
 * Assigns a game profile, built-in or custom, to selected client machines and stores the choice in
 * an ini file with one section per MAC address and one key per game. LoadAll gathers games,
 * groups, clients and custom profiles; selecting a game or group then refreshes the rows and the
 * context menu. A menu command runs ApplyProfile, which writes the file and shows the changed rows
 * again. lastGame_ and GameProfileIni are shared by the menu, the display and the assignment, so
 * they must be current before any of these run.
 */
#include "untSetGameProfile.h"

#include <algorithm>

#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "untEditGameprofile.h"

namespace {
constexpr const wchar_t* kAllClients = L"所有客户机";
// Menu commands count up from here, and the handler subtracts it again: command 102 is the third
// name, index 2.
constexpr int kFirstProfileCommand = 100;

// A column missing from the reply reads as empty text instead of failing the row.
std::wstring FieldText(TDataSet& data, const wchar_t* name) {
  TField* f = data.FindField(name);
  return f ? f->AsString() : std::wstring();
}
}  // namespace

TFrmSetGameProfile::TFrmSetGameProfile(TServiceMethodsModule& service, std::wstring configFolder)
    : service_(service), configFolder_(std::move(configFolder)) {
  Create({.caption = L"设置游戏效果", .clientWidth = 860, .clientHeight = 520});
  TTesselStyleForm::SetTesselStyle(*this);
  lblGames_.Create({.parent = Handle(), .bounds = {12, 12, 170, 30}, .text = L"支持的游戏列表："});
  lvGames.Create({.parent = Handle(), .bounds = {12, 34, 170, 420}, .multiSelect = false, .showHeader = false});
  lvGames.AddColumn(L"", 150);
  TTesselListView::SetTesselStyle(lvGames);
  lblClients_.Create({.parent = Handle(), .bounds = {184, 12, 280, 30}, .text = L"客户机列表："});
  cbGroup.Create({.parent = Handle(), .bounds = {280, 8, 440, 208}});
  TTesselComboBox::SetTesselStyle(cbGroup);
  lvClients.Create({.parent = Handle(), .bounds = {184, 34, 848, 400}});
  lvClients.AddColumn(L"计算机名", 70);
  lvClients.AddColumn(L"IP地址", 90);
  lvClients.AddColumn(L"CPU", 120);
  lvClients.AddColumn(L"内存", 60);
  lvClients.AddColumn(L"显卡", 120);
  lvClients.AddColumn(L"游戏效果", 120);
  lvClients.AddColumn(L"Mac地址", 0);
  TTesselListView::SetTesselStyle(lvClients);
  lblHint_.Create({.parent = Handle(),
                   .bounds = {184, 404, 848, 422},
                   .text = L"请用Ctrl+A全选或Shift多选要设置效果的客户机，通过鼠标右键设置。"});
  lblHelp_.Create({.parent = Handle(),
                   .bounds = {12, 430, 848, 470},
                   .text = L"1、在“支持的游戏列表”中选择游戏，在“客户机列表”中设置游戏效果。\r\n"
                           L"2、游戏效果设置为“自动”时，会根据客户机的硬件配置，自动设置适合的游戏效果。"});
  constexpr int kTop = 520 - 12 - 25;
  AddButton({L"自定义效果", {668, kTop, 758, kTop + 25}}).onClick = [this] { EditCustomProfiles(); };
  AddButton({L"关闭", {768, kTop, 843, kTop + 25}, ui::mrCancel, false, true});
  lvGames.onItemChanged = [this](ui::ListItemChangedEvent& e) { OnGameChanged(e); };
  cbGroup.onChange = [this] { SelectGroup(cbGroup.ItemIndex()); };
  lvClients.onMouseUp = [this](ui::MouseEvent& e) { OnClientsMouseUp(e); };
  menu_.onCommand = [this](int command) {
    // The names are built anew by the function that filled the menu, so the index fits as long as
    // the game and the custom profiles have not changed in between.
    const auto names = ProfileMenuNames();
    const int index = command - kFirstProfileCommand;
    if (index >= 0 && index < static_cast<int>(names.size())) ApplyProfile(names[index]);
  };
}

int TFrmSetGameProfile::Execute() {
  LoadAll();
  return Dialog::Execute();
}

// The order matters: clients resolve their group against the group list, and SelectGame sets
// lastGame_, which FillClients needs to look up each client's profile.
void TFrmSetGameProfile::LoadAll() {
  ReadGames();
  ReadGroups();
  ReadClients();
  GameProfileIni = LoadGameProfiles(service_);
  if (lvGames.ItemCount() > 0) SelectGame(0);
  FillClients();
  BuildMenu();
}

void TFrmSetGameProfile::ReadGames() {
  lvGames.Clear();
  std::vector<std::wstring> games(std::begin(kDefaultProfileGames), std::end(kDefaultProfileGames));
  const std::wstring setMenu = configFolder_ + kSetMenuFile;
  if (base::FileExists(setMenu)) {
    TMemIniFile ini(setMenu);
    TStringList keys;
    ini.ReadSection(L"GameProf", keys);
    for (const auto& key : keys.Items())
      if (std::none_of(games.begin(), games.end(), [&](const std::wstring& g) { return base::SameText(g, key); }))
        games.push_back(key);
  }
  for (const auto& g : games) lvGames.AddItem(g);
}

void TFrmSetGameProfile::ReadGroups() {
  FWorkGroupList.Clear();
  cbGroup.Clear();
  // Must stay the first entry, because FillClients takes index 0 as "no filter".
  cbGroup.Add(kAllClients);
  if (std::unique_ptr<TDataSet> data = service_.GetWorkgroupList()) {
    for (data->First(); !data->Eof(); data->Next()) {
      try {
        const std::wstring id = FieldText(*data, L"id"), name = FieldText(*data, L"workgroup");
        // Stored as "id=name", so IndexOfName searches by id and ValueFromIndex gives the name.
        FWorkGroupList.Add(id + L"=" + name);
        cbGroup.Add(name);
      } catch (const std::exception& e) {
        Trace(L"GetWorkgroupList row", e);
      }
    }
  }
  cbGroup.SetItemIndex(0);
}

void TFrmSetGameProfile::ReadClients() {
  AllClientList_.clear();
  if (std::unique_ptr<TDataSet> data = service_.GetClientList(L"", L"", L"ftUnknown")) {
    for (data->First(); !data->Eof(); data->Next()) {
      try {
        TClientShowData c;
        c.Name = FieldText(*data, L"computer");
        c.IP = FieldText(*data, L"ip");
        c.Mac = FieldText(*data, L"mac");
        // The group by its id; a reply that gives the group's name instead keeps that name.
        const std::wstring group = FieldText(*data, L"workgroup");
        // With a group "3=VIP", a reply of "3" gives id 3 here and the name VIP by lookup. A reply
        // of "VIP" gives 0 here, and the loop below then finds the name and sets the id to 3. When
        // neither matches, the client gets no group name.
        c.WorkGroupId = base::StrToIntDef(group, 0);
        const int byId = FWorkGroupList.IndexOfName(group);
        if (byId >= 0) {
          c.WorkGroupName = FWorkGroupList.ValueFromIndex(byId);
        } else {
          for (int g = 0; g < FWorkGroupList.Count(); ++g)
            if (FWorkGroupList.ValueFromIndex(g) == group) {
              c.WorkGroupName = group;
              c.WorkGroupId = base::StrToIntDef(FWorkGroupList.Names(g), 0);
            }
        }
        AllClientList_.push_back(std::move(c));
      } catch (const std::exception& e) {
        Trace(L"GetClientList row", e);
      }
    }
  }
  if (std::unique_ptr<TDataSet> data = service_.GetNowHardWare(L"")) {
    for (data->First(); !data->Eof(); data->Next()) {
      try {
        const std::wstring mac = FieldText(*data, L"mac");
        // Hardware rows are joined to clients by MAC address, and every client with that address
        // gets the data. Clients without a hardware row keep what they had.
        for (auto& c : AllClientList_) {
          if (!base::SameText(c.Mac, mac)) continue;
          c.Cpu = FieldText(*data, L"cpu");
          c.Gpu = FieldText(*data, L"gpu");
          c.Memory = base::StrToIntDef(FieldText(*data, L"memory"), 0);
        }
      } catch (const std::exception& e) {
        Trace(L"GetNowHardWare row", e);
      }
    }
  }
  if (base::FileExists(GameSetPath())) {
    TMemIniFile gameSet(GameSetPath());
    for (auto& c : AllClientList_) {
      TStringList lines;
      gameSet.ReadSectionValues(c.Mac, lines);
      c.GameProfileSet = lines.Text();
    }
  }
}

void TFrmSetGameProfile::SelectGame(int index) {
  if (index < 0 || index >= lvGames.ItemCount()) return;
  // Set before SetSelected, whose change event comes back to OnGameChanged; the index already
  // matches there, so SelectGame is not entered a second time.
  LastSelectIndex = index;
  lastGame_ = lvGames.ItemText(index, 0);
  if (!lvGames.Selected(index)) lvGames.SetSelected(index, true);
  ShowProfiles(false);
  BuildMenu();
}

// A click on empty space clears the game list's selection; the last game stays selected.
void TFrmSetGameProfile::OnGameChanged(ui::ListItemChangedEvent& e) {
  // The exclusive or leaves just the bits that changed, so a change of focus alone is ignored.
  if (e.item < 0 || ((e.oldState ^ e.newState) & LVIS_SELECTED) == 0) return;
  if (e.newState & LVIS_SELECTED) {
    if (e.item != LastSelectIndex) SelectGame(e.item);
  } else if (e.item == LastSelectIndex && lvGames.SelectedCount() == 0) {
    lvGames.SetSelected(LastSelectIndex, true);
  }
}

void TFrmSetGameProfile::SelectGroup(int index) {
  if (index < 0) return;
  FillClients();
}

void TFrmSetGameProfile::FillClients() {
  const int group = cbGroup.ItemIndex();
  const std::wstring groupName = group > 0 ? cbGroup.Item(group) : L"";
  TempClientList.clear();
  // TempClientList holds positions in AllClientList_, not copies, so it is valid only until the
  // clients are read again.
  for (int i = 0; i < static_cast<int>(AllClientList_.size()); ++i)
    if (group <= 0 || AllClientList_[i].WorkGroupName == groupName) TempClientList.push_back(i);
  // The sorter is released before the rows are rebuilt and a new one is made once the list is
  // complete, so none is attached to a half-filled list.
  FListSort.reset();
  lvClients.BeginUpdate();
  lvClients.Clear();
  for (int i : TempClientList) {
    const TClientShowData& c = AllClientList_[i];
    // The adaptive profile is the text to start with, and it stays when there is no settings file,
    // since ShowProfiles then returns early.
    lvClients.AddItem(c.Name, {c.IP, c.Cpu, MemoryText(c.Memory), c.Gpu, L"自适应", c.Mac});
  }
  lvClients.EndUpdate();
  ShowProfiles(false);
  FListSort = std::make_unique<TSortWithColumn>(&lvClients, 0, true);
}

void TFrmSetGameProfile::ShowProfiles(bool selectedOnly) {
  if (!base::FileExists(GameSetPath())) return;
  TMemIniFile gameSet(GameSetPath());
  for (int i = 0; i < lvClients.ItemCount(); ++i) {
    if (selectedOnly && !lvClients.Selected(i)) continue;
    // Sorting can reorder the rows, so each client is identified by the MAC address in its hidden
    // column and never by its row number.
    const std::wstring mac = lvClients.ItemText(i, kColMac);
    const std::wstring stored = gameSet.ReadString(mac, lastGame_, L"");
    lvClients.SetItemText(i, kColProfile, ShownProfile(stored, GameProfileIni));
  }
}

std::vector<std::wstring> TFrmSetGameProfile::ProfileMenuNames() const {
  std::vector<std::wstring> names;
  for (const auto& p : kBuiltInProfiles) names.emplace_back(p.name);
  // Custom profiles follow the built-in ones and are offered only for the game they were made for.
  for (const auto& p : GameProfileIni)
    if (base::SameText(p.GameName, lastGame_)) names.push_back(p.ShowName);
  return names;
}

void TFrmSetGameProfile::BuildMenu() {
  menu_.items.clear();
  int command = kFirstProfileCommand;
  for (const auto& name : ProfileMenuNames()) menu_.items.push_back({command++, name});
}

void TFrmSetGameProfile::OnClientsMouseUp(ui::MouseEvent& e) {
  if (e.button != ui::MouseButton::Right) return;
  POINT pt{e.x, e.y};
  // The event's position is relative to the list, while the popup menu is placed in screen
  // coordinates.
  ClientToScreen(lvClients.Handle(), &pt);
  BuildMenu();
  menu_.Popup(Handle(), pt);
}

void TFrmSetGameProfile::ApplyProfile(const std::wstring& shownName) {
  std::vector<std::wstring> macs;
  for (int i = lvClients.NextSelected(-1); i >= 0; i = lvClients.NextSelected(i))
    macs.push_back(lvClients.ItemText(i, kColMac));
  // Holds for built-in names. A custom profile's value is replaced below, and because the built-in
  // test comes first, a custom profile carrying a built-in name is stored as the built-in one.
  std::wstring value = ProfileNameToCode(shownName);
  const bool builtIn = std::any_of(std::begin(kBuiltInProfiles), std::end(kBuiltInProfiles),
                                   [&](const TBuiltInProfile& p) { return shownName == p.name; });
  const bool zeroMac = std::find(macs.begin(), macs.end(), std::wstring(kZeroMac)) != macs.end();
  if (!builtIn) {
    const TGameProfile* profile = FindCustomProfile(GameProfileIni, lastGame_, shownName);
    if (!profile) {
      Trace(L"没有找到对应的游戏配置");
      // With no addresses left AssignProfile has nothing to write, so the file stays as it is.
      macs.clear();
    } else {
      // Stores the Id and not the shown name, which the operator can change in the custom profile
      // dialog.
      value = profile->Id;
    }
  }
  TMemIniFile gameSet(GameSetPath());
  const TAssignResult r = AssignProfile(gameSet, macs, lastGame_, value);
  // Assignments sit in memory until UpdateFile, which needs the folder to exist. When nothing was
  // accepted, neither folder nor file is touched.
  if (!r.written.empty()) {
    base::ForceDirectories(configFolder_);
    gameSet.UpdateFile();
  }
  for (const auto& mac : r.refused) Trace(L"ClientGameSet.ini refuses [%s] %s", mac, lastGame_);
  if (zeroMac)
    TesselMessageBox(Handle(), L"存在客户机MAC地址为空，其不能设置为自定义效果，将使用自适应效果。", L"提示",
                     MB_OK | MB_ICONINFORMATION);
  // Reads the stored values back from the file, so the rows show what was really saved; only the
  // selected rows can have changed.
  ShowProfiles(true);
}

void TFrmSetGameProfile::EditCustomProfiles() {
  TFrmEditGameProfile edit(service_, AllClientList_);
  edit.Execute();
  // Profiles may have been renamed or deleted in that dialog, so they are loaded again before the
  // menu and the rows are built from them.
  GameProfileIni = LoadGameProfiles(service_);
  BuildMenu();
  ShowProfiles(false);
}

// The suite's global configuration folder on the drive of the host program: on the main server
// that is the suite's own folder; a console on another PC reads and writes a folder of its own
// that the server never sees.
void ShowGameProfileDialog(TServiceMethodsModule& service) {
  // The folder needs its trailing backslash because file names are appended to it directly.
  TFrmSetGameProfile form(service, base::IncludeTrailingBackslash(GlobalParams().GlobalConfigPath()));
  form.Execute();
}
