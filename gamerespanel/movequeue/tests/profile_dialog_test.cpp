// The game-profile dialogs against the suite stand-in's main service, with the assignment file
// in a folder of the test's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "MoveStandin.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "ui/TestSeams.h"
#include "untEditGameprofile.h"
#include "untInputNewName.h"
#include "untSetGameProfile.h"

using namespace movequeue_test;

namespace {

// The key carries its own data: the digits before the dash come back as the time 2026-12-01
// 09:30:05 in the profile list, and the part after it as the computer KF001.
constexpr const char* kLolTop = "20261201093005-KF001";  // 英雄联盟, "极致画质", uploaded by KF001

// GetTempPathW ends its result with a backslash, so the folder name is appended directly. The
// folder's own closing backslash lets the tests append a file name the same way.
std::wstring TempFolder() {
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  return std::wstring(path) + L"movequeue_profiles\\";
}

// Three clients in two groups. The client rows name their group by id, and the hardware rows
// belong to a client by MAC, so changing an id or a MAC in one table breaks the link to the other.
// KF003 has an all-zero MAC, which the assignment test needs.
void DefineCafe() {
  StandinControl::Define("main", "TSMMethodsModule.GetWorkgroupList", json::array(), "dataset",
                         {{"result", {{"columns", Columns({"id", "workgroup"})},
                                      {"rows", json::array({json::array({"1", "网吧A区"}), json::array({"2", "网吧B区"})})}}}});
  StandinControl::Define(
      "main", "TSMMethodsModule.GetClientList",
      json::array({json::array({"AField", "text"}), json::array({"Value", "text"}), json::array({"AFieldType", "text"})}),
      "dataset",
      {{"result", {{"columns", Columns({"computer", "ip", "mac", "workgroup"})},
                   {"rows", json::array({json::array({"KF001", "192.168.10.101", "00-1A-2B-3C-4D-01", "1"}),
                                         json::array({"KF002", "192.168.10.102", "00-1A-2B-3C-4D-02", "1"}),
                                         json::array({"KF003", "192.168.10.103", "00-00-00-00-00-00", "2"})})}}}});
  // Memory is given in MB: 16384 / 1024 shows as 16G and 8000 / 1024 = 7.81 as 7.8G. KF003 has no
  // row here, so its memory cell stays blank.
  StandinControl::Define(
      "main", "TSMMethodsModule.GetNowHardWare", json::array({json::array({"maclist", "text"})}), "dataset",
      {{"result", {{"columns", Columns({"mac", "cpu", "gpu", "memory"})},
                   {"rows", json::array({json::array({"00-1A-2B-3C-4D-01", "Intel Core i5-12400F", "NVIDIA GeForce RTX 3060", "16384"}),
                                         json::array({"00-1A-2B-3C-4D-02", "Intel Core i5-12400F", "NVIDIA GeForce RTX 3060", "8000"})})}}}});
}

class ProfileDialogs : public ::testing::Test {
 protected:
  // Leaves each test with the same cafe and an assignment file holding one entry, for KF002. The
  // files must be in place before a test builds its form, because the forms are given the folder
  // and read from it.
  void SetUp() override {
    StandinControl::Reset();
    DefineCafe();
    folder_ = TempFolder();
    base::ForceDirectories(folder_);
    // The folder is not removed after a test, so assignments saved by the previous one would
    // otherwise still be there.
    DeleteFileW((folder_ + kClientGameSetFile).c_str());
    TStringList setMenu;
    setMenu.SetText(L"[GameProf]\r\n英雄联盟=1\r\n绝地求生=1\r\n");
    setMenu.SaveToFile(folder_ + kSetMenuFile);
    TMemIniFile stored(folder_ + kClientGameSetFile);
    // Lower case on purpose: the dialog itself writes codes such as $LOW$ in upper case, and the
    // first test expects this one to show as 高 all the same.
    stored.WriteString(L"00-1A-2B-3C-4D-02", L"英雄联盟", L"$high$");
    // WriteString changes only the copy in memory; the dialog sees the entry once it is on disk.
    stored.UpdateFile();
    service_ = MainConn();
  }
  // Keeps the order of the rows, so a comparison with an expected list checks the order as well as
  // the texts.
  std::vector<std::wstring> Column(ui::ListView& list, int column) {
    std::vector<std::wstring> out;
    for (int i = 0; i < list.ItemCount(); ++i) out.push_back(list.ItemText(i, column));
    return out;
  }
  // Counts the messages since the start of the test whose text contains the given part. An
  // expected 1 therefore also means that no later step showed the message again.
  int Shown(const std::wstring& text) {
    int n = 0;
    for (const auto& m : seams_.Shown())
      if (m.text.find(text) != std::wstring::npos) ++n;
    return n;
  }
  ui::TestSeams seams_;
  std::wstring folder_;
  // Lives in the fixture so that it outlasts the forms, which are locals of the test bodies and
  // work on it.
  std::unique_ptr<TServiceMethodsModule> service_;
};

TEST_F(ProfileDialogs, ListsGamesGroupsAndClientsWithTheirStoredProfiles) {
  TFrmSetGameProfile form(*service_, folder_);
  form.LoadAll();
  EXPECT_EQ(Column(form.lvGames, 0),
            (std::vector<std::wstring>{L"英雄联盟", L"穿越火线", L"魔兽世界", L"剑灵", L"使命召唤OL", L"绝地求生"}));
  // Two groups plus the entry for all clients, which comes first; index 2 is therefore the second
  // group.
  ASSERT_EQ(form.cbGroup.Count(), 3);
  EXPECT_EQ(form.cbGroup.Item(0), L"所有客户机");
  EXPECT_EQ(form.cbGroup.Item(2), L"网吧B区");
  EXPECT_EQ(form.lastGame(), L"英雄联盟");
  EXPECT_EQ(Column(form.lvClients, TFrmSetGameProfile::kColMemory), (std::vector<std::wstring>{L"16G", L"7.8G", L""}));
  // A code stored in lower case shows its name.
  EXPECT_EQ(Column(form.lvClients, TFrmSetGameProfile::kColProfile),
            (std::vector<std::wstring>{L"自适应", L"高", L"自适应"}));
  EXPECT_EQ(form.ProfileMenuNames(), (std::vector<std::wstring>{L"自适应", L"低", L"中", L"高", L"极致画质", L"流畅"}));
  form.cbGroup.SetItemIndex(2);
  // Called by hand, because selecting an entry of a Win32 combo box from code sends no change
  // notification.
  form.cbGroup.onChange();
  EXPECT_EQ(Column(form.lvClients, TFrmSetGameProfile::kColName), (std::vector<std::wstring>{L"KF003"}));
  // The menu follows the game: the built-in levels stay, while the custom profiles 极致画质 and 流畅 of
  // the first game give way to 竞技.
  form.SelectGame(1);
  EXPECT_EQ(form.ProfileMenuNames(), (std::vector<std::wstring>{L"自适应", L"低", L"中", L"高", L"竞技"}));
}

// All three clients are selected, but KF003 has no usable MAC to store under. One message reports
// it, its row keeps 自适应, and the other two are still written.
TEST_F(ProfileDialogs, AssignmentsAreWrittenForTheSelectedClientsWithAUsableMac) {
  TFrmSetGameProfile form(*service_, folder_);
  form.LoadAll();
  form.lvClients.SelectAll();
  seams_.Answer(L"提示", ui::mrOk);
  form.ApplyProfile(L"低");
  EXPECT_EQ(Shown(L"存在客户机MAC地址为空"), 1);
  EXPECT_EQ(Column(form.lvClients, TFrmSetGameProfile::kColProfile),
            (std::vector<std::wstring>{L"低", L"低", L"自适应"}));
  {
    TMemIniFile file(folder_ + kClientGameSetFile);
    // The file has a section for each MAC, the game as key and the profile's code as value.
    EXPECT_EQ(file.ReadString(L"00-1A-2B-3C-4D-01", L"英雄联盟", L""), L"$LOW$");
    EXPECT_EQ(file.ReadString(L"00-1A-2B-3C-4D-02", L"英雄联盟", L""), L"$LOW$");
    EXPECT_FALSE(file.SectionExists(L"00-00-00-00-00-00"));
  }
  // A custom profile is stored by its identifier and shown by its name.
  form.lvClients.SetSelected(1, false);
  // Only KF001 stays selected, so KF002 must keep 低 in the next comparison.
  form.lvClients.SetSelected(2, false);
  form.ApplyProfile(L"极致画质");
  EXPECT_EQ(Column(form.lvClients, TFrmSetGameProfile::kColProfile),
            (std::vector<std::wstring>{L"极致画质", L"低", L"自适应"}));
  // A new object, because a TMemIniFile loads the file when it is built and would not show what
  // was saved later.
  TMemIniFile file(folder_ + kClientGameSetFile);
  EXPECT_EQ(file.ReadString(L"00-1A-2B-3C-4D-01", L"英雄联盟", L""), W(kLolTop));
}

TEST_F(ProfileDialogs, CustomProfilesAreDeletedAndRenamedWithoutDuplicateNames) {
  std::vector<TClientShowData> clients(1);
  // Lower case here and KF001 in the profile's key: the match ignores case, and the IP and group
  // columns are filled from this record.
  clients[0].Name = L"kf001";
  clients[0].IP = L"192.168.10.101";
  clients[0].WorkGroupName = L"网吧A区";
  TFrmEditGameProfile form(*service_, clients);
  form.LoadProfiles();
  ASSERT_EQ(form.lvProfiles.ItemCount(), 3);
  EXPECT_EQ(Column(form.lvProfiles, 0), (std::vector<std::wstring>{L"极致画质", L"流畅", L"竞技"}));
  EXPECT_EQ(form.lvProfiles.ItemText(0, TFrmEditGameProfile::kColTime), L"2026-12-01 09:30:05");
  EXPECT_EQ(form.lvProfiles.ItemText(0, TFrmEditGameProfile::kColComputer), L"KF001");
  EXPECT_EQ(form.lvProfiles.ItemText(0, TFrmEditGameProfile::kColIp), L"192.168.10.101");
  EXPECT_EQ(form.lvProfiles.ItemText(0, TFrmEditGameProfile::kColGroup), L"网吧A区");
  EXPECT_FALSE(form.btnRename->Enabled());

  // The service refuses to delete 竞技; 流畅 goes.
  seams_.Answer(L"提示", ui::mrOk);
  form.lvProfiles.SetSelected(2, true);
  EXPECT_TRUE(form.btnDelete->Enabled());
  form.DeleteSelected();
  EXPECT_EQ(Shown(L"删除效果失败，请检查网络以及对应的文件是否被占用。"), 1);
  // DeleteSelected works on the whole selection; with 竞技 still selected it would be asked for
  // again and the count of two delete calls at the end would be wrong.
  form.lvProfiles.SetSelected(2, false);
  form.lvProfiles.SetSelected(1, true);
  form.DeleteSelected();
  EXPECT_EQ(Column(form.lvProfiles, 0), (std::vector<std::wstring>{L"极致画质", L"竞技"}));

  // Renaming to another profile's name is refused; to its own name (another case) accepted.
  form.lvProfiles.SetSelected(0, true);
  // Runs while the input dialog is open. A taken name and an empty one leave the modal result at
  // mrNone, so the dialog stays; the third input closes it.
  seams_.Answer(L"修改效果名称", [](ui::Form& f) {
    auto& input = dynamic_cast<TFrmInputShowName&>(f);
    EXPECT_EQ(input.NewName(), L"极致画质");
    input.edtName.SetText(L"竞技");
    input.DefaultButton()->Click();
    EXPECT_EQ(input.GetModalResult(), ui::mrNone);
    input.edtName.SetText(L"");
    input.DefaultButton()->Click();
    EXPECT_EQ(input.GetModalResult(), ui::mrNone);
    input.edtName.SetText(L"极致画质");
    input.DefaultButton()->Click();
  });
  seams_.Answer(L"提示", ui::mrOk);
  form.RenameSelected();
  EXPECT_EQ(Shown(L"游戏效果名称重复，请重新输入"), 1);
  const auto renames = CallsOf("TSMMethodsModule.ChangeShowName");
  // The two refused inputs never reach the service, while the unchanged name is sent like a new
  // one.
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0], (json{{"TimeStr", kLolTop}, {"NewShowName", "极致画质"}}));
  const auto deletes = CallsOf("TSMMethodsModule.DeleteGameProfile");
  // One call for the refused 竞技 and one for 流畅.
  ASSERT_EQ(deletes.size(), 2u);
}

}  // namespace
