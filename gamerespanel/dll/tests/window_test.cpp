// The workspace window inside this test program, against the suite stand-in, where the test can
// reach the same shared service wrappers as the page.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "GameResCafe.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "PageMessages.h"
#include "PageProbe.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "base/ModuleInit.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/TesselVclStyle.h"
#include "MoveModel.h"
#include "ServerGameDirCliear.h"
#include "ServerInfoHelper.h"
#include "frmNodeSyncOptions.h"
#include "uAddTask.h"
#include "uFrmAddGame.h"
#include "uFrmResRemoving.h"
#include "ufrmDeleteRes.h"
#include "ufrmResAutoDownConfig.h"
#include "ufrmResEdit.h"
#include "ui/TestSeams.h"
#include "untWorkSpace.h"

namespace {

using namespace page_probe;
using gameres_cafe::Executes;
using nlohmann::json;
using testing_suite::StandinControl;

// A call that an action runs in a worker thread (the window thread pumps meanwhile) holds the
// shared download-service wrapper. The page's timers fire during it and must not queue their own
// calls behind it: the first load waits until the wrapper is free.
TEST(WorkSpaceWindow, TimersSkipTheirTickWhileAWorkerCallHoldsASharedWrapper) {
  StandinControl::Reset();
  gameres_cafe::Define();
  StandinControl::Script("TKnetDmMethods.ViewerGetDownLoadSpeed", {{"delay_ms", 2500}}, 1);
  TKavoNetDataSnapConn* download = KavoNetDataSnapConn();
  std::atomic<bool> done{false};
  std::thread worker([download, &done] {
    download->ViewerGetDownLoadSpeed();
    done = true;
  });
  ASSERT_TRUE(PumpUntil([] { return Executes("ViewerGetDownLoadSpeed").size() == 1; }, 10000));

  HWND host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600,
                              nullptr, nullptr, nullptr, nullptr);
  auto page = std::make_unique<TfrmWorkSpace>();
  page->Create({.parent = host, .bounds = {0, 0, 900, 600}});
  PostMessageW(page->Handle(), WM_SET_SERVICEACTIVE, 0, kServiceEnabled);
  PumpFor(1000);
  // Only the worker's call reached the services so far.
  size_t others = 0;
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") != "TKnetDmMethods.ViewerGetDownLoadSpeed") ++others;
  EXPECT_EQ(others, 0u);
  EXPECT_TRUE(Executes("GetKavoNetResource").empty());
  EXPECT_TRUE(Executes("ViewerGetServiceGlobalStatus").empty());

  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
  worker.join();
  // Free again: the first load runs.
  EXPECT_TRUE(PumpUntil([] { return !Executes("GetKavoNetResource").empty(); }, 10000));
  EXPECT_TRUE(PumpUntil([&] { return ItemCount(Lists(page->Handle())[0]) == 1; }, 10000));
  page.reset();
  DestroyWindow(host);
}

// The page with the main server and one slave server that a test may give it (it holds none of
// its own), so the actions that need a server reach their dialogs.
class TServedPage : public TfrmWorkSpace {
 public:
  std::unique_ptr<TKAVOSerInfo> mainServer, slave;

 private:
  TKAVOSerInfo* MainServer() override { return mainServer.get(); }
  std::vector<TKAVOSerInfo*> SlaveServers() override {
    if (!slave) return {};
    return {slave.get()};
  }
};

