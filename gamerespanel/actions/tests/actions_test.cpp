// The workspace actions run through an action list against the suite stand-in: their remote
// calls in order with their arguments, their messages (answered through the test seams), the
// dialogs they open and the refreshes they ask of the page.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <set>

#include "DataSnapHelper.h"
#include "FileHelpers.h"
#include "KSGPPluginParamDef.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "MoveModel.h"
#include "ServerInfoHelper.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "StandinControl.h"
#include "TFrmResRepair.h"
#include "VDServiceDataSnapConn.h"
#include "WorkspaceActions.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/ModuleInit.h"
#include "base/Utf.h"
#include "ui/Application.h"
#include "ui/TesselVclStyle.h"
#include "ui/TestSeams.h"

using nlohmann::json;
using testing_suite::StandinControl;

namespace {

// Deletes what an earlier run left under the temp path before creating the folder, so a test
// starts with an empty one. The result ends in a backslash, and callers append file or folder
// names to it directly.
std::wstring TempDir(const std::wstring& name) {
  wchar_t buffer[MAX_PATH];
  GetTempPathW(MAX_PATH, buffer);
  const std::wstring dir = std::wstring(buffer) + name + L"\\";
  DeleteFolderTree(dir);
  base::ForceDirectories(dir);
  return dir;
}

// Creates the parent folders first, then writes with CREATE_ALWAYS, which truncates an existing
// file. Empty bytes leave a zero-length file, which is how the sync flag is made.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  base::ForceDirectories(base::ExtractFilePath(path));
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

class FakeHost : public TWorkspaceHost {
 public:
  HWND OwnerWindow() override { return nullptr; }
  HWND MainFormHandle() override { return mainForm; }
  TWorkspaceSheet ActiveSheet() override { return sheet; }
  std::vector<TDownloadTaskRow> SelectedDownloadRows() override { return downloads; }
  // Indexing the map creates an empty entry for a sheet the test did not fill, so such a sheet
  // counts as having no selection. The rows are returned as a copy, which stays intact when
  // Deselect or ClearSelection later changes the map.
  std::vector<TResourceRow> SelectedRows(TWorkspaceSheet s) override { return selected[s]; }
  // Changes the stored selection as well as logging, so a later SelectedRows call no longer
  // returns the row. Rows are matched by name, so duplicates of that name go together.
  void Deselect(TWorkspaceSheet s, const std::wstring& name) override {
    auto& rows = selected[s];
    std::erase_if(rows, [&](const TResourceRow& r) { return r.name == name; });
    events.push_back(L"deselect " + name);
  }
  void ClearSelection(TWorkspaceSheet s) override {
    selected[s].clear();
    events.push_back(L"clear selection");
  }
  void StartRefreshTimers(bool immediate) override { events.push_back(immediate ? L"start immediate" : L"start"); }
  void StopRefreshTimers() override { events.push_back(L"stop"); }
  bool TimerRefreshDisabled() override { return timersDisabled; }
  // Keeps the flag in addition to the event, so a dialog callback can check that the timers are
  // held while it runs.
  void SetTimerRefreshDisabled(bool disabled) override {
    timersDisabled = disabled;
    events.push_back(disabled ? L"disabled" : L"enabled");
  }
  // An empty name, which asks for all resources, is logged as "cloud data " with a trailing space;
  // the expected lists below contain exactly that text.
  void RefreshCloudResData(const std::wstring& name) override { events.push_back(L"cloud data " + name); }
  void RefreshGameEditorListView(bool) override { events.push_back(L"editor list"); }
  void RefreshSlaveResListView() override { events.push_back(L"slave list"); }
  bool ServiceIsStart() override { return serviceStarted; }
  std::vector<std::wstring> CloudResCategory() override { return {L"网络游戏", L"单机游戏"}; }
  std::vector<TCloudRowFacts> CloudRows() override { return cloudRows; }
  TKAVOSerInfo* CurrentSlave() override { return slave; }
  // A set slave wins over the slaves list and becomes its one entry, so a test that sets slave
  // gives both the current server and the server list.
  std::vector<TKAVOSerInfo*> SlaveServers() override { return slave ? std::vector<TKAVOSerInfo*>{slave} : slaves; }
  void WriteExcludeText(const TResourceRow& game, const std::wstring& text) override {
    events.push_back(L"exclude " + game.name + L"=" + text);
  }
  void ShellOpen(const std::wstring& target) override { events.push_back(L"open " + target); }
  // Starts no process. The program and arguments of the last call are kept apart from events, so a
  // test has to look at toolArguments to see whether the tool would have run.
  void RunTool(const std::wstring& program, const std::vector<std::wstring>& arguments) override {
    toolProgram = program;
    toolArguments = arguments;
  }
  std::wstring HostProgramFolder() override { return programFolder; }
  // Storing the request shows that the action got as far as the dialog. With modifyResult left
  // unset the answer is the empty optional, which stands for Cancel.
  std::optional<TModifyGameResult> ModifyGameDialog(const TModifyGameRequest& request) override {
    modifyRequest = request;
    return modifyResult;
  }
  // Parses the request the action built and keeps the game names, so the tests check the ini
  // content without the real dialog or move queue.
  void MoveGamesDialog(TMemIniFile& request) override {
    for (const auto& entry : ReadMoveRequest(request)) moved.push_back(entry.Name);
  }
  bool MoveQueued(const std::wstring& name) override { return queued.count(name) > 0; }
  // Reports each game as deleted right away, as if all deletions had succeeded, so the action's
  // follow-up per game runs within the same call.
  void SlaveDeleteDialog(TKAVOSerInfo&, const std::vector<TResourceRow>& games,
                         const std::function<void(const std::wstring&)>& deleted) override {
    for (const auto& g : games) deleted(g.name);
  }
  bool ServerOnline(const std::wstring& ip) override { return online.count(ip) > 0; }
  std::wstring SubmitGameUrl() override { return submitUrl; }
  // True as soon as one of the server's addresses is in the online set. This version does not
  // switch the server to another address.
  bool SlaveOnline(TKAVOSerInfo& s) override {
    return std::any_of(s.IPs.Items().begin(), s.IPs.Items().end(), [&](const std::wstring& ip) { return ServerOnline(ip); });
  }

