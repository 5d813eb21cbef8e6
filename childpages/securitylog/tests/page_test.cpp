// The security log page against the suite stand-in's main service: the page form in this
// program, its timers on the test clock, the log replies defined by the test.
#include <cstdlib>

#include "KSGlobalRoutines.h"
#include "PageTestSupport.h"
#include "ui/TesselListView.h"
#include "untWorkSpace.h"

using namespace cafe;

namespace {

constexpr UINT WM_SET_LOG_TYPE = 1025;

// Subtracting a whole number from a date-time moves it back by that many days. The conversion is
// the one the page's own clock uses, so both agree in whatever time zone the test runs.
int64_t At(int daysBack, int hour, int minute, int second = 0) {
  return TGlobalRoutines::DateTimeToInt64(EncodeDateTime(2026, 12, 18, hour, minute, second, 0) - daysBack);
}

// Today's ARP entries 1..40 (09:00:01 ...), a hardware change 20 days old, dangerous processes
// three days old, and `extra` more ARP entries today from id 46 on.
void DefineLog(int extra = 0) {
  json rows = json::array();
  // The type is in lower case on purpose, since the page has to show and match it in upper case.
  // The severity cycles through 1 + i % 3, so id 40 has 2, id 39 has 1 and id 38 has 3.
  for (int i = 1; i <= 40; ++i)
    rows.push_back(json::array({i, "arp拦截", "拦截 " + std::to_string(i), std::to_string(At(0, 9, 0, i)), 1 + i % 3}));
  rows.push_back(json::array({41, "硬件监控", "内存 8G -> 16G", std::to_string(At(20, 12, 0)), 1}));
  for (int i = 42; i <= 45; ++i)
    rows.push_back(json::array({i, "危险进程", "hack.exe", std::to_string(At(3, 8, 0)), 2}));
  for (int i = 0; i < extra; ++i)
    rows.push_back(json::array({46 + i, "ARP拦截", "新 " + std::to_string(i), std::to_string(At(0, 9, 50, i)), 2}));
  // The reply is one fixed set of rows that does not depend on the arguments. The two fetches of a
  // full load thus bring the same ids twice, and a model count of 45 also shows that repeated ids
  // are dropped.
  StandinControl::Define("main", "TSMMethodsModule.GetLog",
                         json::array({json::array({"actiontype", "int32"}), json::array({"logtype", "text"}),
                                      json::array({"TimeAfter", "int64"})}),
                         "dataset",
                         {{"result", {{"columns", json::array({json::array({"id", "int64"}), json::array({"type", "text"}),
                                                               json::array({"logtext", "text"}), json::array({"time", "text"}),
                                                               json::array({"logstatus", "int32"})})},
                                      {"rows", rows}}}});
}

class SecurityLogPage : public PageTest<TFrmWorkSpace> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // Defined before a test opens the page, because the form asks for the type list while it is
    // being created.
    StandinControl::Define("main", "TSMMethodsModule.GetLogTypeList", json::array({json::array({"actiontype", "int32"})}),
                           "text", {{"result", "ARP拦截,危险进程,硬件监控,温度监控"}});
    DefineLog();
  }
  // Shown and active: the start has loaded everything and the display shows today's entries.
  void OpenShown() {
    // The page is made active before the clock moves, as a display request starts the refresh
    // timer only on an active page. The first millisecond fires the start timer with its full
    // load, the next ten fire the redraw it asked for.
    Open();
    SetActive(true);
    seams_.Advance(1);
    seams_.Advance(10);
  }
  // Ids instead of row indexes, because new entries on top shift the indexes while the ids stay.
  std::vector<int64_t> SelectedIds() const {
    std::vector<int64_t> ids;
    for (int i = page_->lvLog.NextSelected(-1); i >= 0; i = page_->lvLog.NextSelected(i)) ids.push_back(page_->Model().Row(i).ID);
    return ids;
  }
  std::wstring Selected(const ui::ComboBox& combo) const {
    return combo.ItemIndex() < 0 ? L"" : combo.Item(combo.ItemIndex());
  }
};

