// The download-task dialogs and the download action against the suite stand-in, whose preview
// answers come from the demo cafe's cloud list (testing/suite/addgame_peers.py).
#include <algorithm>
#include <set>

#include "CloudDownload.h"
#include "FileHelpers.h"
#include "StandinFixture.h"
#include "TestSupport.h"
#include "uAddTask.h"
#include "uMultiAddTask.h"

namespace addgame_test {
namespace {

constexpr const wchar_t* kBatch = L"资源批量下载";

// The callbacks write into deselected_ and refreshed_, which are not cleared between calls, so a
// test that runs Download several times would see the totals.
class DownloadTest : public StandinTest {
 protected:
  // Runs the download action for the names; what it deselected and how often it refreshed.
  void Download(std::vector<std::wstring> names, const std::wstring& title = L"下载资源", bool serviceStarted = true) {
    TCloudDownloadArgs args;
    args.conn = &conn_;
    args.title = title;
    args.names = std::move(names);
    args.serviceStarted = serviceStarted;
    args.deselect = [this](const std::wstring& name) { deselected_.push_back(name); };
    args.refresh = [this] { ++refreshed_; };
    CloudResDownload(args);
  }
  std::vector<std::wstring> deselected_;
  int refreshed_ = 0;
};

TEST_F(DownloadTest, OneResourceStartsWithThePathChosenInTheDialog) {
  bool okAtShow = false;
  std::wstring name;
  std::vector<std::wstring> paths;
  seams_.Answer(L"更新资源", [&](ui::Form& f) {
    auto& d = dynamic_cast<TfrmAddTask&>(f);
    okAtShow = d.btnOK->Enabled();
    name = d.edtResName.Text();
    for (int i = 0; i < d.cbbSavePaths.Count(); ++i) paths.push_back(d.cbbSavePaths.Item(i));
    // Index 1 is the F: path, not the one chosen at the start, so the started task proves that the
    // operator's choice is used.
    d.cbbSavePaths.SetItemIndex(1);
    d.btnOK->Click();
  });
  Download({L"穿越火线"}, L"更新资源");
  EXPECT_TRUE(okAtShow);  // shown with a path already chosen
  EXPECT_EQ(name, L"穿越火线");
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"E:\\网络游戏\\穿越火线", L"F:\\网络游戏\\穿越火线"}));
  EXPECT_EQ(Calls("BuildTasksDownloadPreviewOptions").at(0)["value"], json::parse(R"([true,"穿越火线"])"));
  const auto start = Calls("StartTasksDownload");
  ASSERT_EQ(start.size(), 1u);
  // Both sides are parsed JSON, so the order of keys and the line break in the literal do not
  // matter.
  EXPECT_EQ(start[0]["value"], json::parse(R"([{"Name":"穿越火线","localpri":3,"localpaths":"F:\\网络游戏\\穿越火线",
                                               "ForceRebuildsnap":false,"Forcesync":true}])"));
  EXPECT_EQ(refreshed_, 1);
}

// Five characters are the shortest path accepted here: "E:\ab" enables OK, while "E:\a" with four
// and the empty text do not.
TEST_F(DownloadTest, SavePathLengthDecidesOk) {
  const struct {
    const wchar_t* paths;
    bool ok;
  } cases[] = {{L"E:\\ab", true}, {L"E:\\a", false}, {L"", false}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if the handler never runs.
    bool enabled = !c.ok;
    seams_.Answer(L"添加下载资源", [&](ui::Form& f) {
      auto& d = dynamic_cast<TfrmAddTask&>(f);
      enabled = d.btnOK->Enabled();
      d.btnCancel->Click();
    });
    TfrmAddTask dialog;
    dialog.SetTask(L"", L"CS2", 0, c.paths);
    EXPECT_EQ(dialog.Execute(), ui::mrCancel);
    EXPECT_EQ(enabled, c.ok) << c.paths;
  }
}

