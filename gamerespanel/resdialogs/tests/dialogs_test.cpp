// Each dialog as a window, driven through its OK path against the suite stand-in
// (fixtures/*-resdialogs.json and resdialogs_peers.py).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "ServerGameDirCliear.h"
#include "ServiceMethods.h"
#include "StandinControl.h"
#include "TestSupport.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "base/Utf.h"
#include "frmNodeSyncOptions.h"
#include "ufrmDeleteRes.h"
#include "ufrmResAutoDownConfig.h"
#include "ufrmResEdit.h"
#include "ui/TestSeams.h"

namespace {

using nlohmann::json;
using testing_suite::StandinControl;
using ui::testing::PumpUntil;

std::string U8(const std::wstring& s) { return base::WideToUtf8(s); }

// "service method" of every executed call, in order, and the arguments of each.
struct Call {
  std::string method;
  json args;
};
// Reads the whole record anew on each call. Entries of other events are skipped, and a call
// recorded without arguments gets an empty object, so tests can compare arguments without a null
// check.
std::vector<Call> Calls() {
  std::vector<Call> calls;
  for (const json& e : StandinControl::Record())
    if (e.value("event", "") == "execute") calls.push_back({e["method"].get<std::string>(), e.value("args", json::object())});
  return calls;
}
// Calls() returns a temporary that lives for the loop, so its entries can be moved out; the order
// of execution is kept.
std::vector<Call> CallsOf(const std::string& method) {
  std::vector<Call> out;
  for (Call& c : Calls())
    if (c.method == method) out.push_back(std::move(c));
  return out;
}

bool Showed(const ui::TestSeams& seams, const std::wstring& text) {
  for (const ui::ShownModal& m : seams.Shown())
    if (m.text.find(text) != std::wstring::npos) return true;
  return false;
}

class ResDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinControl::Reset();
    // The cafe's groups as the main service lists them (ids 1, 2 and 5; group 7 was removed).
    StandinControl::Define("main", "TSMMethodsModule.GetWorkgroupList", json::array(), "dataset",
                           {{"result", {{"columns", json::array({json::array({"ID", "int32"}),
                                                                  json::array({"Workgroup", "text"})})},
                                        {"rows", json::array({json::array({5, U8(L"包间")}),
                                                              json::array({1, U8(L"默认分组")}),
                                                              json::array({2, U8(L"VIP区")})})}}}});
    main_ = std::make_unique<TServiceMethodsModule>();
    main_->SetServerIP(testing_suite::kStandinHost);
    knet_ = std::make_unique<TKavoNetDataSnapConn>();
    knet_->SetServerIP(testing_suite::kStandinHost);
  }

  std::unique_ptr<TServiceMethodsModule> main_;
  std::unique_ptr<TKavoNetDataSnapConn> knet_;
};

// ---- Property editor ----

TEST_F(ResDialogs, EditorShowsMergedValuesAndARunModeOnlyChangeClosesWithOk) {
  ui::TestSeams seams;
  std::wstring level, levelHint;
  resdialogs::TTriStateCheckBox::TState visual{};
  std::vector<int> modes;
  std::vector<std::wstring> groups;
  // Registered before Execute, which blocks while the dialog is modal; the handler runs against
  // the open form. It copies the values out, and the checks follow once the dialog has closed.
  seams.Answer(L"资源设置", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmResEdit&>(form);
    level = d.cbbLevel.Text();
    levelHint = d.LevelHint();
    visual = d.chkVisibled.State();
    for (int row = 0; row < d.lvRunModes.ItemCount(); ++row) {
      groups.push_back(d.lvRunModes.ItemText(row, 0));
      modes.push_back(d.RunModeCombo(row)->ItemIndex());
    }
    d.btnOK->Click();
  });
  TfrmResEdit dialog(*main_, *knet_);
  // Two games at once make the editor merge: equal values are shown, differing ones are left
  // undecided.
  ASSERT_TRUE(dialog.EditGameFun({101, 102}, {L"英雄联盟", L"穿越火线"}));
  EXPECT_EQ(dialog.Execute(), ui::mrOk);

  EXPECT_EQ(groups, (std::vector<std::wstring>{L"默认分组", L"VIP区", L"包间"}));  // ordered by id
  EXPECT_EQ(level, L"一般");  // both at level 3
  EXPECT_TRUE(levelHint.empty());
  EXPECT_EQ(visual, resdialogs::TTriStateCheckBox::cbGrayed);
  EXPECT_EQ(modes, (std::vector<int>{1, -1, 0}));  // the VIP group differs between the games
  EXPECT_TRUE(dialog.RunModeChanged());
  EXPECT_TRUE(dialog.HaveGeekGame());

  const auto select = CallsOf("TSMMethodsModule.GetLocalGameDataSetBySql");
  ASSERT_EQ(select.size(), 1u);
  EXPECT_EQ(select[0].args["SqlStr"], "select * from Game where ID in (101,102)");
  const auto runModes = CallsOf("TSMMethodsModule.ModifyGameGroupRunMode");
  ASSERT_EQ(runModes.size(), 1u);
  // Group ids 1, 2 and 5 carry modes 1, -1 and 0; the undecided group 2 is left out, which gives
  // "1:1,5:0".
  EXPECT_EQ(runModes[0].args, (json{{"AGameIDs", "101,102"}, {"AModifyStr", "1:1,5:0"}, {"AOption", 0}}));
  // Level untouched and visibility undecided: no additional data goes out.
  EXPECT_TRUE(CallsOf("TKnetDmMethods.ModifyAdditionalData").empty());
  EXPECT_TRUE(CallsOf("TSMMethodsModule.ModifyGameData").empty());
}