TEST_F(SecurityLogPage, StartsWithTodaysEntriesNewestFirst) {
  OpenShown();
  ASSERT_EQ(page_->Model().RowCount(), 40);
  EXPECT_EQ(page_->Model().Row(0).ID, 40);
  // All 45 entries are loaded, but the hardware entry and the four processes are older than today
  // and are not among the 40 shown.
  EXPECT_EQ(page_->Model().Count(), 45);
  EXPECT_EQ(page_->lvLog.ItemCount(), 40);
  EXPECT_EQ(page_->lvLog.ItemText(0, 1), L"ARP拦截");
  EXPECT_EQ(page_->lvLog.ItemText(0, 2), L"拦截 40");
  EXPECT_EQ(page_->cbbLogType.Count(), 5);  // "全部类型" and the service's four
  // Everything of 14 days but hardware, then hardware of any age.
  const auto calls = AllArgs("GetLog");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["logtype"], "ARP拦截,危险进程,温度监控");
  // The limit is a midnight, 14 days before today, and not the present time of day less 14 days.
  EXPECT_EQ(calls[0]["TimeAfter"], At(14, 0, 0));
  EXPECT_EQ(calls[1]["logtype"], "硬件监控");
  EXPECT_EQ(calls[1]["TimeAfter"], 0);
}

// Each row's text takes the colour of its severity.
TEST_F(SecurityLogPage, RowsAreColouredBySeverity) {
  host_.Show();
  OpenShown();
  ASSERT_EQ(page_->Model().Row(0).LogStatus, 2);
  ASSERT_EQ(page_->Model().Row(1).LogStatus, 1);
  const ui::Picture shot = Capture(L"securitylog_page.bmp");
  // Pixels of a row's detail cell near the given colour.
  auto pixelsLike = [&](int row, COLORREF want) {
    return CountPixels(shot, page_->lvLog, row, 2, [want](COLORREF c) {
      // The three channel differences are summed, and a sum below 60 lets smoothed glyph edges
      // count. The two colours compared here are 173 + 76 + 242 = 491 apart, so a pixel cannot
      // match both.
      return std::abs(GetRValue(c) - GetRValue(want)) + std::abs(GetGValue(c) - GetGValue(want)) +
                 std::abs(GetBValue(c) - GetBValue(want)) <
             60;
    });
  };
  EXPECT_GT(pixelsLike(0, RGB(255, 59, 0)), 2);
  EXPECT_EQ(pixelsLike(0, RGB(82, 135, 242)), 0);
  EXPECT_GT(pixelsLike(1, RGB(82, 135, 242)), 2);
}

TEST_F(SecurityLogPage, NewEntriesKeepTheSelectionAndTheTopRow) {
  OpenShown();
  // Row i holds id 40 - i, so rows 5 and 7 are ids 35 and 33, and row 10 at the top is id 30.
  // Three new entries push that row to index 13.
  page_->lvLog.SetSelected(5, true);
  page_->lvLog.SetSelected(7, true);
  TTesselListView::ScrollItemToTop(page_->lvLog, 10);
  ASSERT_EQ(page_->lvLog.TopIndex(), 10);
  ASSERT_EQ(SelectedIds(), (std::vector<int64_t>{35, 33}));

  DefineLog(3);
  Reconnect();
  seams_.Advance(5000);
  ASSERT_EQ(page_->Model().RowCount(), 43);
  EXPECT_EQ(page_->Model().Row(0).ID, 48);
  EXPECT_EQ(SelectedIds(), (std::vector<int64_t>{35, 33}));
  EXPECT_EQ(page_->lvLog.TopIndex(), 13);
  EXPECT_EQ(page_->Model().Row(page_->lvLog.TopIndex()).ID, 30);
}