  HWND mainForm = nullptr;
  // Several tests leave this on Download and still run editor actions, which then work on the
  // GameEditor selection.
  TWorkspaceSheet sheet = TWorkspaceSheet::Download;
  std::vector<TDownloadTaskRow> downloads;
  std::map<TWorkspaceSheet, std::vector<TResourceRow>> selected;
  std::vector<std::wstring> events;
  bool timersDisabled = false;
  bool serviceStarted = true;
  std::vector<TCloudRowFacts> cloudRows;
  TKAVOSerInfo* slave = nullptr;
  std::vector<TKAVOSerInfo*> slaves;
  std::wstring programFolder = L"C:\\KavoNet\\Console\\";
  // Empty at the start, so a slave server is offline until the test inserts one of its addresses.
  std::set<std::wstring> online;
  std::optional<TModifyGameRequest> modifyRequest;
  std::optional<TModifyGameResult> modifyResult;
  std::vector<std::wstring> moved;
  std::set<std::wstring> queued;
  std::wstring submitUrl;
  std::wstring toolProgram;
  std::vector<std::wstring> toolArguments;
};

// The wrappers reconnect after a change of answers: a connection keeps the methods it prepared.
void Reconnect() {
  KavoNetDataSnapConn()->Connection().Close();
  GrobalServiceMethodsModule()->Connection().Close();
  VDSvrDataSnapConn()->Connection().Close();
}

void ResetStandin() {
  StandinControl::Reset();
  Reconnect();
}

// Replaces the answer of one remote method. It has to run before the action that calls the method,
// and ResetStandin takes the definition away again.
void Define(const std::string& service, const std::string& method, const json& params, const json& result,
            const json& reply) {
  StandinControl::Define(service, method, params, result, reply);
  Reconnect();
}

// A parameter or column list: [[name, kind], ...].
json Params(std::initializer_list<std::pair<const char*, const char*>> items) {
  // Appending the pairs to an explicit array keeps the list an array. Written as one nested brace
  // list, pairs that begin with a string would be turned by nlohmann::json into an object, which
  // loses the column order.
  json list = json::array();
  for (const auto& [name, kind] : items) list.push_back(json::array({name, kind}));
  return list;
}

// A row that is not downloaded and has no local folder. The id matters where ids are sent, as in
// the geek calls, and the origin where the enabling rule looks at it.
TResourceRow Game(const wchar_t* name, std::uint32_t id = 0, int origin = 0) {
  TResourceRow r;
  r.name = name;
  r.id = id;
  r.origin = origin;
  r.category = L"网络游戏";
  return r;
}

// A downloaded row with a folder below D:\KNGame, for example D:\KNGame\A for "A". The folder is
// just text here; nothing creates it.
TResourceRow Local(const wchar_t* name) {
  TResourceRow r = Game(name);
  r.localPath = std::wstring(L"D:\\KNGame\\") + name;
  r.downloaded = true;
  r.image = 1;
  return r;
}

class ActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStandin();
    actions_ = InstallWorkspaceActions(list_, host_);
  }

  // The result tells whether the action ran, not whether its work succeeded: it is true after a
  // cancelled question or a failed call, and false for a disabled action. The name must be in the
  // list, since the found pointer is used unchecked.
  bool Execute(const wchar_t* name) { return list_.Find(name)->Execute(); }

  // The arguments of every executed call of a method ("TKnetDmMethods.StartTasksDownload").
  static std::vector<json> Calls(const std::string& method) {
    std::vector<json> calls;
    // The record holds other events besides executed calls, hence the filter. The arguments come
    // back as an object keyed by parameter name, and the calls stay in the order they were made.
    for (const auto& e : StandinControl::Record()) {
      if (e.value("event", "") == "execute" && e.value("method", "") == method) calls.push_back(e["args"]);
    }
    return calls;
  }
  // Lists executed methods of all services together, so comparing it with a one-entry list also
  // proves that no other remote call was made.
  static std::vector<std::string> Methods() {
    std::vector<std::string> methods;
    for (const auto& e : StandinControl::Record()) {
      if (e.value("event", "") == "execute") methods.push_back(e.value("method", ""));
    }
    return methods;
  }
  // The texts of the boxes shown, in order.
  std::vector<std::wstring> Boxes() const {
    // Shown() contains other forms too, so an index here can differ from one there. With two
    // messages followed by the add-task dialog, Boxes() has two entries and the dialog is
    // Shown()[2].
    std::vector<std::wstring> texts;
    for (const auto& s : seams_.Shown()) {
      if (s.kind == L"TMessageForm") texts.push_back(s.text);
    }
    return texts;
  }
  // Matches a part of the text, so the expected string may be just the telling piece. An index
  // past the last box gives false, which fails the expectation instead of reading beyond the
  // vector.
  bool Showed(size_t index, const std::wstring& text) const {
    const auto boxes = Boxes();
    return index < boxes.size() && boxes[index].find(text) != std::wstring::npos;
  }

  ui::TestSeams seams_;
  ui::ActionList list_;
  FakeHost host_;
  std::unique_ptr<TWorkspaceActions> actions_;
};

// Uses its own list instead of the fixture, because one action has to be in the list before the
// installation runs.
TEST(ActionsInstallTest, CreatesMissingActionsAndKeepsTheWindowsOnes) {
  ui::ActionList list;
  ui::Action& mine = list.Add({.name = L"actCloudResDownload"});
  FakeHost host;
  auto actions = InstallWorkspaceActions(list, host);
  EXPECT_EQ(list.Find(L"actCloudResDownload"), &mine);
  EXPECT_EQ(mine.Caption(), L"下载");
  for (const auto& info : WorkspaceActionTable()) {
    const ui::Action* a = list.Find(info.name);
    ASSERT_NE(a, nullptr) << info.name;
    EXPECT_EQ(a->Caption(), info.caption);
    EXPECT_TRUE(a->onExecute && a->onUpdate) << info.name;
    // An action that was there before keeps the window's own visibility, so the hidden flag is
    // compared for the newly created ones alone.
    if (a != &mine) {
      EXPECT_EQ(a->Visible(), !info.hidden) << info.name;
    }
  }
  EXPECT_FALSE(list.Find(L"actViewLog")->Visible());
  EXPECT_TRUE(list.Find(L"actGeekResDel")->Visible());
}