TEST_F(ResDialogs, EditorClearsRemovedGroupsAndWritesRepublishingGamesLevelApart) {
  ui::TestSeams seams;
  seams.Answer(L"资源设置", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmResEdit&>(form);
    // Index 0 appears below as LP=6 and Priority=6, the checked visibility box as VS=1 and
    // Visual=1.
    d.cbbLevel.SetItemIndex(0);  // 最热
    d.chkVisibled.SetState(resdialogs::TTriStateCheckBox::cbChecked);
    d.btnOK->Click();
  });
  TfrmResEdit dialog(*main_, *knet_);
  // Set before loading; it brings the "7:-1" call that clears the group no longer listed, ahead of
  // the call for the present groups.
  dialog.SetNeedToBeClearGroup(true);
  ASSERT_TRUE(dialog.EditGameFun({101, 103}, {L"英雄联盟", L"梦幻西游"}));
  EXPECT_EQ(dialog.Execute(), ui::mrOk);

  // The change set travels as a stream; the record keeps its size only.
  std::vector<std::string> order;
  // Keeps the writes and the republish query in the order of execution; the reads made while
  // loading are left out.
  for (const Call& c : Calls())
    if (c.method.find("Modify") != std::string::npos || c.method.find("Respublish") != std::string::npos)
      order.push_back(c.method + (c.method == "TSMMethodsModule.ModifyGameData" ? "" : " " + c.args.dump()));
  const std::string first = U8(L"英雄联盟"), republishing = U8(L"梦幻西游");
  // In each batch the TKnetDmMethods data goes first, then the TSMMethodsModule data, then the
  // game data. The republishing game forms a batch of its own with LP=6 but no VS=1, while the run
  // modes go out for both games together.
  const std::vector<std::string> expected = {
      R"(TSMMethodsModule.ModifyGameGroupRunMode {"AGameIDs":"101,103","AModifyStr":"7:-1","AOption":0})",
      R"(TSMMethodsModule.ModifyGameGroupRunMode {"AGameIDs":"101,103","AModifyStr":"5:0","AOption":0})",
      R"(TKnetDmMethods.GetRespublishStateEx {"ResList":")" + first + "," + republishing + R"("})",
      R"(TKnetDmMethods.ModifyAdditionalData {"DataStr":"LP=6,VS=1","GameList":")" + first + R"("})",
      R"(TSMMethodsModule.ModifyAdditionalData {"DataStr":"LP=6,VS=1","GameList":")" + first + R"("})",
      "TSMMethodsModule.ModifyGameData",
      R"(TKnetDmMethods.ModifyAdditionalData {"DataStr":"LP=6","GameList":")" + republishing + R"("})",
      R"(TSMMethodsModule.ModifyAdditionalData {"DataStr":"LP=6","GameList":")" + republishing + R"("})",
      "TSMMethodsModule.ModifyGameData",
  };
  EXPECT_EQ(order, expected);
  // The change set kept by the dialog still names both games, though they were sent in two
  // batches.
  TStringList changes;
  dialog.ModifyIni().GetStrings(changes);
  EXPECT_EQ(changes.Items(), (std::vector<std::wstring>{L"[modifydata]", L"ID=101,103", L"DefaultRunParam=0",
                                                         L"Visual=1", L"Priority=6", L""}));
}