TEST_F(SecurityLogPage, AnEmptyFetchKeepsTheRefreshGoing) {
  OpenShown();
  seams_.Advance(5000);
  seams_.Advance(5000);
  // Two fetches from the full load and one from each of the two refresh ticks. If an empty fetch
  // left the timer stopped, the second tick would be missing.
  EXPECT_EQ(AllArgs("GetLog").size(), 4u);
  EXPECT_EQ(page_->Model().RowCount(), 40);
  DefineLog(1);
  Reconnect();
  seams_.Advance(5000);
  EXPECT_EQ(page_->Model().RowCount(), 41);
  // Hidden: no fetches; the data stays.
  SetActive(false);
  const size_t fetched = AllArgs("GetLog").size();
  // Long enough for four refresh periods, none of which may reach the service.
  seams_.Advance(20000);
  EXPECT_EQ(AllArgs("GetLog").size(), fetched);
  EXPECT_EQ(page_->Model().RowCount(), 41);
}

TEST_F(SecurityLogPage, EventCodesOfTheHostSelectTypeAndPeriod) {
  OpenShown();
  // Posted rather than sent, so the message needs the pump to arrive. It only requests a display;
  // the rows change after the 10 ms delay.
  PostMessageW(page_->Handle(), WM_SET_LOG_TYPE, 2420, 0);
  ui::testing::Pump();
  seams_.Advance(10);
  EXPECT_EQ(Selected(page_->cbbLogType), L"硬件监控");
  EXPECT_EQ(page_->cbbLogPeriod.Count(), 4);
  EXPECT_EQ(Selected(page_->cbbLogPeriod), L"显示所有数据");
  ASSERT_EQ(page_->Model().RowCount(), 1);  // 20 days old: shown only here
  EXPECT_EQ(page_->Model().Row(0).ID, 41);

  // Leaving the hardware type removes the fourth period that was selected, and 15 days then choose
  // half a month, which covers the processes three days old.
  PostMessageW(page_->Handle(), WM_SET_LOG_TYPE, 2440, 0);
  ui::testing::Pump();
  seams_.Advance(10);
  EXPECT_EQ(Selected(page_->cbbLogType), L"危险进程");
  EXPECT_EQ(page_->cbbLogPeriod.Count(), 3);
  EXPECT_EQ(Selected(page_->cbbLogPeriod), L"显示半月数据");
  EXPECT_EQ(page_->Model().RowCount(), 4);

  // An unknown code leaves type, period and rows as the previous code set them.
  PostMessageW(page_->Handle(), WM_SET_LOG_TYPE, 2500, 0);
  ui::testing::Pump();
  seams_.Advance(10);
  EXPECT_EQ(Selected(page_->cbbLogType), L"危险进程");
  EXPECT_EQ(page_->Model().RowCount(), 4);
}

TEST_F(SecurityLogPage, DeleteAsksThenReloads) {
  OpenShown();
  page_->SelectLogType(L"ARP拦截", 1);
  // The answer has to be in place before the action runs, as Execute does not return until the
  // question is answered.
  seams_.Answer(L"提示", ui::mrYes);
  ASSERT_TRUE(page_->actions.Find(L"actClear")->Execute());
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_NE(seams_.Shown()[0].text.find(L"确定要删除所有ARP拦截的日志吗？"), std::wstring::npos);
  ASSERT_EQ(AllArgs("DelLog").size(), 1u);
  EXPECT_EQ(AllArgs("DelLog")[0]["logtype"], "ARP拦截");
  // Two fetches from the start and two from the full reload after the deletion.
  EXPECT_EQ(AllArgs("GetLog").size(), 4u);
}

TEST_F(SecurityLogPage, WithoutTheEditRightNothingIsDeleted) {
  RefuseEditRight("本控制台没有修改数据的权限");
  // Being refused the right shows a message during the start, which needs its answer before the
  // page opens.
  seams_.Answer(L"提示", ui::mrOk);
  OpenShown();
  EXPECT_FALSE(page_->CanEditData());
  EXPECT_FALSE(page_->btnClear.Enabled());
  // False because the action itself is disabled, so DeleteLog is not reached and no question
  // appears.
  EXPECT_FALSE(page_->actions.Find(L"actClear")->Execute());
  EXPECT_TRUE(AllArgs("DelLog").empty());
  EXPECT_EQ(page_->Model().RowCount(), 40);  // reading goes on
}

}  // namespace

int main(int argc, char** argv) { return RunPageTests(argc, argv, L"SecurityLogPageTest"); }
