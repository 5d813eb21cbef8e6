// The add-game dialog and the add action: validations, the folder and icon rules, and whole
// additions with the real DiskToolHelper.dll building the snapshot, against the suite stand-in.
#include <windows.h>

#include <functional>

#include "AddGameAction.h"
#include "FileHelpers.h"
#include "SelectPath.h"
#include "StandinFixture.h"
#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "uFrmAddGame.h"
#include "ui/Icon.h"

namespace addgame_test {
namespace {

constexpr const wchar_t* kCaption = L"资源添加";

// Fills the file with i * 13 + 7 cut to one byte: 7, 20, 33 and so on, repeating after 256 bytes.
// A failed open fails the test but returns from this helper alone, so the caller's next lines
// still run.
void WriteBytes(const std::wstring& path, size_t size) {
  base::ForceDirectories(base::ExtractFileDir(path));
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 13 + 7);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(f);
}

// An executable with an icon of its own, from the system folder.
std::wstring SystemExe() {
  wchar_t dir[MAX_PATH];
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::wstring(dir) + L"\\notepad.exe";
}

// Keeps two levels of folders: base_ is what gets deleted at the end, and folder_ below it is the
// game folder, whose last component is the name the dialog is expected to suggest. Files that must
// lie outside the game folder are named directly under base_.
class AddGameTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    static int serial = 0;
    // The process id separates runs going on at the same time and the serial separates the tests
    // of one run: addgame_1234_1, then addgame_1234_2.
    base_ = GetTempFolder() + L"addgame_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++serial);
    folder_ = base_ + L"\\星际战甲";
    ASSERT_TRUE(base::ForceDirectories(folder_));
  }
  void TearDown() override { DeleteFolderTree(base_); }

  std::wstring In(const std::wstring& rel) const { return folder_ + L"\\" + rel; }
  void AddExe(const std::wstring& rel) const { ASSERT_TRUE(CopyFileW(SystemExe().c_str(), In(rel).c_str(), FALSE)); }
  void AddIcon(const std::wstring& rel) const { ui::SaveIconFile(LoadIconW(nullptr, IDI_APPLICATION), In(rel)); }

  // The folder button with the picker answered by choosing folder.
  void ChooseFolder(TFrmAddGame& d, const std::wstring& folder) {
    // Queued before the click, because the picker opens and the lambda runs inside BtnResDirClick.
    // The lambda holds its own copy of folder.
    seams_.Answer(L"浏览文件夹", [folder](ui::Form& f) {
      auto& picker = dynamic_cast<TSelectPathForm&>(f);
      picker.scstvDir.SelectPath(folder);
      picker.btnOK->Click();
    });
    d.BtnResDirClick();
  }
  void ChooseExe(TFrmAddGame& d, const std::wstring& file) {
    seams_.AnswerFile(ui::FileDialogKind::Open, file);
    d.btn_exepathClick();
  }
  // Leaves the selection as it was when the category is not in the list; with duplicates the last
  // match would win.
  static void SelectCategory(TFrmAddGame& d, const std::wstring& category) {
    for (int i = 0; i < d.CBGameclasses.Count(); ++i)
      if (d.CBGameclasses.Item(i) == category) d.CBGameclasses.SetItemIndex(i);
  }
  // OK with the snapshot question answered Yes, then the wait for the dialog's end.
  void ConfirmAndWait(TFrmAddGame& d) {
    // The click may return while the snapshot is still being built, so messages are pumped until
    // the dialog has a modal result. A timeout fails the test and returns from this helper only.
    seams_.Answer(L"提示", ui::mrYes);
    d.btn_Application->Click();
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return d.GetModalResult() != ui::mrNone; }, 120000));
  }

  std::wstring base_, folder_;
};

