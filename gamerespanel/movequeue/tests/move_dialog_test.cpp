// The target dialog and the move queue window against the suite stand-in's download service.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "MoveStandin.h"
#include "TestSupport.h"
#include "base/DateTime.h"
#include "ui/TestSeams.h"
#include "uFrmRemoveRes.h"
#include "uFrmResRemoving.h"

using namespace movequeue_test;

namespace {

constexpr const wchar_t* kCaption = L"资源移动";
constexpr long long kMB = 1048576;
constexpr const wchar_t* kQuestion = L"是否继续移动资源";

void DefineDisks(const char* disks, long long keepFree) {
  StandinControl::Define("download", "TKnetDmMethods.GetGameDiskList", json::array(), "text", {{"result", disks}});
  StandinControl::Define("download", "TKnetDmMethods.GetKeepFreeSzie", json::array(), "int64", {{"result", keepFree}});
}

// Games on C: and Z: (the drives a Wine prefix has) and one section the dialog drops.
struct MoveRequest : TMemIniFile {
  MoveRequest() : TMemIniFile(L"") { Fill(*this); }
  static void Fill(TMemIniFile& ini) {
  AddMoveRequestEntry(ini, {L"英雄联盟", L"网络游戏", L"C:\\Games\\LOL", 30 * kMB});
  AddMoveRequestEntry(ini, {L"CS2", L"网络游戏", L"Z:\\Games\\CS2", 20 * kMB});
  AddMoveRequestEntry(ini, {L"根目录", L"网络游戏", L"C:\\", 1048576});
  }
};

class MoveDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinControl::Reset();
    seams_.StartClock(EncodeDateTime(2026, 12, 18, 3, 0, 0, 0));
  }
  void TearDown() override { TFrmResRemoving::FreeInst(); }
  ui::TestSeams seams_;
};

// What the target dialog showed for one disk choice, one second after it.
struct Choice {
  int rows = 0;
  std::wstring info;
  bool okBeforeChoice = true, okEnabled = false, warning = false;
  long long moveSize = -1;
};

Choice Choose(ui::TestSeams& seams, TMemIniFile& request, int disk, bool pressOk) {
  Choice c;
  seams.Answer(kCaption, [&](ui::Form& form) {
    auto& d = dynamic_cast<TRemoveResForm&>(form);
    c.rows = d.lvRes.ItemCount();
    c.info = d.lblInfo.Text();
    c.okBeforeChoice = d.btnOK->Enabled();
    d.cbDisk.SetItemIndex(disk);
    d.cbDisk.onChange();
    seams.Advance(1000);
    c.okEnabled = d.btnOK->Enabled();
    c.warning = d.lblWarning.Visible();
    c.moveSize = d.MoveSize;
    if (pressOk && c.okEnabled) d.btnOK->Click();
  });
  auto conn = DownloadConn();
  TRemoveResForm form(*conn, request);
  form.Execute();
  return c;
}

TEST_F(MoveDialogs, TargetDialogListsValidGamesAndWaitsForADiskThatFits) {
  struct Case {
    long long keepFree;
    int disk;  // 0 = C:\, 1 = Z:\ (the stand-in answers "C,Z")
    long long moveSize;
    bool ok;
  } cases[] = {
      {0, 0, 20 * kMB, true},           // only CS2 moves to C:
      {0, 1, 30 * kMB, true},           // only 英雄联盟 moves to Z:
      {1LL << 62, 0, 20 * kMB, false},  // the keep-free size takes all the space
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.keepFree);
    StandinControl::Reset();
    DefineDisks("C,Z", k.keepFree);
    MoveRequest request;
    const Choice c = Choose(seams_, request, k.disk, false);
    EXPECT_EQ(c.rows, 2);
    EXPECT_EQ(c.info, L"共选择了2个资源，总计：50.00 MB。");
    EXPECT_FALSE(c.okBeforeChoice);
    EXPECT_EQ(c.moveSize, k.moveSize);
    EXPECT_EQ(c.okEnabled, k.ok);
    EXPECT_EQ(c.warning, !k.ok);
    EXPECT_FALSE(request.SectionExists(L"根目录"));  // dropped sections are erased
  }
}

TEST_F(MoveDialogs, TargetDialogWritesTheTargetOnlyWhenTheQuestionIsConfirmed) {
  DefineDisks("C,Z", 0);
  MoveRequest request;
  seams_.Answer(L"提示", ui::mrCancel);  // the first OK is declined: the dialog stays open
  seams_.Answer(kCaption, [&](ui::Form& form) {
    auto& d = dynamic_cast<TRemoveResForm&>(form);
    d.cbDisk.SetItemIndex(1);
    d.cbDisk.onChange();
    seams_.Advance(1000);
    d.btnOK->Click();
    EXPECT_EQ(d.GetModalResult(), ui::mrNone);
    EXPECT_EQ(request.ReadString(L"CS2", L"moveto", L""), L"");
    d.btnOK->Click();
  });
  seams_.Answer(L"提示", ui::mrOk);
  auto conn = DownloadConn();
  TRemoveResForm form(*conn, request);
  EXPECT_EQ(form.Execute(), ui::mrOk);
  EXPECT_EQ(request.ReadString(L"CS2", L"moveto", L""), L"Z:\\");
  EXPECT_EQ(request.ReadString(L"英雄联盟", L"moveto", L""), L"Z:\\");
  ASSERT_EQ(seams_.Shown().size(), 3u);
  EXPECT_NE(seams_.Shown()[1].text.find(kQuestion), std::wstring::npos);
}

