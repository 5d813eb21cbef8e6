// The slave move and delete dialogs against a slave server of the suite stand-in (vds3).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MoveStandin.h"
#include "base/DateTime.h"
#include "frmSlaveRemoveRes.h"
#include "ui/TestSeams.h"
#include "untDeleteSalveServerRes.h"

using namespace movequeue_test;

namespace {

// 1024 MB, so the three rows below add up to the 3,072.00 MB the dialog shows.
constexpr long long kGB = 1LL << 30;
constexpr const char* kSetAGameStatus = "TVDSSrvMethods.SetAGameStatus";

// Two games lie on D and one on F. With F as the target only the first two need space, 2 GB; with
// E all three do, 3 GB.
const std::vector<TSlaveResRow> kRows = {
    {L"A", L"网络游戏", L"1.00 GB", L"D:\\Games\\A", kGB},
    {L"占用游戏", L"网络游戏", L"1.00 GB", L"D:\\Games\\Busy", kGB},  // the slave refuses it (32)
    {L"B", L"网络游戏", L"1.00 GB", L"F:\\Games\\B", kGB},
};

class SlaveDialogs : public ::testing::Test {
 protected:
  // The slave's answer has to be defined before UpdateInfomation asks for it. The size to keep
  // free comes from the download service and is in bytes, while the disks come from the slave as
  // texts.
  void SetUp() override {
    StandinControl::Reset();
    StandinControl::Define("download", "TKnetDmMethods.GetKeepFreeSzie", json::array(), "int64",
                           {{"result", 10 * kGB}});
    // The suite's vds3 is the home page's slave B; here it is a slave with four disks.
    StandinControl::Define("vds3", "TVDSSrvMethods.GetServerInfo", json::array(), "json",
                           {{"result", json::parse(R"({
      "name": "SLAVE-02", "version": "3.2.1.8", "runtime": 3600000, "memory": {"total": 16384, "free": 12000},
      "ip": ["127.0.0.4"],
      "localdisk": [
        {"name": "C", "totalsize": "100 GB", "freesize": "40 GB", "srvtype": 6},
        {"name": "D", "totalsize": "1 TB", "freesize": "500 GB", "srvtype": 2, "diskflag": 0},
        {"name": "E", "totalsize": "100 GB", "freesize": "8 GB", "srvtype": 2, "diskflag": 1},
        {"name": "F", "totalsize": "4 TB", "freesize": "2 TB", "srvtype": 2, "diskflag": 0}]})")}});
    seams_.StartClock(EncodeDateTime(2026, 12, 18, 3, 0, 0, 0));
    slave_.SetHostname(L"127.0.0.4");
    ASSERT_TRUE(slave_.UpdateInfomation());  // disks C (system), D, E and F (game disks)
  }
  // Gives the gameCfg argument of each status call sent to vds3, in the order sent. The record
  // also holds other events and services, hence the three conditions; the defaults cover entries
  // without one of the fields.
  std::vector<json> StatusCalls() {
    std::vector<json> out;
    for (const auto& e : StandinControl::Record())
      if (e.value("event", "") == "execute" && e.value("method", "") == kSetAGameStatus && e.value("service", "") == "vds3")
        out.push_back(e["args"]["gameCfg"]);
    return out;
  }
  // The caption must match exactly, the text only in part, so a test can look for a code such as
  // (32) inside a longer message.
  bool ShowedText(const std::wstring& text, const std::wstring& caption = L"提示") {
    for (const auto& m : seams_.Shown())
      if (m.caption == caption && m.text.find(text) != std::wstring::npos) return true;
    return false;
  }
  ui::TestSeams seams_;
  TKAVOSerInfo slave_;
};

// E has 8 GB free, less than the 10 GB to keep, so even a small move would not fit. F has 2 TB
// free, and 2 GB plus the 10 GB fit easily.
TEST_F(SlaveDialogs, MoveChecksTheChosenDiskAgainstTheSlavesFreeSpace) {
  struct Case {
    int disk;  // 0 D, 1 E, 2 F
    bool ok;
    std::wstring info;
  } cases[] = {
      {1, false, L"共选择了3个资源，总计：3,072.00 MB，估计需要空间：3,072.00 MB。"},  // 8 GB free, 10 GB kept free
      {2, true, L"共选择了3个资源，总计：3,072.00 MB，估计需要空间：2,048.00 MB。"},   // B lies on F already
  };
  for (const auto& c : cases) {
    // Filled from inside the dialog, since its controls can't be read any more once the call
    // returns.
    bool ok = false, warning = false;
    std::wstring info;
    seams_.Answer(L"资源移动", [&](ui::Form& form) {
      auto& d = dynamic_cast<TfrmSlaveRemoveRes&>(form);
      EXPECT_EQ(d.cbDisk.Count(), 3);
      EXPECT_FALSE(d.btnOK->Enabled());
      d.cbDisk.SetItemIndex(c.disk);
      d.cbDisk.onChange();
      seams_.Advance(100);
      ok = d.btnOK->Enabled();
      warning = d.lblWarning.Visible();
      info = d.lblInfo.Text();
    });
    auto conn = DownloadConn();
    ExecuteSlaveRemoveRes(slave_, kRows, *conn);
    EXPECT_EQ(ok, c.ok) << c.disk;
    EXPECT_EQ(warning, !c.ok);
    EXPECT_EQ(info, c.info);
  }
  const auto asked = CallsOf("TVDSSrvMethods.GetDiskInfo");
  // One question to the slave for each choice, and only about the chosen letter.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0]["Letters"], "E");
  // Choosing a disk without pressing OK moves nothing.
  EXPECT_TRUE(StatusCalls().empty());
}

// One game moves, one is refused and one is on the target already. The refusal does not stop the
// run, but it makes the dialog end with mrCancel.
TEST_F(SlaveDialogs, MoveSendsEachGameOffTheDiskAndKeepsTheFailedRows) {
  int rowsLeft = -1;
  seams_.Answer(L"资源移动", [&](ui::Form& form) {
    auto& d = dynamic_cast<TfrmSlaveRemoveRes&>(form);
    d.cbDisk.SetItemIndex(2);
    d.cbDisk.onChange();
    seams_.Advance(100);
    d.btnOK->Click();
    // Read with no clock step after the click: the moves have run by the time Click returns.
    rowsLeft = d.lvRes.ItemCount();
  });
  // The answers are queued before the dialog opens, in the order the boxes appear: the question,
  // the slave's error, then the summary.
  seams_.Answer(L"提示", ui::mrOk);  // the question
  seams_.Answer(L"错误", ui::mrOk);
  seams_.Answer(L"提示", ui::mrOk);  // the failure count
  auto conn = DownloadConn();
  EXPECT_EQ(ExecuteSlaveRemoveRes(slave_, kRows, *conn), ui::mrCancel);
  const auto calls = StatusCalls();
  ASSERT_EQ(calls.size(), 2u);  // B lies on F already: nothing sent for it
  // Only the drive changes: D:\Games\A becomes F:\Games\A.
  EXPECT_EQ(calls[0], (json{{"name", "A"}, {"otype", 2}, {"destdir", "F:\\Games\\A"}}));
  EXPECT_EQ(calls[1]["name"], "占用游戏");
  EXPECT_EQ(rowsLeft, 2);  // A moved; the refused game and B stay
  EXPECT_TRUE(ShowedText(L"(32)", L"错误"));
  EXPECT_TRUE(ShowedText(L"列表中的 1 个资源移动失败！"));
}

// Without a disk to choose from, a message takes the place of the dialog and the result is
// mrCancel.
TEST_F(SlaveDialogs, MoveNeedsTwoGameDisks) {
  TKAVOSerInfo bare;  // no disk information
  auto conn = DownloadConn();
  seams_.Answer(L"提示", ui::mrOk);
  EXPECT_EQ(ExecuteSlaveRemoveRes(bare, kRows, *conn), ui::mrCancel);
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_TRUE(ShowedText(L"没有多余的游戏盘可供移动操作。"));
}

// The first case keeps the folders and includes the refused game, so it ends with a failure count
// and mrCancel. The second deletes folders too and has no refusal, so it ends with mrOk.
TEST_F(SlaveDialogs, DeleteSendsTheFlagOfTheCheckBoxAndReportsEachDeletedGame) {
  struct Case {
    bool withFolder;
    std::vector<TSlaveResRow> rows;
    int otype, result;
    std::vector<std::wstring> deleted;
    std::wstring last;
  } cases[] = {
      {false, kRows, kDeleteRecordOnly, ui::mrCancel, {L"A", L"B"}, L"列表中的 1 个资源删除失败！"},
      {true, {kRows[0], kRows[2]}, kDeleteWithFolder, ui::mrOk, {L"A", L"B"}, L"执行完毕！"},
  };
  for (const auto& c : cases) {
    // Empties the record, so that the calls counted below belong to this case alone.
    StandinControl::Reset();
    std::vector<std::wstring> deleted;
    seams_.Answer(L"删除资源", [&](ui::Form& form) {
      auto& d = dynamic_cast<TFrmDeleteSlaveRes&>(form);
      EXPECT_TRUE(d.chkDeleteDir.Checked());
      d.chkDeleteDir.SetChecked(c.withFolder);
      d.btnOK->Click();
      // Deleting goes on by one game for each 100 ms of the test clock, so it takes as many steps
      // as there are rows.
      for (size_t i = 0; i < c.rows.size(); ++i) seams_.Advance(100);
    });
    seams_.Answer(L"错误", ui::mrOk);
    seams_.Answer(L"提示", ui::mrOk);
    EXPECT_EQ(ExecuteDeleteSlaveRes(slave_, c.rows, [&](const std::wstring& name) { deleted.push_back(name); }),
              c.result);
    // The callback hears only of games that are gone: 占用游戏 is sent to the slave but not reported.
    EXPECT_EQ(deleted, c.deleted);
    const auto calls = StatusCalls();
    ASSERT_EQ(calls.size(), c.rows.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i]["otype"], c.otype);
      EXPECT_EQ(W(calls[i]["name"]), c.rows[i].Name);
      EXPECT_FALSE(calls[i].contains("destdir"));
    }
    // Messages of the first case are still listed in the second; the check works because the two
    // closing texts differ.
    EXPECT_TRUE(ShowedText(c.last));
  }
}

// One game is deleted before the close button is pressed and the question confirmed. B must then
// never be sent.
TEST_F(SlaveDialogs, ClosingWhileDeletingStopsAfterTheQuestion) {
  seams_.Answer(L"删除资源", [&](ui::Form& form) {
    auto& d = dynamic_cast<TFrmDeleteSlaveRes&>(form);
    d.btnOK->Click();
    seams_.Advance(100);  // A
    d.CancelButton()->Click();
    // Long enough for the remaining game, had the deleting gone on.
    seams_.Advance(500);
  });
  seams_.Answer(L"提示", ui::mrOk);
  // No callback is passed although A does get deleted, so an empty one has to be accepted.
  EXPECT_EQ(ExecuteDeleteSlaveRes(slave_, {kRows[0], kRows[2]}, {}), ui::mrCancel);
  ASSERT_EQ(StatusCalls().size(), 1u);
  EXPECT_TRUE(ShowedText(L"正在删除从服务器资源，是否退出？"));
}

}  // namespace