// The page in a host window, activated, with the stand-in's cafe loaded into its download list.
class PageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinControl::Reset();
    gameres_cafe::Define();
    host_ = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 600, nullptr,
                            nullptr, nullptr, nullptr);
    page_ = std::make_unique<TServedPage>();
    page_->Create({.parent = host_, .bounds = {0, 0, 900, 600}});
    PostMessageW(page_->Handle(), WM_SET_SERVICEACTIVE, 0, kServiceEnabled);
    ASSERT_TRUE(PumpUntil([&] { return page_->List(TPageList::Download).ItemCount() == 1; }, 15000));
  }
  void TearDown() override {
    TFrmResRemoving::FreeInst();
    page_.reset();
    DestroyWindow(host_);
  }

  void ClickToolButton(TPageList list, const wchar_t* action) {
    ui::ToolBar& bar = page_->ToolBar(list);
    RECT rc{};
    SendMessageW(bar.Handle(), TB_GETRECT, page_->Actions().Find(action)->Command(), reinterpret_cast<LPARAM>(&rc));
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar.Handle(), WM_LBUTTONUP, 0, at);
    PumpFor(100);
  }

  // Chooses the menu item with that text as a click on it would; false when the menu has none.
  bool ChooseMenuItem(TPageList list, const std::wstring& text) {
    ui::PopupMenu& menu = page_->ContextMenu(list);
    if (menu.onPopup) menu.onPopup(menu);
    for (const ui::MenuItem& item : menu.items)
      if (item.text == text && item.visible && item.enabled) {
        menu.onCommand(item.command);
        return true;
      }
    return false;
  }

  ui::TestSeams seams_;
  HWND host_ = nullptr;
  std::unique_ptr<TServedPage> page_;
};

// The downloading task: its toolbar's pause and its menu's priority reach the download service.
TEST_F(PageWindow, AToolButtonAndAMenuItemRunTheirActionsOnTheSelectedTask) {
  ASSERT_TRUE(Executes("StopTasksDownload").empty());
  page_->List(TPageList::Download).SetSelected(0, true);
  PumpFor(100);
  ClickToolButton(TPageList::Download, L"actDownloadPause");
  ASSERT_TRUE(PumpUntil([] { return Executes("StopTasksDownload").size() == 1; }, 10000));
  EXPECT_EQ(Executes("StopTasksDownload")[0]["args"]["value"], json::array({"穿越火线"}));

  // A downloading task cannot be started: the menu offers start greyed.
  EXPECT_FALSE(ChooseMenuItem(TPageList::Download, L"开始"));
  ASSERT_TRUE(ChooseMenuItem(TPageList::Download, L"优先下载"));
  ASSERT_TRUE(PumpUntil([] { return Executes("CustomCommand").size() == 1; }, 10000));
  EXPECT_EQ(Executes("CustomCommand")[0]["args"]["cmd"], "prodowntask");
  EXPECT_EQ(Executes("CustomCommand")[0]["args"]["value"], json::array({"穿越火线"}));
  EXPECT_TRUE(Executes("StartAtaskUpdateNowEx").empty());
}