TEST_F(MoveDialogs, TargetDialogOfAnEmptyDiskListNeverEnablesOk) {
  DefineDisks("", 0);
  MoveRequest request;
  const Choice c = Choose(seams_, request, 0, true);
  EXPECT_FALSE(c.okEnabled);
  EXPECT_EQ(request.ReadString(L"CS2", L"moveto", L""), L"");
}

// The queue as the move action starts it; each tick is one second of the test clock, and the
// page's 3025 handler is stood in for by RemoveResNotify.
class MoveQueueWindow : public MoveDialogs {
 protected:
  void Tick() { seams_.Advance(1000); }
  std::vector<std::wstring> States() {
    std::vector<std::wstring> out;
    TFrmResRemoving* q = TFrmResRemoving::GetInst();
    for (int i = 0; q && i < q->lvRes.ItemCount(); ++i) out.push_back(q->lvRes.ItemText(i, 5));
    return out;
  }
  std::vector<std::string> Starts() {
    std::vector<std::string> out;
    for (const auto& a : CallsOf("TKnetDmMethods.RemoveResEx"))
      out.push_back(a.value("ResNameList", "") + "->" + a.value("NewPath", ""));
    return out;
  }
};

TEST_F(MoveQueueWindow, MovesOneGameAtATimeAndFinishesOnTheServicesNotification) {
  auto conn = DownloadConn();
  TMemIniFile request(L"");
  AddMoveRequestEntry(request, {L"快照游戏", L"网络游戏", L"D:\\Games\\Snap", 10 * kMB, L"E:\\"});
  AddMoveRequestEntry(request, {L"已在目标", L"网络游戏", L"E:\\Games\\There", 10 * kMB, L"E:\\"});
  AddMoveRequestEntry(request, {L"失败游戏", L"网络游戏", L"D:\\Games\\Fail", 10 * kMB, L"E:\\"});
  AddMoveRequestEntry(request, {L"无目标", L"网络游戏", L"D:\\Games\\None", 1048576});
  ASSERT_TRUE(TFrmResRemoving::AddRemoveRes(request, *conn));
  TFrmResRemoving* q = TFrmResRemoving::GetInst();
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(IsWindowVisible(q->Handle()));
  EXPECT_EQ(q->lblInfo.Text(), L"需要移动的资源有3个，总计：30.00 MB");
  EXPECT_TRUE(TFrmResRemoving::TaskExist(L"快照游戏"));
  EXPECT_FALSE(TFrmResRemoving::TaskExist(L"无目标"));

  // Two answers of 170: the game waits, still queued.
  Tick();
  Tick();
  EXPECT_EQ(States(), (std::vector<std::wstring>{L"排队中", L"排队中", L"排队中"}));
  EXPECT_EQ(q->lblProgress.Text(), L"检测到有资源正在创建快照，移动任务将在其完成后开始...");
  Tick();
  EXPECT_EQ(States()[0], L"移动中");
  EXPECT_FALSE(q->btnOK->Enabled());
  EXPECT_TRUE(q->btnCancel->Enabled());
  // Progress notifications change nothing; the finish moves the queue on.
  TFrmResRemoving::RemoveResNotify(false, L"快照游戏", 100, 40);
  Tick();
  EXPECT_EQ(States()[0], L"移动中");
  TFrmResRemoving::RemoveResNotify(true, L"", 0, 0);
  Tick();  // done; the next game is on the target already
  Tick();  // it is done without a call; the failing game's start fails
  EXPECT_EQ(States(), (std::vector<std::wstring>{L"已完成", L"已完成", L"移动中"}));
  for (int left = 3; left >= 1; --left) {
    Tick();
    EXPECT_EQ(q->lblProgress.Text(), L"移动资源[失败游戏]时出错，等待" + std::to_wstring(left) + L"秒后重试...");
  }
  Tick();  // the fourth second starts it again
  TFrmResRemoving::RemoveResNotify(true, L"", 0, 0);
  Tick();
  EXPECT_EQ(States(), (std::vector<std::wstring>{L"已完成", L"已完成", L"已完成"}));
  EXPECT_EQ(q->lblProgress.Text(), L"资源移动已完成！");
  EXPECT_TRUE(q->btnOK->Enabled());
  EXPECT_FALSE(q->btnCancel->Enabled());
  EXPECT_FALSE(TFrmResRemoving::TaskExist(L"快照游戏"));
  EXPECT_EQ(Starts(), (std::vector<std::string>{"快照游戏->E:\\", "快照游戏->E:\\", "快照游戏->E:\\",
                                                "失败游戏->E:\\", "失败游戏->E:\\"}));

  // Closing after the end asks nothing; the page finds no window afterwards.
  q->btnOK->Click();
  EXPECT_EQ(TFrmResRemoving::GetInst(), nullptr);
  EXPECT_TRUE(seams_.Shown().empty());
  TFrmResRemoving::RemoveResNotify(true, L"", 0, 0);  // nothing to tell
}