// Each row supplies what the message before it asked for, so its own message proves which check
// comes next. The first row breaks the name, file, folder and category rules together and must
// still be answered with the name message; the last row breaks none and reaches the snapshot
// question.
TEST_F(AddGameTest, ValidationsInTheirOrder) {
  AddExe(L"game.exe");
  const struct {
    const wchar_t* name;
    const wchar_t* exe;
    std::wstring dir;
    bool category;
    const wchar_t* message;
  } cases[] = {
      {L"", L"", L"", false, L"请输入正确的资源名称！"},
      {L"星际战甲", L"", L"", false, L"请选择资源的可执行文件！"},
      {L"星际战甲", L"game.exe", L"", false, L"请输入资源目录！"},
      {L"星际战甲", L"game.exe", folder_, false, L"请选择资源所属的分类！"},
      {L"星际战甲", L"game.exe", folder_ + L"\\missing", true, L"资源目录不存在！"},
      {L"星际战甲", L"other.exe", folder_, true, L"执行文件不存在！"},
      {L"网络游戏", L"game.exe", folder_, true, L"资源名称与其中一个资源分类名称相同，请修改资源名称！"},
      {L"星际战甲", L"game.exe", folder_, true, L"资源同步需要用到快照，现在开始新建快照，可能需要一点时间，是否继续？"},
  };
  std::vector<std::wstring> shown;
  bool okAfter = false, started = true;
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    for (const auto& c : cases) {
      d.edGamename.SetText(c.name);
      d.edGameexe.SetText(c.exe);
      d.edtResDir.SetText(c.dir);
      // Index 1 is the second category added below and -1 clears the choice. The seventh row's
      // name equals the category at index 0 while index 1 is selected, so the name has to be
      // compared with the whole list, not just with the selected entry.
      d.CBGameclasses.SetItemIndex(c.category ? 1 : -1);
      const size_t before = seams_.Shown().size();
      d.btn_Application->Click();  // each box gets the cancel key's answer: the last is "No"
      // Takes the first box that the click brought up. A click without a box adds an empty text,
      // which keeps the indexes of shown and cases in step.
      shown.push_back(seams_.Shown().size() > before ? seams_.Shown()[before].text : L"");
    }
    // Read after the last question was answered No: the dialog must be usable again, with no
    // snapshot begun.
    okAfter = d.btn_Application->Enabled();
    started = d.isCreateSnapShot;
    d.btn_cancel->Click();
  });
  TFrmAddGame dialog(conn_);
  for (const wchar_t* c : {L"网络游戏", L"单机游戏"}) dialog.CBGameclasses.Add(c);
  EXPECT_EQ(dialog.Execute(), ui::mrCancel);
  // Stops here on a difference, since the loop below uses the index of shown to read cases.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(shown[i].find(cases[i].message), std::wstring::npos) << i;
  EXPECT_TRUE(okAfter);
  EXPECT_FALSE(started);
  EXPECT_EQ(dialog.edGamename.MaxLength(), 10);
}

// One game shows its own name and folder and may change the folder; two games show kMultipleValues
// in both fields and have the folder button disabled. The name cannot be edited in either case.
TEST_F(AddGameTest, EditModeShowsTheGamesAndForSeveralChangesOnlyTheCategory) {
  AddExe(L"game.exe");
  const struct {
    std::vector<std::wstring> games;
    const wchar_t* shownName;
    bool foldersEnabled;
  } cases[] = {{{L"星际战甲"}, L"星际战甲", true}, {{L"星际战甲", L"CS2"}, kMultipleValues, false}};
  for (const auto& c : cases) {
    std::wstring name, dir, category;
    bool nameEnabled = true, folderButton = false;
    seams_.Answer(L"资源修改", [&](ui::Form& f) {
      auto& d = dynamic_cast<TFrmAddGame&>(f);
      name = d.edGamename.Text();
      dir = d.edtResDir.Text();
      category = d.CBGameclasses.Text();
      nameEnabled = d.edGamename.Enabled();
      folderButton = d.BtnResDir->Enabled();
      // One game goes through the snapshot question (answered No); several close at once.
      d.btn_Application->Click();
      // With two games the OK click has already set the result, and a cancel click would replace
      // the mrOk expected below.
      if (d.GetModalResult() == ui::mrNone) d.btn_cancel->Click();
    });
    TFrmAddGame dialog(conn_);
    // The new caption must be set before Execute, because the answer above is queued under it.
    dialog.SetText(L"资源修改");
    dialog.CBGameclasses.Add(L"网络游戏");
    dialog.IsEditMode = true;
    dialog.GameList = c.games;
    dialog.ResName = L"星际战甲";
    dialog.ResRootDir = folder_;
    dialog.ResExeFile = L"game.exe";
    dialog.ResCategory = L"射击游戏";
    const int result = dialog.Execute();
    EXPECT_EQ(name, c.shownName);
    EXPECT_EQ(dir, c.games.size() > 1 ? std::wstring(kMultipleValues) : folder_);
    EXPECT_EQ(category, L"射击游戏");  // appended when missing
    EXPECT_FALSE(nameEnabled);
    EXPECT_EQ(folderButton, c.foldersEnabled);
    EXPECT_EQ(result, c.games.size() > 1 ? ui::mrOk : ui::mrCancel);
    EXPECT_FALSE(dialog.isCreateSnapShot);
    if (c.games.size() > 1) {
      EXPECT_EQ(dialog.ResCategory, L"射击游戏");
    }
  }
}