// Three names go in, two are already queued and get a box each, and the one left over is treated
// as a single download. That costs a second preview call. Cancelling there must start nothing and
// refresh nothing, though the two rows stay deselected.
TEST_F(DownloadTest, QueuedRowsAreDeselectedAndTheLastOneGoesToTheSingleDialog) {
  std::wstring opened;
  seams_.Answer(L"下载资源", [&](ui::Form& f) {
    auto& d = dynamic_cast<TfrmAddTask&>(f);
    opened = d.edtResName.Text();
    d.btnCancel->Click();
  });
  Download({L"绝地求生", L"穿越火线", L"永劫无间"});
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(Showed(L"资源[绝地求生]正在下载列表中。"));
  EXPECT_TRUE(Showed(L"资源[永劫无间]正在下载列表中。"));
  EXPECT_EQ(deselected_, (std::vector<std::wstring>{L"绝地求生", L"永劫无间"}));
  EXPECT_EQ(opened, L"穿越火线");
  const auto previews = Calls("BuildTasksDownloadPreviewOptions");
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_EQ(previews[0]["value"], json::parse(R"([true,"绝地求生","穿越火线","永劫无间"])"));
  EXPECT_TRUE(Calls("StartTasksDownload").empty());
  EXPECT_EQ(refreshed_, 0);
}

// Seven unknown names give six boxes: 1 to 5 get their own, and the sixth names the sixth resource
// and speaks for the seventh as well. All seven are deselected, and with none left there is no
// second preview.
TEST_F(DownloadTest, FiveMessagesOneByOneThenOneGrouped) {
  std::vector<std::wstring> names;
  for (int i = 1; i <= 7; ++i) names.push_back(L"未知" + std::to_wstring(i));
  Download(names);
  const auto shown = Messages();
  ASSERT_EQ(shown.size(), 6u);
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(shown[i].find(L"资源[未知" + std::to_wstring(i + 1) + L"]未找到，请检查数据库。"), std::wstring::npos);
  EXPECT_NE(shown[5].find(L"资源[未知6]等未找到，请检查数据库。这些资源都无法下载。"), std::wstring::npos);
  EXPECT_EQ(deselected_.size(), 7u);
  EXPECT_EQ(Calls("BuildTasksDownloadPreviewOptions").size(), 1u);
}

// In the first case hr 10 reports its row and goes on, while hr 5 ends the action, so the third
// row's hr 183 brings no box: two messages for three rows. An empty list and null end it without a
// word.
TEST_F(DownloadTest, MultiRowPreviewThatStopsTheAction) {
  const struct {
    const char* reply;
    std::vector<std::wstring> messages;
  } cases[] = {
      {R"([{"hr":10,"name":"a"},{"hr":5,"name":"b"},{"hr":183,"name":"c"}])",
       {L"资源[a]不是云端提供的资源，不能进行下载。", L"资源更新功能未启动！"}},
      {R"([])", {}},
      {R"(null)", {}},
  };
  for (const auto& c : cases) {
    // Starts the call record anew, which the count of one preview per case relies on. The list of
    // shown boxes is not reset, hence the offset taken before each run.
    Restart();
    DefinePreview(json::parse(c.reply));
    const size_t before = seams_.Shown().size();
    Download({L"a", L"b", L"c"});
    std::vector<std::wstring> shown;
    for (size_t i = before; i < seams_.Shown().size(); ++i) shown.push_back(seams_.Shown()[i].text);
    ASSERT_EQ(shown.size(), c.messages.size()) << c.reply;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(shown[i].find(c.messages[i]), std::wstring::npos) << c.reply;
    EXPECT_EQ(Calls("BuildTasksDownloadPreviewOptions").size(), 1u) << c.reply;
  }
}

TEST_F(DownloadTest, SingleResourceAnswers) {
  // One row per hr value. The element with hr 0 succeeds but carries no save path, and so it gets
  // the message about missing disk space.
  const struct {
    const char* element;
    const wchar_t* message;
  } cases[] = {
      {R"({"hr":0,"name":"x"})", L"无法生成资源保存路径：磁盘空间不足。"},
      {R"({"hr":2,"name":"x"})", L"该资源名称未找到，请检查数据库。"},
      {R"({"hr":5,"name":"x"})", L"资源更新服务已停止！"},
      {R"({"hr":10,"name":"x"})", L"资源不是云端提供的资源，不能进行下载。"},
      {R"({"hr":183,"name":"x"})", L"该资源正在下载列表中。"},
  };
  for (const auto& c : cases) {
    Restart();
    DefinePreview(json::array({json::parse(c.element)}));
    const size_t before = seams_.Shown().size();
    Download({L"x"});
    ASSERT_EQ(seams_.Shown().size(), before + 1) << c.element;
    EXPECT_NE(seams_.Shown().back().text.find(c.message), std::wstring::npos) << c.element;
  }
  // The preview of the last case is still defined, yet the message expected is a different one:
  // serviceStarted decides here. Its text also differs from the one for hr 5, so an earlier box
  // cannot satisfy the check.
  Download({L"x"}, L"下载资源", false);
  EXPECT_TRUE(Showed(L"资源更新服务未启动！"));
}