TEST_F(ResDialogs, EditorStaysOpenWhenAServiceRefusesTheAdditionalData) {
  // Refuses the second of the three writes in a batch; the last check then shows that the game
  // data after it is not sent.
  StandinControl::Script("TSMMethodsModule.ModifyAdditionalData", {{"error", {{"message", "database locked"}}}}, 1);
  ui::TestSeams seams;
  seams.Answer(L"资源设置", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmResEdit&>(form);
    // An untouched level sends no additional data, so it has to be changed for the refusal to be
    // met.
    d.cbbLevel.SetItemIndex(5);
    d.btnOK->Click();
  });
  seams.Answer(L"提示", ui::mrOk);
  TfrmResEdit dialog(*main_, *knet_);
  ASSERT_TRUE(dialog.EditGameFun({104}, {L"魔兽世界"}));
  EXPECT_EQ(dialog.Execute(), ui::mrCancel);  // left open; the operator then cancels
  EXPECT_TRUE(Showed(seams, L"请检查主服务是否工作正常！"));
  EXPECT_TRUE(CallsOf("TSMMethodsModule.ModifyGameData").empty());
}

// ---- Delete dialog ----

struct DeleteCase {
  const char* what;
  std::vector<std::wstring> games;
  bool serverDir, clientDir;
  bool gameListWithoutTheGame;  // the local game list exists and no longer names it
  int options;
  std::vector<std::wstring> left;
  const wchar_t* finalText;
  int result;
};

TEST_F(ResDialogs, DeleteRunsOneGamePerTickAndKeepsTheFailedOnes) {
  const std::wstring gameList = TFrmDeleteRes::GameListFile();
  const std::vector<DeleteCase> cases = {
      {"all deleted", {L"英雄联盟", L"穿越火线"}, true, false, false, 13, {}, L"执行完毕！", ui::mrOk},
      {"refused, no game list to look at", {L"永恒之塔", L"英雄联盟"}, false, true, false, 6, {L"永恒之塔"},
       L"执行完毕，有1个资源删除失败。", ui::mrCancel},
      {"refused but gone from the game list", {L"永恒之塔"}, false, true, true, 6, {}, L"执行完毕！", ui::mrOk},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the record per case, so the count of deletions below belongs to this case alone.
    StandinControl::Reset();
    // A list left behind by an earlier run would change the verdict on a refused game.
    DeleteFileW(gameList.c_str());
    if (c.gameListWithoutTheGame) {
      ASSERT_TRUE(base::ForceDirectories(base::ExtractFileDir(gameList)));
      TStringList lines;
      // Names 英雄联盟 alone, so a refusal for 永恒之塔 counts as deleted: its row goes and the result is
      // OK. Without the file the same refusal keeps the row.
      lines.Add(L"[英雄联盟]");
      lines.Add(L"Path=D:\\Games\\英雄联盟");
      lines.SaveToFile(gameList);
    }
    ui::TestSeams seams;
    std::vector<std::wstring> left;
    seams.Answer(L"删除资源", [&](ui::Form& form) {
      auto& d = dynamic_cast<TFrmDeleteRes&>(form);
      d.chkDelDir.SetChecked(c.serverDir);
      d.chkDelClientGameDir.SetChecked(c.clientDir);
      d.btnDel->Click();
      // Click returns with the run just started, as the games are deleted one per tick; messages
      // have to be pumped until it ends.
      ASSERT_TRUE(d.Deleting());
      ASSERT_TRUE(PumpUntil([&] { return !d.Deleting(); }, 20000));
      for (int i = 0; i < d.Lvlst.ItemCount(); ++i) left.push_back(d.Lvlst.ItemText(i, 0));
    });
    seams.Answer(L"提示", ui::mrOk);
    std::vector<TDeleteResRow> rows;
    // 3 GiB is 3221225472, more than a signed 32-bit integer holds, hence the LL before the shift.
    for (const std::wstring& game : c.games) rows.push_back({game, L"网络游戏", 3LL << 30, L"Z:\\NoSuch\\" + game});
    EXPECT_EQ(ShowDeleteRes(*knet_, rows), c.result);
    EXPECT_EQ(left, c.left);
    EXPECT_TRUE(Showed(seams, c.finalText));
    const auto deletes = CallsOf("TKnetDmMethods.DoDelAgame");
    // A refusal does not end the run: in the second case the first game is refused and the second
    // is still sent.
    ASSERT_EQ(deletes.size(), c.games.size());
    for (size_t i = 0; i < deletes.size(); ++i)
      EXPECT_EQ(deletes[i].args, (json{{"DelOptions", c.options}, {"aName", U8(c.games[i])}}));
  }
  // The file lies where the dialog itself looks, so it must not stay for later tests.
  DeleteFileW(gameList.c_str());
}