// A double-click on a cloud row downloads it: the add-task dialog opens for that row.
TEST_F(PageWindow, ADoubleClickOnACloudRowOpensItsDownloadDialog) {
  ASSERT_TRUE(ClickRoot(page_->Tree().Handle(), L"云端资源"));
  ui::ListView& cloud = page_->List(TPageList::Cloud);
  ASSERT_TRUE(PumpUntil([&] { return cloud.ItemCount() == gameres_cafe::kShownCloudRows; }, 10000));
  int row = -1;
  for (int i = 0; i < cloud.ItemCount(); ++i)
    if (const TCloudResData* data = page_->Model().CloudRow(i); data && data->ResName == L"穿越火线") row = i;
  ASSERT_GE(row, 0);
  std::wstring opened;
  seams_.Answer(L"下载资源", [&](ui::Form& f) {
    opened = dynamic_cast<TfrmAddTask&>(f).edtResName.Text();
    dynamic_cast<TfrmAddTask&>(f).btnCancel->Click();
  });
  RECT rc{LVIR_BOUNDS};
  SendMessageW(cloud.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
  const LPARAM at = MAKELPARAM(rc.left + 20, (rc.top + rc.bottom) / 2);
  SendMessageW(cloud.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(cloud.Handle(), WM_LBUTTONUP, 0, at);
  SendMessageW(cloud.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(cloud.Handle(), WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }, 10000));
  EXPECT_EQ(opened, L"穿越火线");
  EXPECT_EQ(Executes("BuildTasksDownloadPreviewOptions").at(0)["args"]["value"], json::array({true, "穿越火线"}));
  EXPECT_TRUE(Executes("StartTasksDownload").empty());
}

// Without a selection the same controls do nothing.
TEST_F(PageWindow, ToolButtonsWithoutASelectionCallNothing) {
  ClickToolButton(TPageList::Download, L"actDownloadPause");
  ClickToolButton(TPageList::Download, L"actDownloadDelete");
  EXPECT_FALSE(ChooseMenuItem(TPageList::Download, L"优先下载"));
  PumpFor(300);
  EXPECT_TRUE(Executes("StopTasksDownload").empty());
  EXPECT_TRUE(Executes("CancelTaskUpdate").empty());
  EXPECT_TRUE(Executes("CustomCommand").empty());
  EXPECT_TRUE(seams_.Shown().empty());
}

// The host's page code 1015: the add-game dialog over the page with the cloud list's categories;
// Cancel sends nothing.
TEST_F(PageWindow, AddGameOpensTheDialogWithTheCloudCategories) {
  ASSERT_TRUE(PumpUntil([&] { return !page_->Model().CloudResCategory().empty(); }, 10000));
  std::vector<std::wstring> shown;
  seams_.Answer(L"资源添加", [&](ui::Form& f) {
    auto& dialog = dynamic_cast<TFrmAddGame&>(f);
    for (int i = 0; i < dialog.CBGameclasses.Count(); ++i) shown.push_back(dialog.CBGameclasses.Item(i));
    dialog.btn_cancel->Click();
  });
  page_->ExecuteAddGame();
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_EQ(shown, page_->Model().CloudResCategory());
  PumpFor(300);
  EXPECT_TRUE(Executes("DoSrvSearchGamesEnd").empty());
}

// The service's move notifications come to the page as message 3025 (CallBackProc posts them
// there): progress changes nothing, the end of a move starts the next queued game.
TEST_F(PageWindow, TheEndOfAMoveThroughThePageStartsTheNextQueuedGame) {
  const auto starts = [] {
    std::vector<std::string> names;
    for (const auto& e : StandinControl::Record())
      if (e.value("event", "") == "execute" && e.value("method", "") == "TKnetDmMethods.RemoveResEx")
        names.push_back(e["args"].value("ResNameList", ""));
    return names;
  };
  const auto notify = [&](WPARAM finished, const std::wstring& text) {
    auto list = std::make_unique<TStringList>();
    list->SetCommaText(text);
    PostMessageW(page_->Handle(), WM_RES_REMOVE_PROGRESS, finished, notify_lists::Issue(std::move(list)));
  };
  TMemIniFile request(L"");
  AddMoveRequestEntry(request, {L"甲", L"网络游戏", L"D:\\Games\\甲", 1048576, L"E:\\"});
  AddMoveRequestEntry(request, {L"乙", L"网络游戏", L"D:\\Games\\乙", 1048576, L"E:\\"});
  ASSERT_TRUE(TFrmResRemoving::AddRemoveRes(request, *KavoNetDataSnapConn()));
  ASSERT_TRUE(PumpUntil([&] { return starts().size() == 1; }, 10000));

  notify(0, L"Action=RemoveRes,name=甲,total=100,current=40");
  PumpFor(2500);
  EXPECT_EQ(starts(), std::vector<std::string>{"甲"});
  notify(1, L"Action=RemoveResFinished");
  ASSERT_TRUE(PumpUntil([&] { return starts().size() == 2; }, 10000));
  EXPECT_EQ(starts()[1], "乙");
}

// ---- The resource dialogs, opened by the page's hidden actions ----

// Every executed call of a service, "Class.Method", with its arguments.
json CallsOf(const std::string& method) {
  json out = json::array();
  for (const auto& e : StandinControl::Record())
    if (e.value("event", "") == "execute" && e.value("method", "") == method)
      out.push_back(e.value("args", json::object()));
  return out;
}

std::unique_ptr<TKAVOSerInfo> Server(const std::wstring& name, const std::wstring& ip, const std::wstring& disk,
                                     const std::wstring& freeSize) {
  auto server = std::make_unique<TKAVOSerInfo>();
  server->Name = name;
  server->SetHostname(ip);
  server->IPs.Add(ip);
  auto info = std::make_unique<TLocalDiskInfo>();
  info->Name = disk;
  info->SType = 2;  // a game disk
  info->FreeSize = freeSize;
  server->LocalDisks.Add(disk, std::move(info));
  return server;
}

// A dialog's hidden action, what its dialog shows of the page, its OK, and the calls that follow.
struct DialogCase {
  const char* name;
  const wchar_t* action;
  const wchar_t* caption;
  // Reads what the dialog shows into seen, then answers it.
  std::function<void(ui::Form&, std::vector<std::wstring>& seen)> answer;
  int boxes;  // message boxes answered OK after the dialog opened
  std::vector<std::wstring> seen;
  std::function<void(TServedPage&)> check;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

// The page's editor list with the cafe's installed games (英雄联盟 is game 1 of the main service),
// 英雄联盟 selected, and the main server and one slave server at the stand-in's address.
class PageDialogs : public PageWindow, public ::testing::WithParamInterface<DialogCase> {
 protected:
  void SetUp() override {
    PageWindow::SetUp();
    page_->mainServer = Server(L"MAIN", std::wstring(testing_suite::kStandinHost), L"D:\\", L"1099511627776");
    page_->slave = Server(L"SLAVE-01", L"127.0.0.3", L"E:\\", L"1099511627776");
    ASSERT_TRUE(ClickRoot(page_->Tree().Handle(), L"已下载资源"));
    ui::ListView& editor = page_->List(TPageList::Editor);
    ASSERT_TRUE(PumpUntil([&] { return editor.ItemCount() == 2; }, 10000));
    for (int i = 0; i < editor.ItemCount(); ++i)
      if (const TGameRec* rec = page_->Model().EditorRow(i); rec && rec->Name == L"英雄联盟")
        editor.SetSelected(i, true);
    PumpFor(100);
  }
};

// Each dialog's action by name: the dialog opens with the page's data, and OK completes against
// the services.
const DialogCase kDialogCases[] = {
    {"Delete",
     L"actGameDelete",
     L"删除资源",
     [](ui::Form& f, std::vector<std::wstring>& seen) {
       auto& d = dynamic_cast<TFrmDeleteRes&>(f);
       for (int i = 0; i < d.Lvlst.ItemCount(); ++i) seen.push_back(d.Lvlst.ItemText(i, 0));
       d.chkDelDir.SetChecked(true);
       d.chkDelClientGameDir.SetChecked(false);
       d.btnDel->Click();
       ASSERT_TRUE(PumpUntil([&] { return !d.Deleting(); }, 20000));
     },
     1,
     {L"英雄联盟"},
     [](TServedPage& page) {
       EXPECT_EQ(CallsOf("TKnetDmMethods.DoDelAgame"), json::array({{{"DelOptions", 13}, {"aName", "英雄联盟"}}}));
       // OK: the deleted game is no longer selected.
       EXPECT_EQ(SendMessageW(page.List(TPageList::Editor).Handle(), LVM_GETSELECTEDCOUNT, 0, 0), 0);
     }},
    {"ServerSync",
     L"actGameSync",
     L"同步选项",
     [](ui::Form& f, std::vector<std::wstring>& seen) {
       auto& d = dynamic_cast<TfrmSyncOptions&>(f);
       for (int row = 0; row < d.lv1.ItemCount(); ++row) seen.push_back(d.lv1.ItemText(row, 0));
       d.DiskCombo(0)->SetItemIndex(1);
       d.btnOK->Click();
     },
     0,
     {L"SLAVE-01"},
     [](TServedPage&) {
       const json command = {{"forcesync", true},
                             {"clearold", false},
                             {"srvdisklist", "SLAVE-01=E:\\\r\n"},
                             {"srvlist", "SLAVE-01=127.0.0.3\r\n"},
                             {"tasks", {"英雄联盟"}}};
       EXPECT_EQ(CallsOf("TKnetDmMethods.ManualSendSyncCommandEx"), json::array({{{"value", command}}}));
     }},
    {"ResourceSettings",
     L"actGameResConfig",
     L"资源设置",
     [](ui::Form& f, std::vector<std::wstring>& seen) {
       auto& d = dynamic_cast<TfrmResEdit&>(f);
       seen.push_back(d.cbbLevel.Text());
       d.cbbLevel.SetItemIndex(0);  // 最热
       d.btnOK->Click();
     },
     0,
     {L"一般"},  // its level as the main service keeps it
     [](TServedPage&) {
       EXPECT_EQ(CallsOf("TSMMethodsModule.GetLocalGameDataSetBySql").at(0)["SqlStr"],
                 "select * from Game where ID in (1)");
       const json level = {{"DataStr", "LP=6,VS=1"}, {"GameList", "英雄联盟"}};  // shown: VS stays as it was
       EXPECT_EQ(CallsOf("TKnetDmMethods.ModifyAdditionalData"), json::array({level}));
       EXPECT_EQ(CallsOf("TSMMethodsModule.ModifyAdditionalData"), json::array({level}));
       EXPECT_EQ(CallsOf("TSMMethodsModule.ModifyGameData").size(), 1u);
       EXPECT_TRUE(CallsOf("TKnetDmMethods.DoGeekGameOp").empty());  // the run modes were left alone
     }},
    {"AutoDownloadRules",
     L"actCloudResConfig",
     L"资源自动下载配置",
     [](ui::Form& f, std::vector<std::wstring>& seen) {
       auto& d = dynamic_cast<TfrmResAutoDownConfig&>(f);
       for (int row = 0; row < d.lvResDownConfig.ItemCount(); ++row) seen.push_back(d.lvResDownConfig.ItemText(row, 0));
       d.lvResDownConfig.SetChecked(1, true);
       d.btnOK->Click();
     },
     0,
     {L"所有类别 (4)", L"单机游戏 (1)", L"休闲游戏 (1)", L"网络游戏 (2)"},  // the published cloud rows
     [](TServedPage&) { EXPECT_EQ(CallsOf("TKnetDmMethods.AutoDownloadByConfigNow").size(), 1u); }},
    {"FolderCleaning",
     L"actGameClearDir",
     L"游戏目录清理",
     [](ui::Form& f, std::vector<std::wstring>& seen) {
       auto& d = dynamic_cast<TFrmSerGameDirClear&>(f);
       for (int i = 0; i < d.cbbNeedClearDirList.Count(); ++i) seen.push_back(d.cbbNeedClearDirList.Item(i));
       d.cbbNeedClearDirList.SetItemIndex(0);
       d.cbbNeedClearDirList.onChange();
       d.chkSelect.SetState(resdialogs::TTriStateCheckBox::cbChecked);
       d.chkSelect.onClick();
       seen.push_back(std::to_wstring(d.lvClearDir.ColumnCount()));
       d.btnClear->Click();
       d.btnQuite->Click();
     },
     2,  // delete the checked folders? / some could not be cleared
     {L"D:\\", L"1"},  // the main server's game disk; no note column, as for the main server
     [](TServedPage&) {
       EXPECT_EQ(CallsOf("TVDSSrvMethods.GetInvalidDirectoryFromDriver").at(0)["ADriver"], "D:\\");
       EXPECT_EQ(CallsOf("TVDSSrvMethods.ClearDirectoryFromList").size(), 3u);
       EXPECT_TRUE(CallsOf("TVDSSrvMethods.SetAGameStatus").empty());  // the main server checks no games
     }},
};

TEST_P(PageDialogs, TheActionOpensItsDialogWithThePageDataAndOkReachesTheServices) {
  const DialogCase& c = GetParam();
  std::vector<std::wstring> seen;
  bool opened = false;
  seams_.Answer(c.caption, [&](ui::Form& f) {
    opened = true;
    c.answer(f, seen);
  });
  for (int i = 0; i < c.boxes; ++i) seams_.Answer(L"提示", ui::mrOk);
  ui::Action* action = page_->Actions().Find(c.action);
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->Execute());
  ASSERT_TRUE(opened);
  EXPECT_EQ(seen, c.seen);
  c.check(*page_);
}

INSTANTIATE_TEST_SUITE_P(ResourceDialogs, PageDialogs, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  KavoNetDataSnapDefaultServerIp = testing_suite::kStandinHost;
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  units.push_back({L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"WorkSpaceWindowTest");
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