// The batch dialog's state once its first preview has been shown.
struct BatchView {
  std::vector<std::vector<std::wstring>> rows;
  std::wstring info, canDown;
  COLORREF color = 0;
  bool ok = false, disks = false;
};

// Copies the state out while the dialog is open, for checks made after the action has returned.
// The columns run through colLocalDate inclusive, so the column constants index a row directly.
BatchView Read(TfrmMultiAddTask& d) {
  BatchView v;
  for (int i = 0; i < d.lvAddTask.ItemCount(); ++i) {
    std::vector<std::wstring> row;
    for (int c = 0; c <= TfrmMultiAddTask::colLocalDate; ++c) row.push_back(d.lvAddTask.ItemText(i, c));
    v.rows.push_back(row);
  }
  v.info = d.lblResInfo.Text();
  v.canDown = d.lblCanDown.Text();
  v.color = d.lblCanDown.FontColor();
  v.ok = d.btnOK->Enabled();
  v.disks = d.cbb_GameDisk.Enabled();
  return v;
}

// lblCanDown is empty until the first preview is shown, so its text serves as the signal. It keeps
// a text afterwards, and this wait cannot be used for a later change of disk.
bool WaitForPreview(TfrmMultiAddTask& d) {
  return ui::testing::PumpUntil([&] { return !d.lblCanDown.Text().empty(); }, 10000);
}

TEST_F(DownloadTest, BatchOnAChosenDiskStartsEveryRow) {
  BatchView automatic, onF;
  std::vector<std::wstring> disks;
  seams_.Answer(kBatch, [&](ui::Form& f) {
    auto& d = dynamic_cast<TfrmMultiAddTask&>(f);
    ASSERT_TRUE(WaitForPreview(d));
    automatic = Read(d);
    for (int i = 0; i < d.cbb_GameDisk.Count(); ++i) disks.push_back(d.cbb_GameDisk.Item(i));
    d.cbb_GameDisk.SetItemIndex(2);
    // The view is read right after this call with no wait, so the handler must have the rows for
    // F: in place when it returns. Index 2 is F: because entry 0 is the automatic choice.
    d.cbb_GameDiskChange();
    onF = Read(d);
    d.cbbPrio.SetItemIndex(2);
    // These two settings apply to the whole batch: index 2 comes back as localpri 2 and the check
    // as ForceRebuildsnap true in both tasks.
    d.chkcreatesnap.SetChecked(true);
    d.btnOK->Click();
  });
  Download({L"穿越火线", L"CS2"});
  EXPECT_EQ(disks, (std::vector<std::wstring>{L"自动选择", L"E:\\", L"F:\\"}));
  ASSERT_EQ(automatic.rows.size(), 2u);
  EXPECT_EQ(automatic.rows[0][TfrmMultiAddTask::colState], L"需要下载");
  EXPECT_EQ(automatic.rows[0][TfrmMultiAddTask::colSavePath], L"E:\\网络游戏\\穿越火线");
  EXPECT_EQ(automatic.rows[1][TfrmMultiAddTask::colState], L"需要检查快照");
  // 34603008000 bytes are 33000 times 1048576, so the size in MB comes out whole.
  EXPECT_EQ(automatic.rows[1][TfrmMultiAddTask::colSize], FormatSize(suMB, true, 34603008000));
  EXPECT_FALSE(automatic.rows[1][TfrmMultiAddTask::colLocalDate].empty());
  // The installed CS2 needs no room; only 穿越火线 is counted.
  EXPECT_EQ(automatic.info, L"共选择了2个资源，总计：" + FormatSize(suAuto, true, 16986931200 + 34603008000) +
                                L"，估计需要空间：" + FormatSize(suAuto, true, 16986931200) + L"。");
  EXPECT_EQ(automatic.canDown, L"点击确定开始处理。");
  // A COLORREF holds red in the lowest byte and green in the next: 32768 is 128 * 256, a medium
  // green. The 255 expected when the batch cannot start is pure red.
  EXPECT_EQ(automatic.color, 32768u);
  EXPECT_TRUE(automatic.ok);

  EXPECT_EQ(Calls("CheckRemoveSize").at(0), json::parse(R"({"ResList":"穿越火线,CS2","DestDir":"F:\\"})"));
  EXPECT_EQ(onF.rows[0][TfrmMultiAddTask::colSavePath], L"F:\\网络游戏\\穿越火线");
  EXPECT_TRUE(onF.ok);
  const auto start = Calls("StartTasksDownload");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0]["value"], json::parse(R"([
      {"Name":"穿越火线","localpri":2,"upmode":1,"localpaths":"F:\\网络游戏\\穿越火线","ForceRebuildsnap":true},
      {"Name":"CS2","localpri":2,"upmode":1,"localpaths":"F:\\竞技对战\\CS2","ForceRebuildsnap":true}])"));
  EXPECT_EQ(refreshed_, 1);
}