TEST_F(ActionsTest, EnablingFollowsTheSelectionOfTheActiveSheet) {
  // Two rows with states 1 and 0: this mix enables pause and disables start, and priority is off
  // because two rows are selected. Among the editor rows, E has origin 1 and F origin 0, which is
  // enough to disable actGameModity.
  host_.downloads = {{L"A", 1, L""}, {L"B", 0, L""}};
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"E", 1, 1), Game(L"F", 2, 0)};
  host_.selected[TWorkspaceSheet::GeekRes] = {};
  list_.Update();
  struct Case {
    const wchar_t* action;
    bool enabled;
  } editorSheet[] = {
      {L"actDownloadPause", true}, {L"actDownloadStart", false}, {L"actDownloadPriority", false},
      {L"actCloudResDownload", false}, {L"actGameUpdate", true}, {L"actGameModity", false},
      {L"actGameOpenDir", true}, {L"actGeekResDel", false}, {L"actCloudResRefresh", true},
  };
  for (const auto& c : editorSheet) EXPECT_EQ(list_.Find(c.action)->Enabled(), c.enabled) << c.action;
  // On the geek sheet the shared editor actions follow the geek rows.
  host_.sheet = TWorkspaceSheet::GeekRes;
  // Enabled() gives the result of the last Update, so the rules have to run again after the sheet
  // changes. The editor rows are still selected, but the geek sheet has none and its rows now
  // decide.
  list_.Update();
  EXPECT_FALSE(list_.Find(L"actGameOpenDir")->Enabled());
  EXPECT_FALSE(list_.Find(L"actGameUpdate")->Enabled());
}

TEST_F(ActionsTest, StartAndPauseSendTheNamesLastRowFirst) {
  host_.downloads = {{L"英雄联盟", 0, L""}, {L"CS2", 4, L""}};
  ASSERT_TRUE(Execute(L"actDownloadStart"));
  const auto start = Calls("TKnetDmMethods.StartAtaskUpdateNowEx");
  ASSERT_EQ(start.size(), 1u);
  // The rows stand as 英雄联盟, CS2 and go out as CS2, 英雄联盟, in a single call that carries both names.
  EXPECT_EQ(start[0], json({{"value", {"CS2", "英雄联盟"}}, {"IsManual", true}}));
  EXPECT_EQ(host_.events, (std::vector<std::wstring>{L"stop", L"start immediate"}));

  host_.downloads = {{L"英雄联盟", 1, L""}, {L"CS2", 1, L""}};
  ASSERT_TRUE(Execute(L"actDownloadPause"));
  EXPECT_EQ(Calls("TKnetDmMethods.StopTasksDownload"), std::vector<json>{json({{"value", {"CS2", "英雄联盟"}}})});
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ActionsTest, CancelTasksAsksFirst) {
  host_.downloads = {{L"A", 1, L""}, {L"B", 0, L""}};
  // The key is the caption of the message box. Other tests use a form's kind, such as TfrmAddTask,
  // in the same place.
  seams_.Answer(L"提示", IDCANCEL);
  ASSERT_TRUE(Execute(L"actDownloadDelete"));
  EXPECT_TRUE(Showed(0, L"确定删除任务吗？"));
  EXPECT_TRUE(Methods().empty());
  // The question comes before the timers are stopped, so a refusal leaves no trace on the page.
  EXPECT_TRUE(host_.events.empty());

  seams_.Answer(L"提示", IDOK);
  ASSERT_TRUE(Execute(L"actDownloadDelete"));
  // Unlike start and pause, cancelling sends a separate call per task, again from the last row to
  // the first: B, then A.
  EXPECT_EQ(Calls("TKnetDmMethods.CancelTaskUpdate"),
            (std::vector<json>{json({{"aName", "B"}}), json({{"aName", "A"}})}));
  EXPECT_EQ(host_.events, (std::vector<std::wstring>{L"stop", L"start immediate"}));
}

// Priority is enabled for a single row, yet the command still takes an array, here with one name.
TEST_F(ActionsTest, PrioritySendsTheOneSelectedName) {
  host_.downloads = {{L"A", 1, L""}};
  ASSERT_TRUE(Execute(L"actDownloadPriority"));
  EXPECT_EQ(Calls("TKnetDmMethods.CustomCommand"),
            std::vector<json>{json({{"cmd", "prodowntask"}, {"value", {"A"}}})});
}

// The preview answers for a request: the array of all names gets `multi`, any other request the
// demo cafe's answer per name.
void DefinePreview(const json& names, const json& multi) {
  // The action sends its names behind a leading true, so ["A","B"] is matched as [true,"A","B"].
  // The names are copied first because the insert changes the array, and their order has to equal
  // the selection's order or the other branch answers.
  json request = names;
  request.insert(request.begin(), true);
  Define("download", "TKnetDmMethods.BuildTasksDownloadPreviewOptions", Params({{"value", "json"}}), "json",
                         {{"result", {{"$if_arg", "value"}, {"equals", request}, {"then", multi},
                                      {"else", {{"$peer", "addgame:preview"}}}}}});
}

TEST_F(ActionsTest, QueuedRowsAreDroppedAndTheLastOneDownloadsAlone) {
  // The demo cafe queues the first two already; CS2 lies on disk F.
  host_.sheet = TWorkspaceSheet::CloudRes;
  host_.selected[TWorkspaceSheet::CloudRes] = {Game(L"绝地求生"), Game(L"永劫无间"), Game(L"CS2")};
  seams_.Answer(L"TfrmAddTask", ui::mrOk);
  ASSERT_TRUE(Execute(L"actCloudResDownload"));
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_TRUE(Showed(0, L"资源[绝地求生]正在下载列表中。"));
  EXPECT_TRUE(Showed(1, L"资源[永劫无间]正在下载列表中。"));
  // The two message boxes and the add-task dialog make three forms; the dialog comes last, once
  // the queued rows have been dropped.
  ASSERT_EQ(seams_.Shown().size(), 3u);
  EXPECT_EQ(seams_.Shown()[2].caption, L"下载资源");
  const auto started = Calls("TKnetDmMethods.StartTasksDownload");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]["value"][0]["Name"], "CS2");
  // The proposed folder lies on the disk where the resource already is, F, and goes into the
  // download call unchanged.
  EXPECT_EQ(started[0]["value"][0]["localpaths"].get<std::string>().substr(0, 3), "F:\\");
  // The page's timers stayed off the wrapper for the action; the refresh came once they were back.
  EXPECT_EQ(host_.events, (std::vector<std::wstring>{L"disabled", L"stop", L"deselect 绝地求生", L"deselect 永劫无间", L"enabled",
                                                      L"start", L"cloud data ", L"start immediate"}));
  EXPECT_FALSE(host_.timersDisabled);
}