// Asks the dialog to close while its first deletion is still with the service.
HWND gClosingDialog = nullptr;
// The timer belongs to no window and passes no user data, so the target comes from the global
// above.
void CALLBACK CloseDuringTheCall(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed; without this the dialog would be asked to close again
  // every 250 ms.
  KillTimer(nullptr, id);
  // Posted, not sent, so the callback returns before the dialog opens its question.
  PostMessageW(gClosingDialog, WM_CLOSE, 0, 0);
}

TEST_F(ResDialogs, ClosingDuringADeletionAsksAndEndsOrGoesOn) {
  struct Case {
    const char* what;
    int answer;
    size_t deletions;
    int result;
  };
  // With three games, leaving lets the call in flight finish and starts no other, so one deletion
  // is recorded; staying gives all three.
  for (const Case& c : {Case{"leave: the game in flight ends the run", ui::mrOk, 1, ui::mrCancel},
                        Case{"stay: the run goes on", ui::mrCancel, 3, ui::mrOk}}) {
    SCOPED_TRACE(c.what);
    StandinControl::Reset();
    StandinControl::Script("TKnetDmMethods.DoDelAgame", {{"delay_ms", 400}}, 1);
    ui::TestSeams seams;
    seams.Answer(L"删除资源", [&](ui::Form& form) {
      auto& d = dynamic_cast<TFrmDeleteRes&>(form);
      gClosingDialog = d.Handle();
      d.btnDel->Click();
      // The first deletion takes 400 ms to answer and the close request comes after about 250,
      // while the dialog is still waiting for it.
      SetTimer(nullptr, 0, 250, CloseDuringTheCall);
      // Waits for a modal result and not for the end of the deletion, since either case ends with
      // a result being set.
      ASSERT_TRUE(PumpUntil([&] { return d.GetModalResult() != ui::mrNone; }, 20000));
    });
    // Answers for the same caption are used in the order given, so this one goes to the question
    // and the next to the notice.
    seams.Answer(L"提示", c.answer);  // leave while deleting?
    seams.Answer(L"提示", ui::mrOk);
    std::vector<TDeleteResRow> rows;
    for (const wchar_t* game : {L"英雄联盟", L"穿越火线", L"梦幻西游"}) rows.push_back({game, L"网络游戏", 1 << 20, L""});
    EXPECT_EQ(ShowDeleteRes(*knet_, rows), c.result);
    EXPECT_TRUE(Showed(seams, L"正在删除资源，是否退出？"));
    EXPECT_EQ(CallsOf("TKnetDmMethods.DoDelAgame").size(), c.deletions);
  }
}

// ---- Node sync options ----