// Space runs out in two ways. In the first case a row finds no save path under the automatic
// choice, and the disk box is disabled. In the second the disk is chosen by hand: the row still
// reads as ready to download, but OK is refused and the box stays enabled for another choice.
TEST_F(DownloadTest, BatchThatCannotStart) {
  const struct {
    std::vector<std::wstring> names;
    int disk;  // index chosen after the first preview, 0 for none
    const wchar_t* state;  // of the second row
    bool disksEnabled;
  } cases[] = {
      {{L"穿越火线", L"黑神话：悟空"}, 0, L"磁盘剩余空间不足，无法确定保存路径", false},
      {{L"DOTA2", L"无畏契约"}, 2, L"需要下载", true},  // 70 GB do not fit the 60 GB of F:
  };
  for (const auto& c : cases) {
    BatchView view;
    seams_.Answer(kBatch, [&](ui::Form& f) {
      auto& d = dynamic_cast<TfrmMultiAddTask&>(f);
      ASSERT_TRUE(WaitForPreview(d));
      if (c.disk) {
        d.cbb_GameDisk.SetItemIndex(c.disk);
        d.cbb_GameDiskChange();
      }
      view = Read(d);
      d.btnCancel->Click();
    });
    Download(c.names);
    ASSERT_EQ(view.rows.size(), 2u);
    EXPECT_EQ(view.rows[1][TfrmMultiAddTask::colState], c.state);
    EXPECT_EQ(view.canDown, L"游戏盘空间不足，请先进行清理再下载。");
    EXPECT_EQ(view.color, 255u);
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(view.disks, c.disksEnabled);
  }
  // Checked once after the loop; the record is not reset between the cases, so it covers both.
  EXPECT_TRUE(Calls("StartTasksDownload").empty());
}

TEST_F(DownloadTest, BatchOfInstalledResourcesNeedsNoRoom) {
  std::wstring info;
  seams_.Answer(kBatch, [&](ui::Form& f) {
    auto& d = dynamic_cast<TfrmMultiAddTask&>(f);
    ASSERT_TRUE(WaitForPreview(d));
    info = d.lblResInfo.Text();
    d.btnCancel->Click();
  });
  Download({L"英雄联盟", L"CS2"});
  // Both resources are installed, so the estimate is zero and is written as 0.00 KB. The total
  // size in the same label is not looked at.
  EXPECT_NE(info.find(L"估计需要空间：0.00 KB。"), std::wstring::npos) << info;
}