TEST_F(ActionsTest, SevenMissingRowsShowFiveMessagesAndOneGroupedText) {
  host_.sheet = TWorkspaceSheet::CloudRes;
  json names = json::array(), multi = json::array();
  // Result code 2 means the resource was not found. The preview lists the seven games in selection
  // order, which decides which names get a box of their own.
  for (int i = 1; i <= 7; ++i) {
    const std::string name = "G" + std::to_string(i);
    host_.selected[TWorkspaceSheet::CloudRes].push_back(Game(base::Utf8ToWide(name).c_str()));
    names.push_back(name);
    multi.push_back({{"hr", 2}, {"name", name}});
  }
  DefinePreview(names, multi);
  ASSERT_TRUE(Execute(L"actCloudResDownload"));
  // G1 to G5 get one box each, and the sixth box names G6 and stands for G6 and G7 together, so
  // seven failures give six boxes and not seven.
  ASSERT_EQ(Boxes().size(), 6u);
  EXPECT_TRUE(Showed(4, L"资源[G5]未找到，请检查数据库。"));
  EXPECT_TRUE(Showed(5, L"资源[G6]等未找到，请检查数据库。这些资源都无法下载。"));
  // No row is left to download, so neither the dialog nor a start call follows the preview.
  EXPECT_EQ(Methods(), std::vector<std::string>{"TKnetDmMethods.BuildTasksDownloadPreviewOptions"});
}

TEST_F(ActionsTest, ServiceOffDuringThePreviewStopsTheAction) {
  host_.sheet = TWorkspaceSheet::CloudRes;
  host_.selected[TWorkspaceSheet::CloudRes] = {Game(L"A"), Game(L"B"), Game(L"C")};
  // The 5 for A ends the whole action with the service message. The 183 for B would otherwise give
  // the "already in the list" box, and C has no entry at all; neither leads to a second box.
  DefinePreview({"A", "B", "C"}, json::array({{{"hr", 5}, {"name", "A"}}, {{"hr", 183}, {"name", "B"}}}));
  ASSERT_TRUE(Execute(L"actCloudResDownload"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Showed(0, L"资源更新功能未启动！"));
  EXPECT_EQ(Methods().size(), 1u);
}

TEST_F(ActionsTest, TheEditorSheetUpdatesAndTitlesItsDialog) {
  host_.sheet = TWorkspaceSheet::GameEditor;
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"CS2", 7)};
  seams_.Answer(L"TfrmAddTask", ui::mrCancel);
  ASSERT_TRUE(Execute(L"actGameUpdate"));
  ASSERT_EQ(seams_.Shown().size(), 1u);
  // The same dialog is titled 更新资源 from the editor sheet and 下载资源 from the cloud sheet.
  EXPECT_EQ(seams_.Shown()[0].caption, L"更新资源");
  EXPECT_TRUE(Calls("TKnetDmMethods.StartTasksDownload").empty());
  // Cancelling still restarts the timers, but without the immediate refresh that follows a started
  // download.
  EXPECT_EQ(host_.events.back(), L"start");

  host_.serviceStarted = false;
  ASSERT_TRUE(Execute(L"actGameUpdate"));
  // Index 0 is right although a dialog was shown before, because Boxes() leaves out forms that are
  // not message boxes.
  EXPECT_TRUE(Showed(0, L"资源更新服务未启动！\r\n请检查游戏盘是否设置或者是否手动停止了更新服务。"));
}

TEST_F(ActionsTest, RepairSendsTheChosenModeWithAllNames) {
  host_.sheet = TWorkspaceSheet::CloudRes;
  struct Case {
    bool quick;
    int mode;
  } cases[] = {{true, 1}, {false, 0}};
  for (const auto& c : cases) {
    // Clears the calls of the previous pass, so each mode is compared with exactly one call.
    ResetStandin();
    host_.selected[TWorkspaceSheet::CloudRes] = {Local(L"A"), Local(L"B")};
    // Runs when the dialog opens inside Execute, so the mode is captured by value. Both radio
    // buttons are set explicitly, and the default button's click closes the dialog as the user
    // would.
    seams_.Answer(L"TFrmResRepair", [quick = c.quick](ui::Form& f) {
      auto& form = static_cast<TFrmResRepair&>(f);
      form.rbQuick.SetChecked(quick);
      form.rbFull.SetChecked(!quick);
      form.DefaultButton()->Click();
    });
    ASSERT_TRUE(Execute(L"actCloudResRepair"));
    EXPECT_EQ(Calls("TKnetDmMethods.BuildTasksDownloadPreviewOptions"),
              std::vector<json>{json({{"value", {true, "A"}}})});
    // The array starts with the mode, followed by all names: [1,"A","B"] for quick and [0,"A","B"]
    // for full. The preview before it asked about the first name alone.
    EXPECT_EQ(Calls("TKnetDmMethods.DoRepairGames"), std::vector<json>{json({{"Avalue", {c.mode, "A", "B"}}})});
  }
  // The boxes of both passes add up, so index 1 is the message of the second, full repair.
  EXPECT_TRUE(Showed(1, L"已发送命令至服务器。"));
}

TEST_F(ActionsTest, RepairSaysSentOnlyWhenTheCallWentOut) {
  host_.sheet = TWorkspaceSheet::GameEditor;
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 1)};
  // The repair call itself is made to fail while the preview still answers. The single box then
  // proves that the failure text replaces the "sent" message instead of adding to it.
  StandinControl::Script("TKnetDmMethods.DoRepairGames", {{"drop", true}}, 1);
  seams_.Answer(L"TFrmResRepair", ui::mrOk);
  ASSERT_TRUE(Execute(L"actGameRepair"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Showed(0, L"命令发送失败！"));
}

TEST_F(ActionsTest, RepairStopsForAQueuedResourceAndOnCancel) {
  host_.sheet = TWorkspaceSheet::CloudRes;
  host_.selected[TWorkspaceSheet::CloudRes] = {Local(L"A")};
  // With 183 the action ends at the message before it opens the repair dialog.
  DefinePreview({"A"}, json::array({{{"hr", 183}, {"name", "A"}}}));
  ASSERT_TRUE(Execute(L"actCloudResRepair"));
  EXPECT_TRUE(Showed(0, L"该资源正在下载列表中。"));
  // Removes the 183 answer; with it still in place the second run would stop at the message and
  // the Cancel below would not be tested.
  ResetStandin();
  seams_.Answer(L"TFrmResRepair", ui::mrCancel);
  ASSERT_TRUE(Execute(L"actCloudResRepair"));
  EXPECT_TRUE(Calls("TKnetDmMethods.DoRepairGames").empty());
}