TEST_F(ResDialogs, SyncOptionsGiveTheCheckedServersAndTheirDisks) {
  ui::TestSeams seams;
  std::vector<int> comboCounts;
  seams.Answer(L"同步选项", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmSyncOptions&>(form);
    // Each box holds the automatic choice plus the server's disks: two for SLAVE-01, none for
    // SLAVE-02 and one for SLAVE-03, hence 3, 1 and 2.
    for (int row = 0; row < d.lv1.ItemCount(); ++row) comboCounts.push_back(d.DiskCombo(row)->Count());
    // Picks the first real disk, "(SSD 盘)E:\|2" in the input; label and role are stripped before
    // it reaches DestList as "E:\".
    d.DiskCombo(0)->SetItemIndex(1);
    // Unchecking SLAVE-03 must take it out of DestList and FServerList alike.
    d.lv1.SetChecked(2, false);
    d.btnOK->Click();
  });
  TfrmSyncOptions dialog;
  // Filled before Execute, because the rows are built when the dialog is shown.
  dialog.FServerList.Add(L"SLAVE-01=127.0.0.3,10.0.0.3");
  dialog.FServerList.Add(L"SLAVE-02=127.0.0.4");
  dialog.FServerList.Add(L"SLAVE-03=127.0.0.5");
  dialog.FServerDiskList.Add(L"SLAVE-01=(SSD 盘)E:\\|2&F:\\|2");
  dialog.FServerDiskList.Add(L"SLAVE-03=G:\\|2");
  EXPECT_EQ(dialog.Execute(), ui::mrOk);
  EXPECT_EQ(comboCounts, (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(dialog.DestList.Items(), (std::vector<std::wstring>{L"SLAVE-01=E:\\", L"SLAVE-02="}));
  EXPECT_EQ(dialog.FServerList.Items(), (std::vector<std::wstring>{L"SLAVE-01=127.0.0.3,10.0.0.3", L"SLAVE-02=127.0.0.4"}));
  EXPECT_TRUE(dialog.chkForceSync.Checked());
  EXPECT_FALSE(dialog.chkClearOldExists.Checked());
}

// ---- Folder cleaning ----

class FolderCleaning : public ResDialogs {
 protected:
  void SetUp() override {
    ResDialogs::SetUp();
    server_.SetHostname(testing_suite::kStandinHost);
  }
  // A slave's check that offers one game the main server lacks.
  static void GameCheck(const std::wstring& root, std::vector<resdialogs::TDirCandidate>& list) {
    list.push_back({root + L"Games\\无主游戏", std::wstring(L"无主游戏")});
  }
  // Sorted, so the comparisons do not depend on the order in which the dialog lists its rows.
  static std::vector<std::wstring> Rows(TFrmSerGameDirClear& d) {
    std::vector<std::wstring> rows;
    for (int i = 0; i < d.lvClearDir.ItemCount(); ++i) rows.push_back(d.lvClearDir.ItemText(i, 0));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Sets each control and then runs its handler, as a user's choice would. The scan must come
  // first, since there are no rows to check before it.
  static void ScanAndCheckAll(TFrmSerGameDirClear& d) {
    d.cbbNeedClearDirList.SetItemIndex(0);
    d.cbbNeedClearDirList.onChange();
    d.chkSelect.SetState(resdialogs::TTriStateCheckBox::cbChecked);
    d.chkSelect.onClick();
  }
  TKAVOSerInfo server_;
};

TEST_F(FolderCleaning, ScanFiltersTheReplyAndClearsTheCheckedFolders) {
  ui::TestSeams seams;
  std::vector<std::wstring> scanned, left;
  std::wstring note, info;
  seams.Answer(L"游戏目录清理", [&](ui::Form& form) {
    auto& d = dynamic_cast<TFrmSerGameDirClear&>(form);
    ScanAndCheckAll(d);
    scanned = Rows(d);
    for (int i = 0; i < d.lvClearDir.ItemCount(); ++i)
      if (d.lvClearDir.ItemText(i, 0) == L"D:\\Games\\无主游戏") note = d.lvClearDir.ItemText(i, 1);
    // Click returns after the whole run, questions included, so the results can be read on the
    // next lines.
    d.btnClear->Click();
    left = Rows(d);
    info = d.labelInfo.Text();
    d.btnQuite->Click();
  });
  seams.Answer(L"提示", ui::mrOk);  // delete the checked folders?
  seams.Answer(L"提示", ui::mrOk);  // some could not be cleared
  EXPECT_EQ(ShowSerGameDirClear(server_, false, {L"D:\\"}, GameCheck), ui::mrCancel);

  EXPECT_EQ(scanned, (std::vector<std::wstring>{L"D:\\Games\\Locked", L"D:\\Games\\无主游戏", L"D:\\Games\\旧游戏",
                                                L"D:\\Games\\测试"}));
  EXPECT_EQ(note, L"主服务器无此资源");
  EXPECT_EQ(left, (std::vector<std::wstring>{L"D:\\Games\\Locked"}));  // the server named another folder back
  EXPECT_TRUE(Showed(seams, L"部分目录清理失败！"));
  EXPECT_EQ(info, L"待清理目录：1个。");
  EXPECT_EQ(CallsOf("TVDSSrvMethods.GetInvalidDirectoryFromDriver").at(0).args["ADriver"], "D:\\");
  // Four rows are checked: three folders go through the deletion list and the fourth, the game,
  // through its status.
  EXPECT_EQ(CallsOf("TVDSSrvMethods.ClearDirectoryFromList").size(), 3u);
  const auto status = CallsOf("TVDSSrvMethods.SetAGameStatus");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].args["gameCfg"], (json{{"name", U8(L"无主游戏")}, {"otype", 1}}));
}