TEST_F(AddGameTest, AFolderOutsideTheGameDisksIsRefused) {
  std::wstring dir;
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    ChooseFolder(d, folder_);  // the stand-in's disks are E: and F:
    dir = d.edtResDir.Text();
    d.btn_cancel->Click();
  });
  TFrmAddGame dialog(conn_);
  dialog.Execute();
  EXPECT_TRUE(Showed(L"资源目录不在游戏盘中，请先将需要导入的资源存放至游戏盘中！"));
  EXPECT_TRUE(dir.empty());
}

// Three icons compete: the one inside game.exe, Game.ico and Game48.ico. The last is expected, so
// a file in the folder goes before the executable, and Game48.ico before Game.ico.
TEST_F(AddGameTest, TheFolderIconWinsOverTheExecutables) {
  // The folder is accepted only if its drive is in this list, so the temp folder has to be on C:.
  DefineGameDisks("C:");
  AddExe(L"game.exe");
  AddIcon(L"Game.ico");
  AddIcon(L"Game48.ico");
  std::wstring name, exe, icon;
  bool preview = false;
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    ChooseFolder(d, folder_);
    name = d.edGamename.Text();
    // One level above the game folder, hence refused with a message; the dialog stays open and the
    // next choice must succeed.
    ChooseExe(d, base_ + L"\\outside.exe");
    // The file on disk is game.exe. The choice in capitals must be accepted as the same file and
    // shown as it was picked.
    ChooseExe(d, In(L"GAME.EXE"));
    exe = d.edGameexe.Text();
    icon = d.ResIconFile;
    preview = d.Image1.Icon() != nullptr;
    d.btn_cancel->Click();
  });
  TFrmAddGame dialog(conn_);
  dialog.Execute();
  EXPECT_EQ(name, L"星际战甲");
  EXPECT_TRUE(Showed(L"请在资源目录中选择执行文件！"));
  EXPECT_EQ(exe, L"GAME.EXE");
  EXPECT_TRUE(base::SameText(icon, In(L"Game48.ico"))) << icon;
  EXPECT_TRUE(preview);
}

TEST_F(AddGameTest, AnIconTakenFromAnExecutableIsSavedUnderASafeName) {
  DefineGameDisks("C:");
  AddExe(L"game.exe");
  std::wstring icon;
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    ChooseFolder(d, folder_);
    // Set after the folder, whose choice fills in a name, and before the executable, whose choice
    // saves the icon under the name then in the field.
    d.edGamename.SetText(L"..\\..\\x");
    ChooseExe(d, In(L"game.exe"));
    icon = d.ResIconFile;
    d.btn_cancel->Click();
  });
  TFrmAddGame dialog(conn_);
  dialog.Execute();
  // Both backslashes become underscores and the dots stay: "..\..\x" gives ".._.._x.ico", a plain
  // file name inside the icon folder instead of a path two levels above it.
  EXPECT_EQ(icon, ResIconFolder() + L".._.._x.ico");
  EXPECT_TRUE(base::FileExists(icon));
  // The icon folder is not part of base_, so TearDown would leave this file behind.
  DeleteFileW(icon.c_str());
}