TEST_F(ActionsTest, AddGameOpensTheAddGameDialog) {
  seams_.Answer(L"TFrmAddGame", ui::mrCancel);
  ASSERT_TRUE(Execute(L"actGameAdd"));
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_EQ(seams_.Shown()[0].kind, L"TFrmAddGame");
  EXPECT_TRUE(Calls("TKnetDmMethods.DoSrvSearchGamesEnd").empty());
}

TEST_F(ActionsTest, GeekDeployAndRemoveChangeTheGroupRunModes) {
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 11), Game(L"B", 12)};
  actions_->GeekDeploy(7);
  // Names and ids go out comma-joined in row order. Group 7 becomes the pair "7:1" with option 0;
  // the removal further down sends "1:0" with option 1.
  EXPECT_EQ(Calls("TKnetDmMethods.DoGeekGameOp"), std::vector<json>{json({{"AGames", "A,B"}, {"Option", 0}})});
  EXPECT_EQ(Calls("TSMMethodsModule.ModifyGameGroupRunMode"),
            std::vector<json>{json({{"AGameIDs", "11,12"}, {"AModifyStr", "7:1"}, {"AOption", 0}})});
  EXPECT_TRUE(Showed(0, L"继续下述操作，可将游戏部署到极客游戏盘中："));
  EXPECT_EQ(seams_.Shown()[0].caption, L"提示");

  ResetStandin();
  host_.sheet = TWorkspaceSheet::GeekRes;
  host_.selected[TWorkspaceSheet::GeekRes] = {Game(L"A", 11)};
  seams_.Answer(L"提示", IDOK);
  ASSERT_TRUE(Execute(L"actGeekResDel"));
  EXPECT_EQ(Calls("TKnetDmMethods.DoGeekGameOp"), std::vector<json>{json({{"AGames", "A"}, {"Option", 1}})});
  EXPECT_EQ(Calls("TSMMethodsModule.ModifyGameGroupRunMode"),
            std::vector<json>{json({{"AGameIDs", "11"}, {"AModifyStr", "1:0"}, {"AOption", 1}})});
  EXPECT_TRUE(Showed(2, L"从极客盘中删除资源的命令已发送。"));
  EXPECT_EQ(host_.events.back(), L"start immediate");
}

TEST_F(ActionsTest, GeekFailuresAreShown) {
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 11)};
  // A nonzero result of the group change is treated as an error, and its number, 5, appears in the
  // message.
  Define("main", "TSMMethodsModule.ModifyGameGroupRunMode",
                         Params({{"AGameIDs", "text"}, {"AModifyStr", "text"}, {"AOption", "int32"}}), "int32",
                         {{"result", 5}});
  actions_->GeekDeploy(0);
  EXPECT_TRUE(Showed(0, L"分组运行数据修改出错：(5)"));
  ResetStandin();
  Define("download", "TKnetDmMethods.DoGeekGameOp", Params({{"AGames", "text"}, {"Option", "int32"}}),
                         "boolean", {{"result", false}});
  actions_->GeekDeploy(0);
  EXPECT_TRUE(Showed(1, L"命令发送失败！"));
  // The geek command goes out first, and its false result ends the deploy, so the group run modes
  // stay unchanged.
  EXPECT_TRUE(Calls("TSMMethodsModule.ModifyGameGroupRunMode").empty());
}

TEST_F(ActionsTest, GeekSubmenuListsTheGroupsAfterTheFirst) {
  Define("main", "TSMMethodsModule.GetWorkgroupList", json::array(), "dataset",
                         {{"result", {{"columns", Params({{"ID", "int32"}, {"Workgroup", "text"}})},
                                      {"rows", {{1, "默认分组"}, {2, "VIP区"}, {3, "竞技区"}}}}}});
  // Group 1 is dropped as the first row. The pairs hold the name before the id, the reverse of the
  // column order, and keep the row order.
  EXPECT_EQ(GeekGroupMenuItems(host_),
            (std::vector<std::pair<std::wstring, int>>{{L"VIP区", 2}, {L"竞技区", 3}}));
}

TEST_F(ActionsTest, ResyncSaysSentOnlyWhenTheCallWentOut) {
  ASSERT_TRUE(Execute(L"actRefreshIDCResList"));
  EXPECT_EQ(Calls("TKnetDmMethods.QueryResList"), std::vector<json>{json({{"QueryAll", true}, {"AllowBreak", false}})});
  EXPECT_TRUE(Showed(0, L"同步云端资源命令已发送。"));
  StandinControl::Service("download", false);
  ASSERT_TRUE(Execute(L"actRefreshIDCResList"));
  EXPECT_TRUE(Showed(1, L"命令发送失败！"));
  // Switches the service back on, so the tests that follow find it running.
  StandinControl::Service("download", true);
}