TEST_F(MoveQueueWindow, TheOperatorCancelsARetryingQueueAfterTheQuestion) {
  auto conn = DownloadConn();
  TMemIniFile request(L"");
  AddMoveRequestEntry(request, {L"失败游戏", L"网络游戏", L"D:\\Games\\Fail", 1048576, L"E:\\"});
  TFrmResRemoving::AddRemoveRes(request, *conn);
  Tick();
  Tick();
  TFrmResRemoving* q = TFrmResRemoving::GetInst();
  ASSERT_TRUE(q->btnCancel->Enabled());
  seams_.Answer(L"提示", ui::mrCancel);
  q->btnCancel->Click();
  EXPECT_EQ(TFrmResRemoving::GetInst(), q);  // kept, and the queue goes on
  Tick();
  seams_.Answer(L"提示", ui::mrOk);
  q->btnCancel->Click();
  EXPECT_EQ(TFrmResRemoving::GetInst(), nullptr);
  ASSERT_EQ(seams_.Shown().size(), 2u);
  EXPECT_NE(seams_.Shown()[0].text.find(L"正在移动资源，是否退出？"), std::wstring::npos);
  const size_t starts = Starts().size();
  for (int i = 0; i < 8; ++i) Tick();
  EXPECT_EQ(Starts().size(), starts);  // a closed queue asks nothing more
}

TEST_F(MoveQueueWindow, ARequestJoinsTheRunningQueue) {
  auto conn = DownloadConn();
  TMemIniFile first(L""), second(L"");
  AddMoveRequestEntry(first, {L"A", L"", L"D:\\Games\\A", 1048576, L"E:\\"});
  AddMoveRequestEntry(second, {L"B", L"", L"D:\\Games\\B", 1048576, L"E:\\"});
  TFrmResRemoving::AddRemoveRes(first, *conn);
  Tick();
  TFrmResRemoving::AddRemoveRes(second, *conn);
  EXPECT_EQ(TFrmResRemoving::GetInst()->lvRes.ItemCount(), 2);
  TFrmResRemoving::RemoveResNotify(true, L"", 0, 0);
  Tick();
  EXPECT_EQ(Starts(), (std::vector<std::string>{"A->E:\\", "B->E:\\"}));
}

// A worker of the page inside a call on the same wrapper: the tick does not wait for it (that
// would freeze the window thread) but starts the move on a later tick.
TEST_F(MoveQueueWindow, ATickLeavesTheWrapperToACallInFlight) {
  auto conn = DownloadConn();
  DefineDisks("D,E", 0);
  StandinControl::Script("TKnetDmMethods.GetGameDiskList", {{"delay_ms", 1500}}, 1);
  TMemIniFile request(L"");
  AddMoveRequestEntry(request, {L"A", L"", L"D:\\Games\\A", kMB, L"E:\\"});
  TFrmResRemoving::AddRemoveRes(request, *conn);
  std::thread worker([&] { conn->GetGameDiskList(); });
  ASSERT_TRUE(ui::testing::PumpUntil([] { return !CallsOf("TKnetDmMethods.GetGameDiskList").empty(); }));
  Tick();
  EXPECT_TRUE(Starts().empty());
  EXPECT_EQ(TFrmResRemoving::GetInst()->lvRes.ItemText(0, 5), L"排队中");
  worker.join();
  Tick();
  EXPECT_EQ(Starts(), (std::vector<std::string>{"A->E:\\"}));
}

TEST_F(MoveQueueWindow, TheExecuteEntryQueuesWhatTheTargetDialogConfirmed) {
  DefineDisks("C,Z", 0);
  MoveRequest request;
  seams_.Answer(kCaption, [&](ui::Form& form) {
    auto& d = dynamic_cast<TRemoveResForm&>(form);
    d.cbDisk.SetItemIndex(1);
    d.cbDisk.onChange();
    seams_.Advance(1000);
    d.btnOK->Click();
  });
  seams_.Answer(L"提示", ui::mrOk);
  auto conn = DownloadConn();
  ASSERT_TRUE(ExecuteRemoveRes(*conn, request));
  ASSERT_NE(TFrmResRemoving::GetInst(), nullptr);
  EXPECT_TRUE(TFrmResRemoving::TaskExist(L"英雄联盟"));
  EXPECT_TRUE(TFrmResRemoving::TaskExist(L"CS2"));
}

}  // namespace