// Follows one addition from the folder choice to the registration: the snapshot files must be on
// disk, one call must carry the game's data, and the service's two callbacks must have been
// answered.
TEST_F(AddGameTest, AddingAFolderBuildsItsSnapshotAndRegistersTheGame) {
  DefineGameDisks("C:,D:");
  AddIcon(L"Game.ico");
  ASSERT_TRUE(base::ForceDirectories(In(L"bin")));
  AddExe(L"bin\\game.exe");
  WriteBytes(In(L"data\\pak0.bin"), 3 << 20);
  WriteBytes(In(L"readme.txt"), 100);
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    ChooseFolder(d, folder_);
    ChooseExe(d, In(L"bin\\game.exe"));
    SelectCategory(d, L"网络游戏");
    ConfirmAndWait(d);
  });
  ASSERT_TRUE(AddGameToService(nullptr, conn_, {L"网络游戏", L"单机游戏"}));
  for (const wchar_t* file : {L"$ResMetadata$\\ResSnapshot.dat", L"$ResMetadata$\\ResBaseInfo.dat",
                              L"$ResMetadata$\\RssFileInfo.dat", L"GameInfodb.gz", L"dirsz.sz", L"Gamever.ver"})
    EXPECT_TRUE(base::FileExists(In(file))) << file;

  TStringList files;
  std::int64_t bytes = 0, folders = 0, count = 0;
  // Counts the folder as the addition left it, after the call has returned. The registered size
  // must equal these bytes, and filecount is the sum of folders and files.
  CollectFiles(folder_ + L"\\", L".*", files, bytes, folders, count);
  const auto calls = Calls("DoSrvSearchGamesEnd");
  ASSERT_EQ(calls.size(), 1u);
  const json expected = json::array({{{"name", "星际战甲"},
                                      {"downloaded", true},
                                      {"resclass", 0},
                                      {"localversion", "0"},
                                      {"oldlocalpath", base::WideToUtf8(folder_)},
                                      {"category", "网络游戏"},
                                      {"execfile", "bin\\game.exe"},
                                      {"icon", base::WideToUtf8(In(L"Game.ico"))},
                                      {"ressize", bytes},
                                      {"filecount", folders + count}}});
  json got = calls[0]["Alist"];
  // The picker answers the folder as the file system spells it.
  ASSERT_TRUE(base::SameText(base::Utf8ToWide(got[0]["oldlocalpath"].get<std::string>()), folder_));
  got[0]["oldlocalpath"] = expected[0]["oldlocalpath"];
  // Takes the expected spelling only when the paths differ in nothing but case. Otherwise the
  // received path stays, and the comparison below fails and prints it.
  got[0]["icon"] = base::SameText(base::Utf8ToWide(got[0]["icon"].get<std::string>()), In(L"Game.ico"))
                       ? expected[0]["icon"] : got[0]["icon"];
  EXPECT_EQ(got, expected);
  // pak0.bin alone has 3 << 20 = 3145728 bytes. Without this check, a count of zero on both sides
  // would pass as equal.
  EXPECT_GT(bytes, 3 << 20);

  // Both callbacks were called during the call and answered true.
  std::vector<std::string> answered;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "callback_answer") {
      EXPECT_EQ(e["value"], true);
      answered.push_back(e.value("param", ""));
    }
  // The answers are gathered in the order of the record, so this fixes the sequence too: CBsingle
  // before CBAll.
  EXPECT_EQ(answered, (std::vector<std::string>{"CBsingle", "CBAll"}));
  EXPECT_TRUE(Messages().size() == 1);  // the snapshot question only
}