TEST_F(DownloadTest, APageTimerWaitsForTheWorkerThreadsCall) {
  // Both previews (the multi-row check and the dialog's) take a while on their worker threads;
  // a timer of the window thread asks the same connection meanwhile and must get its own answer.
  StandinControl::Script("TKnetDmMethods.BuildTasksDownloadPreviewOptions", {{"delay_ms", 700}}, 2);
  std::vector<std::wstring> disks;
  ui::Timer timer;
  timer.SetInterval(50);
  // Fires on the window thread while messages are pumped, so its requests fall into the time a
  // preview is delayed on the same connection.
  timer.onTimer = [&] { disks.push_back(conn_.GetGameDiskList()); };
  timer.SetEnabled(true);
  int rows = 0;
  seams_.Answer(kBatch, [&](ui::Form& f) {
    auto& d = dynamic_cast<TfrmMultiAddTask&>(f);
    ASSERT_TRUE(WaitForPreview(d));
    rows = d.lvAddTask.ItemCount();
    timer.SetEnabled(false);
    d.btnCancel->Click();
  });
  Download({L"穿越火线", L"CS2"});
  // Stops the timer also when the handler returned early at its assertion or was never run.
  timer.SetEnabled(false);
  EXPECT_EQ(rows, 2);
  ASSERT_FALSE(disks.empty());
  // An answer mixed up with the preview's would show here as a text other than the disk list.
  for (const auto& d : disks) EXPECT_EQ(d, L"E:,F:");
}

TEST_F(DownloadTest, BatchWithoutPreviewClosesItself) {
  // The multi-row check ([true, ...]) is answered; the dialog's own preview ([false, ...]) is not.
  DefinePreview({{"$if_arg", "value"},
                 {"equals", json::parse(R"([true,"穿越火线","CS2"])")},
                 {"then", {{"$peer", "addgame:preview"}}},
                 {"else", nullptr}});
  // No answer is queued for the batch dialog, since it is expected to end by itself once its own
  // preview brings nothing.
  Download({L"穿越火线", L"CS2"});
  EXPECT_TRUE(Showed(L"无法获取资源下载信息！\r\n\r\n请减少资源下载数量后，再尝试下载的操作。"));
  EXPECT_EQ(Calls("BuildTasksDownloadPreviewOptions").size(), 2u);
  EXPECT_TRUE(Calls("StartTasksDownload").empty());
}

TEST_F(DownloadTest, SavePathOfARowIsChosenAmongItsOffers) {
  const struct {
    const wchar_t* name;
    bool boxEnabled;
    const wchar_t* chosen;
  } cases[] = {{L"CS2", false, L"F:\\竞技对战\\CS2"}, {L"穿越火线", true, L"F:\\网络游戏\\穿越火线"}};
  for (const auto& c : cases) {
    bool enabled = !c.boxEnabled;
    std::wstring label, after;
    // Two forms are nested here: the double click in the batch dialog opens the save path dialog,
    // so both answers have to be queued before Download.
    seams_.Answer(L"修改保存路径", [&](ui::Form& f) {
      auto& s = dynamic_cast<TfrmSelectSavePath&>(f);
      enabled = s.cbbSavePaths.Enabled();
      label = s.lbl1.Text();
      // Picks the last offer. For the second case the offers are E: and F:, so this is index 1,
      // the F: path.
      s.cbbSavePaths.SetItemIndex(s.cbbSavePaths.Count() - 1);
      s.DefaultButton()->Click();
    });
    seams_.Answer(kBatch, [&](ui::Form& f) {
      auto& d = dynamic_cast<TfrmMultiAddTask&>(f);
      ASSERT_TRUE(WaitForPreview(d));
      // Selects the wanted row and clears the others, so the double click handler finds a single
      // selected row.
      for (int i = 0; i < d.lvAddTask.ItemCount(); ++i) d.lvAddTask.SetSelected(i, d.lvAddTask.ItemText(i, 0) == c.name);
      d.lvAddTaskDblClick();
      for (int i = 0; i < d.lvAddTask.ItemCount(); ++i)
        if (d.lvAddTask.ItemText(i, 0) == c.name) after = d.lvAddTask.ItemText(i, TfrmMultiAddTask::colSavePath);
      d.btnCancel->Click();
    });
    Download({L"穿越火线", L"CS2"});
    EXPECT_EQ(enabled, c.boxEnabled) << c.name;
    EXPECT_EQ(label, std::wstring(L"请选择资源 ") + c.name + L" 的保存路径：");
    EXPECT_EQ(after, c.chosen);
  }
}

}  // namespace
}  // namespace addgame_test