TEST_F(ActionsTest, SyncSkipsDownloadingGamesAndRecordsTheServers) {
  // The sync record lives on the host program's drive while the suite marks it.
  WriteBytes(L"C:\\SERVERCONFIGS$\\.syncflag", "");
  // A record left by an earlier run would add its own sections and break the section comparison
  // below.
  DeleteFileW(L"C:\\SERVERCONFIGS$\\GameCfg.ini");
  // Only A is reported as downloading. The first run therefore drops A with a message and then
  // stops, because no slave server is set yet.
  Define("download", "TKnetDmMethods.QueryResIsDownLoading", Params({{"ResName", "text"}}), "boolean",
                         {{"result", {{"$if_arg", "ResName"}, {"equals", "A"}, {"then", true}, {"else", false}}}});
  host_.sheet = TWorkspaceSheet::GameEditor;
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 1), Game(L"B", 2), Game(L"x]y", 3)};
  ASSERT_TRUE(Execute(L"actGameSync"));
  EXPECT_TRUE(Showed(0, L"资源[A]正在更新中，\r\n请等待更新完成后再试。"));
  EXPECT_TRUE(Showed(1, L"没有添加从服务器!"));

  TKAVOSerInfo slave;
  slave.Name = L"SLAVE1";
  slave.IPs.Add(L"127.0.0.3");
  auto disk = std::make_unique<TLocalDiskInfo>();
  disk->Name = L"E:";
  // Type 2 is the disk type the sync dialog offers: drive "E:" appears there as "E:\|2".
  disk->SType = 2;
  slave.LocalDisks.Add(L"E:", std::move(disk));
  host_.slave = &slave;
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"B", 2), Game(L"x]y", 3)};
  std::vector<TSyncServerChoice> offered;
  host_.dialogs.syncOptions = [&](HWND, const std::vector<TSyncServerChoice>& choices) {
    offered = choices;
    // Each returned list is sent as text with a line break after every entry, so the one entry
    // "SLAVE1=E:\" arrives as "SLAVE1=E:\" plus CR LF.
    return TSyncOptionsResult{true, false, {L"SLAVE1=E:\\"}, {L"SLAVE1=127.0.0.3"}};
  };
  ResetStandin();
  ASSERT_TRUE(Execute(L"actGameSync"));
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].disks, std::vector<std::wstring>{L"E:\\|2"});
  EXPECT_EQ(Calls("TKnetDmMethods.ManualSendSyncCommandEx"),
            std::vector<json>{json({{"value",
                                     {{"forcesync", true}, {"clearold", false}, {"srvdisklist", "SLAVE1=E:\\\r\n"},
                                      {"srvlist", "SLAVE1=127.0.0.3\r\n"}, {"tasks", {"B", "x]y"}}}}})});
  TMemIniFile ini(L"C:\\SERVERCONFIGS$\\GameCfg.ini");
  EXPECT_EQ(ini.ReadString(L"B", L"SyncSvr", L""), L"SLAVE1");
  // A name that would end its section early is left out rather than written broken.
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Items(), std::vector<std::wstring>{L"B"});

  // A slave's delete takes the server off the game's record.
  host_.sheet = TWorkspaceSheet::SlaveServerRes;
  host_.online.insert(L"127.0.0.3");
  host_.selected[TWorkspaceSheet::SlaveServerRes] = {Game(L"B")};
  ASSERT_TRUE(Execute(L"actSlaveDelete"));
  // The default "-" tells an empty value from a missing key: reading an empty string shows that
  // the key is still there and SLAVE1 was taken out of it.
  EXPECT_EQ(TMemIniFile(L"C:\\SERVERCONFIGS$\\GameCfg.ini").ReadString(L"B", L"SyncSvr", L"-"), L"");
  EXPECT_EQ(host_.events.back(), L"slave list");
  // Without the flag file the drive no longer counts as marked, so later tests leave the sync
  // record alone.
  DeleteFileW(L"C:\\SERVERCONFIGS$\\.syncflag");
}

TEST_F(ActionsTest, ModifySavesTheIconInsideItsFolderAndSendsTheIni) {
  const std::wstring icons = base::IncludeTrailingBackslash(GetTempFolder()) + L"ResIcon\\";
  // Emptying the folder first makes the file's existence below a proof that this run saved it.
  DeleteFolderTree(icons);
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"..\\..\\evil", 1, 1)};
  host_.modifyResult = TModifyGameResult{L"evil", L"单机游戏", L"evil.exe", L"D:\\Games\\evil", L""};
  ASSERT_TRUE(Execute(L"actGameModity"));
  ASSERT_TRUE(host_.modifyRequest);
  const std::wstring iconFile = host_.modifyRequest->iconFile;
  // The name contains "..\" parts, yet the file's folder is exactly ResIcon; path parts in a game
  // name must not choose where the icon is written.
  EXPECT_EQ(base::ExtractFilePath(iconFile), icons);
  EXPECT_TRUE(base::FileExists(iconFile));
  const auto sent = Calls("TKnetDmMethods.ModifyGameData");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_GT(sent[0]["IniStream"]["$bytes_len"].get<int>(), 0);
  EXPECT_TRUE(Boxes().empty());

  // Several games change only their category; a value with a line break is refused.
  ResetStandin();
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 1, 1), Game(L"B", 2, 1)};
  host_.modifyResult = TModifyGameResult{L"", L"单机游戏", L"", L"", L""};
  ASSERT_TRUE(Execute(L"actGameModity"));
  EXPECT_EQ(host_.modifyRequest->iconFile, L"");
  EXPECT_EQ(Calls("TKnetDmMethods.ModifyGameCategory").size(), 1u);
  // A line break in the category would end its ini line, and "[x]" would then start a section of
  // its own in the data sent to the server.
  host_.modifyResult = TModifyGameResult{L"", L"单机\r\n[x]", L"", L"", L""};
  ASSERT_TRUE(Execute(L"actGameModity"));
  // The count is still 1 from the run before, because the record was not reset; the refused value
  // added no call.
  EXPECT_EQ(Calls("TKnetDmMethods.ModifyGameCategory").size(), 1u);
  EXPECT_TRUE(Showed(0, L"修改游戏信息失败！"));
}