TEST_F(AddGameTest, AServiceThatIsDownGetsTheErrorMessage) {
  DefineGameDisks("C:");
  AddExe(L"game.exe");
  seams_.Answer(kCaption, [&](ui::Form& f) {
    auto& d = dynamic_cast<TFrmAddGame&>(f);
    ChooseFolder(d, folder_);
    ChooseExe(d, In(L"game.exe"));
    SelectCategory(d, L"网络游戏");
    ConfirmAndWait(d);
    // Switched off only now, because the folder choice still needs the disk list. The snapshot is
    // finished, and the registration that follows the dialog is what meets the stopped service.
    StandinControl::Service("download", false);
  });
  EXPECT_FALSE(AddGameToService(nullptr, conn_, {L"网络游戏"}));
  StandinControl::Service("download", true);
  EXPECT_TRUE(Showed(L"添加游戏到服务器失败，请检查目录是否正确\r\n或服务程序是否正常开启。"));
  EXPECT_TRUE(Calls("DoSrvSearchGamesEnd").empty());
}

// A stop is a request: the dialog must stay open until the running snapshot has ended, then show
// the failure. After the cancel button it remains open with OK disabled; after the close box it
// closes by itself.
TEST_F(AddGameTest, StoppingDuringTheSnapshotWaitsForItsEnd) {
  DefineGameDisks("C:");
  AddExe(L"game.exe");
  // Eight files of 6291456 bytes, 48 MB together, give the snapshot enough work to be still
  // running when the stop arrives.
  for (int i = 0; i < 8; ++i) WriteBytes(In(L"big" + std::to_wstring(i) + L".bin"), 6 << 20);
  const struct {
    const char* how;
    std::function<void(TFrmAddGame&)> stop;
    bool closesByItself;
  } cases[] = {
      {"cancel button", [](TFrmAddGame& d) { d.btn_cancel->Click(); }, false},
      {"close box", [](TFrmAddGame& d) { SendMessageW(d.Handle(), WM_CLOSE, 0, 0); }, true},
  };
  for (const auto& c : cases) {
    bool openWhileRunning = false, okEnabled = true;
    std::wstring error;
    int resultAfterEnd = -1;
    seams_.Answer(kCaption, [&](ui::Form& f) {
      auto& d = dynamic_cast<TFrmAddGame&>(f);
      ChooseFolder(d, folder_);
      ChooseExe(d, In(L"game.exe"));
      SelectCategory(d, L"网络游戏");
      // ConfirmAndWait does not fit here: it waits for a modal result, which the cancel button
      // case does not get by itself.
      seams_.Answer(L"提示", ui::mrYes);
      d.btn_Application->Click();
      c.stop(d);
      // Read directly after the stop, before messages are pumped again: no result yet, and the
      // snapshot still at work.
      openWhileRunning = d.GetModalResult() == ui::mrNone && d.SnapshotRunning();
      ASSERT_TRUE(ui::testing::PumpUntil([&] { return !d.SnapshotRunning(); }, 60000));
      error = d.lbl_err.Text();
      okEnabled = d.btn_Application->Enabled();
      resultAfterEnd = d.GetModalResult();
      // Only the cancel button case needs this second click; with the close box the result is
      // already mrCancel.
      if (resultAfterEnd == ui::mrNone) d.btn_cancel->Click();
    });
    TFrmAddGame dialog(conn_);
    dialog.CBGameclasses.Add(L"网络游戏");
    EXPECT_EQ(dialog.Execute(), ui::mrCancel) << c.how;
    EXPECT_TRUE(openWhileRunning) << c.how;
    // rfind from position 0 yields 0 only when the text begins with this prefix, so the detail
    // after the colon is left open.
    EXPECT_EQ(error.rfind(L"新建快照失败:", 0), 0u) << c.how << " " << base::WideToUtf8(error);
    EXPECT_FALSE(okEnabled) << c.how;
    EXPECT_EQ(resultAfterEnd == ui::mrCancel, c.closesByItself) << c.how;
    EXPECT_FALSE(base::FileExists(In(L"GameInfodb.gz"))) << c.how;
  }
}

}  // namespace
}  // namespace addgame_test