TEST_F(FolderCleaning, TheMainServerHasNoNoteColumnAndNoGameCheck) {
  ui::TestSeams seams;
  int columns = 0;
  std::vector<std::wstring> scanned;
  seams.Answer(L"游戏目录清理", [&](ui::Form& form) {
    auto& d = dynamic_cast<TFrmSerGameDirClear&>(form);
    ScanAndCheckAll(d);
    columns = d.lvClearDir.ColumnCount();
    scanned = Rows(d);
    d.btnQuite->Click();
  });
  // The check is passed although the server is the main one; the game row missing from the result
  // shows that it is ignored.
  EXPECT_EQ(ShowSerGameDirClear(server_, true, {L"D:\\"}, GameCheck), ui::mrCancel);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(scanned, (std::vector<std::wstring>{L"D:\\Games\\Locked", L"D:\\Games\\旧游戏", L"D:\\Games\\测试"}));
}

TEST_F(FolderCleaning, TheCloseBoxStopsARunAsTheStopButtonDoes) {
  // Each answer takes long enough for the pending close request to be handled while the first row
  // is at the server, whichever of the two calls that row uses.
  StandinControl::Script("TVDSSrvMethods.ClearDirectoryFromList", {{"delay_ms", 300}});
  StandinControl::Script("TVDSSrvMethods.SetAGameStatus", {{"delay_ms", 300}});
  ui::TestSeams seams;
  HWND dialogWindow = nullptr;
  std::vector<std::wstring> left;
  int stillChecked = 0;
  bool openAfterRun = false;
  seams.Answer(L"游戏目录清理", [&](ui::Form& form) {
    auto& d = dynamic_cast<TFrmSerGameDirClear&>(form);
    dialogWindow = d.Handle();
    ScanAndCheckAll(d);
    d.btnClear->Click();
    // The close request stopped the run but must not have closed the dialog, so no result may be
    // set yet.
    openAfterRun = d.GetModalResult() == ui::mrNone;
    for (int i = 0; i < d.lvClearDir.ItemCount(); ++i)
      if (d.lvClearDir.Checked(i)) ++stillChecked;
    left = Rows(d);
    d.btnQuite->Click();
  });
  // Confirming the deletion also asks the dialog to close, which it sees during the first row.
  seams.Answer(L"提示", [&](ui::Form& box) {
    PostMessageW(dialogWindow, WM_CLOSE, 0, 0);
    box.SetModalResult(IDOK);
  });
  seams.Answer(L"提示", ui::mrOk);  // stop the run?
  seams.Answer(L"提示", ui::mrOk);  // some could not be cleared
  EXPECT_EQ(ShowSerGameDirClear(server_, false, {L"D:\\"}, GameCheck), ui::mrCancel);
  EXPECT_TRUE(Showed(seams, L"是否取消正在进行的目录清理操作?"));
  EXPECT_TRUE(openAfterRun);
  // Both calls are added up, since what counts is that one row was tried and not which kind it
  // was.
  EXPECT_EQ(CallsOf("TVDSSrvMethods.ClearDirectoryFromList").size() + CallsOf("TVDSSrvMethods.SetAGameStatus").size(),
            1u);
  // The first row ("D:\Games\Locked" sorts first) failed; every row is still there and checked.
  EXPECT_EQ(left.size(), 4u);
  // The failed row keeps its check mark, and the three after it were not reached.
  EXPECT_EQ(stillChecked, 4);
}

// ---- Auto-download rules ----

