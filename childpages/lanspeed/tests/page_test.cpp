// The LAN speed page against the suite stand-in's main service (speeds and limits from
// childhw_peers.py): the page form in this program, its timer on the test clock.
#include "PageTestSupport.h"
#include "base/Utf.h"
#include "untAddSpd.h"
#include "untWorkSpace.h"

using namespace cafe;

namespace {

constexpr int kOnlineClients = kCafeClients - 2;  // KF008 and KF019 are switched off

int RowOf(const TFrmWorkSpace& page, const std::wstring& computer) {
  for (int i = 0; i < page.Model().RowCount(); ++i)
    if (page.Model().Row(i).ComputerName == computer) return i;
  return -1;
}

class LanSpeedPage : public PageTest<TFrmWorkSpace> {
 protected:
  // Shown and active: the first load has run.
  void OpenLoaded() {
    Open();
    SetActive(true);
    seams_.Advance(500);
    ASSERT_EQ(Calls("GetClientSpeedList"), 1);
  }
  const TSpeedData& RowNamed(const wchar_t* name) {
    const int row = RowOf(*page_, name);
    EXPECT_GE(row, 0) << base::WideToUtf8(name);
    return page_->Model().Row(row < 0 ? 0 : row);
  }
};

TEST_F(LanSpeedPage, ShowsTheSpeedsWithTheLimitOfEachRoom) {
  OpenLoaded();
  ASSERT_EQ(page_->Model().RowCount(), kOnlineClients);
  EXPECT_EQ(page_->lvSpeed.ItemCount(), kOnlineClients);
  EXPECT_EQ(RowNamed(L"KF001").DownLoadLimit, 10240);  // the hall, 192.168.10.101-116
  EXPECT_EQ(RowNamed(L"KF016").UpLoadLimit, 2048);
  EXPECT_EQ(RowNamed(L"KF020").DownLoadLimit, 20480);  // the rooms, beyond 2^31 as numbers
  const int kf1 = RowOf(*page_, L"KF001");
  EXPECT_EQ(page_->lvSpeed.ItemText(kf1, scDownloadLimit), L"10");
  EXPECT_EQ(page_->lvSpeed.ItemText(kf1, scName), L"KF001");
  EXPECT_EQ(AllArgs("GetClientList").front()["AFieldType"], "ftInteger");
  EXPECT_EQ(Calls("RefreshClientInfo"), 1);
}

TEST_F(LanSpeedPage, ASelectedRowIsDrawnHighlighted) {
  host_.Show();
  OpenLoaded();
  page_->lvSpeed.SetSelected(1, true);
  const ui::Picture shot = Capture(L"lanspeed_page.bmp");
  // The row's background: the pixels of its last cell that show it.
  auto background = [&](int row, COLORREF color) {
    return CountPixels(shot, page_->lvSpeed, row, scDownloadLimit, [color](COLORREF c) { return c == color; });
  };
  EXPECT_GT(background(1, GetSysColor(COLOR_HIGHLIGHT)), 500);
  EXPECT_EQ(background(2, GetSysColor(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(background(2, RGB(255, 255, 255)), 500);
}

TEST_F(LanSpeedPage, LoadsAtMostOnceInFiveSeconds) {
  OpenLoaded();
  // The refresh button within 5 s only marks the client list for the next load.
  seams_.Advance(4000);
  ASSERT_TRUE(page_->actions.Find(L"actRefresh")->Execute());
  EXPECT_EQ(Calls("GetClientSpeedList"), 1);
  EXPECT_EQ(Calls("GetClientList"), 1);
  seams_.Advance(1500);
  ASSERT_TRUE(page_->actions.Find(L"actRefresh")->Execute());
  EXPECT_EQ(Calls("GetClientSpeedList"), 2);
  EXPECT_EQ(Calls("GetClientList"), 2);
  // The timer loads every 20 s.
  seams_.Advance(20000);
  EXPECT_EQ(Calls("GetClientSpeedList"), 3);
  EXPECT_EQ(Calls("GetClientList"), 2);
  SetActive(false);
  seams_.Advance(60000);
  EXPECT_EQ(Calls("GetClientSpeedList"), 3);
}

TEST_F(LanSpeedPage, NamesStayWhenTheClientListFails) {
  OpenLoaded();
  StandinControl::Script("TSMMethodsModule.GetClientList", {{"error", {{"message", "Remote error: busy"}}}}, 1);
  seams_.Advance(6000);
  ASSERT_TRUE(page_->actions.Find(L"actRefresh")->Execute());
  EXPECT_EQ(Calls("GetClientList"), 2);
  EXPECT_EQ(Calls("GetClientSpeedList"), 2);
  EXPECT_EQ(page_->Model().RowCount(), kOnlineClients);
  EXPECT_GE(RowOf(*page_, L"KF001"), 0);
  // The list is asked for again at the next load, and then taken.
  seams_.Advance(20000);
  EXPECT_EQ(Calls("GetClientList"), 3);
  EXPECT_GE(RowOf(*page_, L"KF001"), 0);
}

TEST_F(LanSpeedPage, TheLimitDialogSendsItsValuesForTheSelectedClients) {
  OpenLoaded();
  const int a = RowOf(*page_, L"KF002"), b = RowOf(*page_, L"KF005");
  page_->lvSpeed.SetSelected(a, true);
  page_->lvSpeed.SetSelected(b, true);
  const std::string macs = base::WideToUtf8(page_->Model().Row(std::min(a, b)).Mac + L"," +
                                            page_->Model().Row(std::max(a, b)).Mac);
  seams_.Answer(L"临时限速", [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrmAddSpd&>(form);
    EXPECT_EQ(dialog.cbbDownload.Text(), L"无限制");
    dialog.cbbDownload.SetText(L"abc");  // refused: the dialog stays open
    SendMessageW(dialog.btnOk->Handle(), BM_CLICK, 0, 0);
  });
  seams_.Answer(L"提示", ui::mrOk);
  seams_.Answer(L"临时限速", [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrmAddSpd&>(form);
    dialog.cbbDownload.SetItemIndex(5);  // 5 MB/s
    dialog.cbbUpload.SetText(L"2");
    SendMessageW(dialog.btnOk->Handle(), BM_CLICK, 0, 0);
  });
  seams_.Answer(L"提示", ui::mrOk);
  ASSERT_TRUE(page_->actions.Find(L"actLimit")->Execute());
  ASSERT_EQ(AllArgs("SetTempIpSpeedLimit").size(), 1u);
  const auto args = AllArgs("SetTempIpSpeedLimit").front();
  EXPECT_EQ(args["maclist"], macs);
  EXPECT_EQ(args["UpLoadLimit"], 2048);
  EXPECT_EQ(args["DownLoadLimit"], 5120);
  // The page loads at once and shows the temporary limits over the room's.
  EXPECT_EQ(RowNamed(L"KF002").DownLoadLimit, 5120);
  EXPECT_EQ(RowNamed(L"KF005").UpLoadLimit, 2048);
  EXPECT_EQ(RowNamed(L"KF003").DownLoadLimit, 10240);
  ASSERT_FALSE(seams_.Shown().empty());
  EXPECT_NE(seams_.Shown().back().text.find(L"临时限速成功！"), std::wstring::npos);
}

TEST_F(LanSpeedPage, NoLimitsWithoutTheEditRight) {
  RefuseEditRight("本控制台没有修改数据的权限");
  OpenLoaded();
  page_->lvSpeed.SetSelected(0, true);
  seams_.Answer(L"提示", ui::mrOk);
  ASSERT_TRUE(page_->actions.Find(L"actLimit")->Execute());
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_NE(seams_.Shown()[0].text.find(L"本控制台没有修改数据的权限"), std::wstring::npos);
  EXPECT_TRUE(AllArgs("SetTempIpSpeedLimit").empty());
}

}  // namespace

int main(int argc, char** argv) { return RunPageTests(argc, argv, L"LanSpeedPageTest"); }