TEST_F(ActionsTest, ResourceSettingsApplyTheRunModeAndTheExcludeText) {
  TResourceRow geek = Game(L"A", 1);
  geek.geek = true;
  geek.excludeText = L"*.log";
  TResourceRow plain = Game(L"B", 2);
  plain.excludeText = L"*.tmp";
  struct Case {
    std::vector<TResourceRow> rows;
    TResEditResult result;
    json geekCall;
    std::vector<std::wstring> events;
  } cases[] = {
      // A geek game among them: the run-mode change goes to every selected game at once.
      {{geek, plain}, {true, L"*.dmp", false}, {{"AGames", "A,B"}, {"Option", 0}},
       {L"exclude A=*.dmp", L"exclude B=*.dmp", L"cloud data ", L"start immediate"}},
      // Only plain games: afterwards, with option 1; the box left on its hint writes nothing.
      {{plain}, {true, L"", true}, {{"AGames", "B"}, {"Option", 1}}, {L"cloud data B", L"start immediate"}},
      {{plain}, {false, L"", false}, nullptr, {L"exclude B=", L"cloud data B", L"start immediate"}},
  };
  for (const auto& c : cases) {
    ResetStandin();
    Define("main", "TSMMethodsModule.GetWorkgroupList", json::array(), "dataset",
           {{"result", {{"columns", Params({{"ID", "int32"}, {"Workgroup", "text"}})}, {"rows", {{1, "默认分组"}}}}}});
    // Events pile up over the cases, and each case compares the whole list.
    host_.events.clear();
    host_.selected[TWorkspaceSheet::GameEditor] = c.rows;
    // A fresh empty optional per case, so a value left from the previous pass cannot pass for an
    // opened dialog.
    std::optional<TResEditRequest> shown;
    host_.dialogs.resEdit = [&](HWND, const TResEditRequest& r) {
      shown = r;
      return c.result;
    };
    ASSERT_TRUE(Execute(L"actGameResConfig"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->clientGroups, std::vector<std::wstring>{L"默认分组=1"});
    // The two-row case has *.log and *.tmp, so the texts differ and the box starts empty; a single
    // row cannot differ and shows its own *.tmp.
    EXPECT_EQ(shown->excludeDiffers, c.rows.size() > 1);
    EXPECT_EQ(shown->excludeText, c.rows.size() > 1 ? L"" : L"*.tmp");
    const auto calls = Calls("TKnetDmMethods.DoGeekGameOp");
    // A null geekCall stands for no call at all. In that last case the text is empty but not
    // marked unchanged, so an empty exclude text is written to B, which clears the old one.
    EXPECT_EQ(calls, c.geekCall.is_null() ? std::vector<json>{} : std::vector<json>{c.geekCall});
    EXPECT_EQ(host_.events, c.events);
  }
}

TEST_F(ActionsTest, ModifyOpensTheAddGameDialogInEditMode) {
  seams_.Answer(L"资源修改", ui::mrCancel);
  TModifyGameRequest request{{Game(L"A", 1, 1)}, {L"网络游戏"}, L""};
  // The qualified name bypasses the override in FakeHost and runs the real default dialog. Cancel
  // gives an empty optional, hence the false.
  EXPECT_FALSE(host_.TWorkspaceHost::ModifyGameDialog(request));
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_EQ(seams_.Shown()[0].kind, L"TFrmAddGame");
}

TEST_F(ActionsTest, OpenFolderOpensOnlyFoldersThatExist) {
  const std::wstring folder = TempDir(L"gpactions_open");
  host_.downloads = {{L"A", 1, folder}};
  ASSERT_TRUE(Execute(L"actDownloadOpenDir"));
  host_.downloads = {{L"B", 1, folder + L"missing"}};
  ASSERT_TRUE(Execute(L"actDownloadOpenDir"));
  host_.sheet = TWorkspaceSheet::GeekRes;
  TResourceRow here = Game(L"C"), gone = Game(L"D");
  here.localPath = folder;
  gone.localPath = folder + L"gone";
  // The missing folder comes first, so the test also shows that it does not keep the next row from
  // being opened.
  host_.selected[TWorkspaceSheet::GeekRes] = {gone, here};
  ASSERT_TRUE(Execute(L"actGameOpenDir"));
  EXPECT_EQ(host_.events, (std::vector<std::wstring>{L"open " + folder, L"open " + folder}));
}

TEST_F(ActionsTest, MoveNeedsASpareDiskAndLeavesQueuedGamesOut) {
  host_.selected[TWorkspaceSheet::GameEditor] = {Game(L"A", 1), Game(L"B", 2)};
  // A single game disk leaves no other disk to move to, so the action ends before any game is
  // handed over.
  Define("download", "TKnetDmMethods.GetGameDiskList", json::array(), "text", {{"result", "D"}});
  ASSERT_TRUE(Execute(L"actRemoveRes"));
  EXPECT_TRUE(Showed(0, L"没有多余的游戏盘可供移动操作。"));

  ResetStandin();
  host_.queued = {L"A"};
  ASSERT_TRUE(Execute(L"actRemoveRes"));
  EXPECT_TRUE(Showed(1, L"已选资源中的以下资源：\r\n\r\nA\r\n\r\n在移动任务列表中。"));
  // B is still moved although the message about A was shown; the message does not end the action
  // unless all selected games are queued.
  EXPECT_EQ(host_.moved, std::vector<std::wstring>{L"B"});

  host_.queued = {L"A", L"B"};
  host_.moved.clear();
  ASSERT_TRUE(Execute(L"actRemoveRes"));
  EXPECT_TRUE(Showed(2, L"已选的资源都在移动任务列表中。"));
  EXPECT_TRUE(host_.moved.empty());
}

TEST_F(ActionsTest, SlaveImportPassesTheNameAsOneArgument) {
  const std::wstring root = TempDir(L"gpactions_import");
  host_.programFolder = root + L"Console\\";
  // The tool is looked for in Manager\KavoNet beside the console's folder. A stub is enough, as
  // the file has to exist but RunTool does not start it.
  WriteBytes(root + L"Manager\\KavoNet\\TitleLoader.exe", "MZ");
  TKAVOSerInfo slave;
  // Spaces, inner quotes and a trailing backslash are the cases in which Windows argument quoting
  // goes wrong most easily.
  slave.Name = L"从服务器 \"2\" \\";
  slave.IPs.Add(L"127.0.0.2");
  host_.slave = &slave;
  host_.sheet = TWorkspaceSheet::SlaveServerRes;

  EXPECT_FALSE(Execute(L"actSlaveImport"));  // offline: the action is disabled
  host_.online.insert(L"127.0.0.2");
  // D: has type 3 and does not count as a game disk, while E: with type 2 does. The later answer
  // has D: alone and therefore stops the import.
  Define("vds", "TVDSSrvMethods.GetServerInfo", json::array(), "json",
                         {{"result", {{"localdisk", {{{"name", "D:"}, {"srvtype", 3}}, {{"name", "E:"}, {"srvtype", 2}}}}}}});
  ASSERT_TRUE(Execute(L"actSlaveImport"));
  EXPECT_EQ(host_.toolArguments, std::vector<std::wstring>{slave.Name});
  int argc = 0;
  // Parsing the quoted line as Windows does must give back the program and one argument equal to
  // the name. CommandLineToArgvW returns a single block, which LocalFree releases.
  LPWSTR* argv = CommandLineToArgvW(QuoteCommandLine(host_.toolProgram, host_.toolArguments).c_str(), &argc);
  ASSERT_EQ(argc, 2);
  EXPECT_EQ(std::wstring(argv[1]), slave.Name);
  LocalFree(argv);

  // Without a game disk the tool does not start.
  host_.toolArguments.clear();
  Define("vds", "TVDSSrvMethods.GetServerInfo", json::array(), "json",
                         {{"result", {{"localdisk", {{{"name", "D:"}, {"srvtype", 3}}}}}}});
  ASSERT_TRUE(Execute(L"actSlaveImport"));
  EXPECT_TRUE(host_.toolArguments.empty());
  EXPECT_TRUE(Showed(0, L"游戏盘未设置！"));

  slave.SetIsMaster(true);
  // The disk answer still lacks a game disk, but the main-server message appears, so that check
  // comes before the disk check.
  ASSERT_TRUE(Execute(L"actSlaveImport"));
  EXPECT_TRUE(Showed(1, L"主服务器导入游戏请在“资源管理”中进行操作。"));
}

TEST_F(ActionsTest, DeleteRunsWithTheTimersHeldAndRefreshesAfterwards) {
  host_.sheet = TWorkspaceSheet::CloudRes;
  host_.selected[TWorkspaceSheet::CloudRes] = {Game(L"A")};
  auto row = host_.selected[TWorkspaceSheet::CloudRes][0];
  bool heldDuringDialog = false;
  // The flag is read while the dialog is open, which the event list alone would not show.
  host_.dialogs.deleteGames = [&](HWND, const std::vector<TResourceRow>& games) {
    heldDuringDialog = host_.timersDisabled && games.size() == 1;
    return true;
  };
  list_.Update();
  ASSERT_FALSE(list_.Find(L"actCloudResDelete")->Enabled());  // not downloaded
  row.downloaded = true;
  // The map holds its own copy of the row, so the changed row has to be put back before the action
  // sees it as downloaded.
  host_.selected[TWorkspaceSheet::CloudRes] = {row};
  ASSERT_TRUE(Execute(L"actCloudResDelete"));
  EXPECT_TRUE(heldDuringDialog);
  EXPECT_EQ(host_.events, (std::vector<std::wstring>{L"disabled", L"stop", L"enabled", L"start", L"clear selection",
                                                      L"cloud data ", L"editor list", L"start immediate"}));
}

// Stands in for the console window. wp carries a local memory handle with the command text, and
// the receiver frees it after reading; lp carries the number. The list to fill comes from the
// window's user data, which must be set before such a message arrives.
LRESULT CALLBACK JumpReceiver(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TURN_TO_OTHER_FORM) {
    auto* seen = reinterpret_cast<std::vector<std::pair<std::wstring, int>>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    seen->emplace_back(jump_command::Read(reinterpret_cast<HLOCAL>(wp)), static_cast<int>(lp));
    LocalFree(reinterpret_cast<HLOCAL>(wp));
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST_F(ActionsTest, ViewLogSendsTheJumpCommandToTheConsole) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = JumpReceiver;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"GpActionsJumpReceiver";
  RegisterClassW(&wc);
  // HWND_MESSAGE makes a message-only window: it is not shown, but it receives messages sent to
  // its handle.
  HWND main = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  std::vector<std::pair<std::wstring, int>> seen;
  SetWindowLongPtrW(main, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  ASSERT_TRUE(Execute(L"actViewLog"));  // no console window: nothing happens
  host_.mainForm = main;
  ASSERT_TRUE(Execute(L"actViewLog"));
  // The list is checked right after Execute with no message loop in the test, so the command must
  // have been delivered by then. One entry also shows that the first run, without a window, sent
  // nothing.
  EXPECT_EQ(seen, (std::vector<std::pair<std::wstring, int>>{{L"OpenRunState_Res", 0}}));
  // The window is destroyed while the vector its user data points to still exists.
  DestroyWindow(main);
}

TEST_F(ActionsTest, SubmitGameOpensOnlyAWebAddress) {
  for (const wchar_t* url : {L"C:\\Windows\\notepad.exe", L"", L"https://submit.example.invalid/game"}) {
    host_.submitUrl = url;
    ASSERT_TRUE(Execute(L"actSubmitGame"));
  }
  // The events of all three runs are compared together: the program path and the empty address
  // opened nothing.
  EXPECT_EQ(host_.events, std::vector<std::wstring>{L"open https://submit.example.invalid/game"});
}

TEST_F(ActionsTest, ImportAndFolderCleaningNeedTheirServers) {
  ASSERT_TRUE(Execute(L"actGameImport"));
  // No address is online in the fake host and its main server is null, so both actions end with a
  // message.
  EXPECT_TRUE(Showed(0, L"游戏盘未设置！"));
  host_.sheet = TWorkspaceSheet::GameEditor;
  ASSERT_TRUE(Execute(L"actGameClearDir"));
  EXPECT_TRUE(Showed(1, L"连接服务器失败！"));
}

TEST_F(ActionsTest, AutoDownloadRulesGiveTheCountsAndACalculator) {
  // a and b belong to 网络游戏 and are counted; c, the largest, is left out, and its category gets no
  // line at all.
  host_.cloudRows = {{L"a", L"网络游戏", 1, 0, 50, false, 100}, {L"b", L"网络游戏", 1, 0, 60, false, 200},
                     {L"c", L"单机游戏", 5, 0, 90, false, 900}};
  TAutoDownRequest seen;
  host_.dialogs.autoDownRules = [&](HWND, const TAutoDownRequest& r) {
    seen = r;
    return true;
  };
  ASSERT_TRUE(Execute(L"actCloudResConfig"));
  EXPECT_EQ(seen.categoryLines, (std::vector<std::wstring>{L"所有类别=2", L"网络游戏=2"}));
  const auto size = seen.sizeCalculator({L"网络游戏=1"});
  // Asking for one game of the category gives 200, the size of b, rather than 100 for a or 300 for
  // both.
  EXPECT_EQ(size.totalSize, 200);
  // The dialog's true is answered with this one call; building the counts and calculating the size
  // need no remote call.
  EXPECT_EQ(Methods(), std::vector<std::string>{"TKnetDmMethods.AutoDownloadByConfigNow"});
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ManagerDataSnapDefaultServerIp = testing_suite::kStandinHost;
  KavoNetDataSnapDefaultServerIp = testing_suite::kStandinHost;
  VDSvrDataSnapDefaultServerIp = testing_suite::kStandinHost;
  // The shared units come first in the list and the ones this program adds follow. The last three
  // have no start step and are listed for their cleanup.
  std::vector<base::UnitEntry> units(SharedUnits().begin(), SharedUnits().end());
  units.push_back({L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize});
  units.push_back({L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize});
  units.push_back({L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize});
  units.push_back({L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize});
  units.push_back({L"KavoNet", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize});
  units.push_back({L"VDService", nullptr, VDServiceDataSnapConnUnit::Finalize});
  base::InitializeUnits(units);
  ui::Application::Instance().Initialize(L"GameResActionsTest");
  // The result is kept so that the application and then the units can be shut down, in the reverse
  // of their start order, before the process returns it.
  const int rc = RUN_ALL_TESTS();
  ui::Application::Instance().Finalize();
  base::FinalizeUnits();
  return rc;
}