TEST_F(ResDialogs, AutoDownloadRulesLoadCheckTheSpaceAndRewriteTheFile) {
  constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
  const std::wstring folder = GetTempFolder() + L"resdialogs_rules\\";
  ASSERT_TRUE(base::ForceDirectories(folder));
  const std::wstring rulesFile = folder + L"ResDownConf.ini";
  TStringList stored;
  stored.Add(L"[ResAutoDown]");
  // 30 is not among the offered counts, so it is added behind them as a fifth option.
  stored.Add(L"网络游戏=30");
  // "*" selects the first option, which for this category is 1000, so the file gets "1000" back at
  // the end.
  stored.Add(L"所有类别=*");
  stored.SaveToFile(rulesFile);

  TStringList catalogs;
  // The last name starts like a section, so it cannot be a key of the rules file.
  for (const wchar_t* entry : {L"所有类别=120", L"网络游戏=80", L"单机游戏=30", L"[赛车]=5"}) catalogs.Add(entry);
  // 1 GiB per resource asked for, at most 100 per category.
  std::vector<std::wstring> lastRequest;
  TCalcSizeProc calc = [&](const TStringList& entries, std::int32_t& count) {
    lastRequest = entries.Items();
    std::int64_t n = 0;
    // 1000 counts as 100 and 30 as 30, which makes 130 GiB of the 150 free at the start. 所有 gives
    // 100 + 100 = 200, too much; 50 gives exactly 150, which still fits.
    for (int i = 0; i < entries.Count(); ++i) n += std::min(100, base::StrToIntDef(entries.ValueFromIndex(i), 0));
    count = static_cast<std::int32_t>(n);
    return n * kGiB;
  };

  // The flags start as the opposite of what is expected, so a handler that does not run cannot
  // pass for success.
  struct Seen {
    std::vector<bool> checked;
    std::vector<std::wstring> choices;
    std::vector<std::wstring> netOptions;
    bool okAtStart = false, okWithAll = true, okWithFifty = false;
    std::uint32_t colorWithAll = 0;
    std::vector<std::wstring> requestWithAll;
  } seen;
  ui::TestSeams seams;
  seams.Answer(L"资源自动下载配置", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmResAutoDownConfig&>(form);
    for (int row = 0; row < d.lvResDownConfig.ItemCount(); ++row) {
      seen.checked.push_back(d.lvResDownConfig.Checked(row));
      seen.choices.push_back(d.RowCombo(row)->Text());
    }
    for (int i = 0; i < d.RowCombo(1)->Count(); ++i) seen.netOptions.push_back(d.RowCombo(1)->Item(i));
    seen.okAtStart = d.btnOK->Enabled();
    d.RowCombo(1)->SetItemIndex(0);  // 所有
    d.RowCombo(1)->onChange();
    seen.okWithAll = d.btnOK->Enabled();
    seen.colorWithAll = d.SummaryColor();
    // Copied now, as the next change of an option overwrites lastRequest.
    seen.requestWithAll = lastRequest;
    d.RowCombo(1)->SetItemIndex(3);  // 50: 150 GiB, just what is free
    d.RowCombo(1)->onChange();
    seen.okWithFifty = d.btnOK->Enabled();
    // Checks the category that cannot be a key, so its absence from the file is due to its name
    // and not to a missing check mark.
    d.lvResDownConfig.SetChecked(3, true);
    d.btnOK->Click();
  });
  TfrmResAutoDownConfig dialog(catalogs, calc, 150 * kGiB, rulesFile);
  EXPECT_EQ(dialog.Execute(), ui::mrOk);

  // The two categories with a stored rule start checked. The others show their table defaults, 200
  // for 单机游戏 and, by the fallback entry, 100 for [赛车].
  EXPECT_EQ(seen.checked, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(seen.choices, (std::vector<std::wstring>{L"1000", L"30", L"200", L"100"}));
  EXPECT_EQ(seen.netOptions, (std::vector<std::wstring>{L"所有", L"200", L"100", L"50", L"30"}));
  EXPECT_TRUE(seen.okAtStart);  // 100 + 30 GiB of 150
  EXPECT_FALSE(seen.okWithAll);
  EXPECT_EQ(seen.colorWithAll, resdialogs::kSummaryTooBigColor);
  // Unchecked categories are not part of the size request, and 所有 goes out as the largest signed
  // 32-bit number.
  EXPECT_EQ(seen.requestWithAll, (std::vector<std::wstring>{L"所有类别=1000", L"网络游戏=2147483647"}));
  EXPECT_TRUE(seen.okWithFifty);

  // The category that cannot be a key stays out; the file keeps one section.
  TMemIniFile written(rulesFile);
  TStringList sections, values;
  written.ReadSections(sections);
  written.ReadSectionValues(L"ResAutoDown", values);
  EXPECT_EQ(sections.Items(), (std::vector<std::wstring>{L"ResAutoDown"}));
  EXPECT_EQ(values.Items(), (std::vector<std::wstring>{L"所有类别=1000", L"网络游戏=50"}));
  // The file goes first, as RemoveDirectoryW fails on a folder that is not empty.
  DeleteFileW(rulesFile.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
