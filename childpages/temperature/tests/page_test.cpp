// The temperature page against the suite stand-in's main service: the page form in this program,
// its timer on the test clock, its boxes answered by the test.
#include <string>

#include "PageTestSupport.h"
#include "base/Utf.h"
#include "untWorkSpace.h"

using nlohmann::json;
using testing_suite::StandinControl;
using namespace cafe;

namespace {

// Gives the first match, or -1 when the client has no row. Passed on to Row, -1 makes vector::at
// throw, so a missing client fails the test instead of reading outside the list.
int RowOf(const TfrmWorkSpace& page, const std::wstring& computer) {
  for (int i = 0; i < page.Model().RowCount(); ++i)
    if (page.Model().Row(i).computer == computer) return i;
  return -1;
}

// A timer callback takes no context pointer, so the page to release is handed over here and must
// be set before the timer fires.
std::unique_ptr<TfrmWorkSpace>* gReleaseTarget = nullptr;

void CALLBACK ReleasePage(HWND, UINT, UINT_PTR id, DWORD) {
  // A Windows timer repeats until it is killed. It was set without a window, so the id passed in
  // is the one to kill.
  KillTimer(nullptr, id);
  gReleaseTarget->reset();
}

class TemperaturePage : public PageTest<TfrmWorkSpace> {
 protected:
  // Creates and shows the page as the host does; the first-show steps run.
  void Open() {
    PageTest::Open();
    // The edit-right call shows that the first-show steps are under way; the Pump after it handles
    // messages still queued.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Calls("AllowConsoleEditData") > 0; }));
    ui::testing::Pump();
  }
};

TEST_F(TemperaturePage, ShowsTheCafeWithHotReadingsInRed) {
  Open();
  SetActive(true);
  // The first tick falls within 100 ms of activation on the test clock; later ones follow every
  // 5000 ms.
  seams_.Advance(100);
  ASSERT_EQ(page_->Model().RowCount(), kReportingClients);
  EXPECT_EQ(page_->lv_HW.ItemCount(), kReportingClients);
  EXPECT_EQ(RowOf(*page_, L"KF008"), -1);  // switched off: no readings at all

  const TMaxTemperatureRecord& hot = page_->Model().Row(RowOf(*page_, L"KF003"));
  const TMaxTemperatureRecord& cool = page_->Model().Row(RowOf(*page_, L"KF001"));
  EXPECT_EQ(page_->TemperatureSet().cpualarm, 80000);
  EXPECT_TRUE(CellAlarmed(hot, tcCpu, page_->TemperatureSet()));
  EXPECT_FALSE(CellAlarmed(cool, tcCpu, page_->TemperatureSet()));
  // Merging a reading raises the peak when needed, so the peak can never lie below the current
  // value.
  EXPECT_GE(hot.cpuMax, hot.Cpu);
  // The list asks the page for its texts.
  EXPECT_EQ(page_->lv_HW.ItemText(RowOf(*page_, L"KF001"), tcClient), L"KF001");
  EXPECT_EQ(page_->lv_HW.ItemText(RowOf(*page_, L"KF003"), tcCpu), TemperatureText(hot.Cpu));

  seams_.Advance(5000);
  EXPECT_EQ(Calls("GetClientList"), 2);
  EXPECT_EQ(Calls("GetMaxTempInfo"), 1);  // peaks once, until something asks for them again
}

TEST_F(TemperaturePage, ADeactivationDuringASlowFetchHolds) {
  // The second round leaves the page shown and serves as a control: it proves that ticks do go on
  // after a slow fetch when nothing hides the page.
  for (bool deactivate : {true, false}) {
    SCOPED_TRACE(deactivate ? "hidden during the fetch" : "left shown");
    Restart();
    Open();
    SetActive(true);
    StandinControl::Script("TSMMethodsModule.GetHardWareTemp", {{"delay_ms", 600}}, 1);
    // Queued now, handled while the tick waits for the slow fetch.
    if (deactivate) PostMessageW(page_->Handle(), WM_INTERNAL_SETACTIVE, 0, 0);
    seams_.Advance(100);
    EXPECT_EQ(Calls("GetHardWareTemp"), 1);
    seams_.Advance(20000);
    // One tick has run, and 20000 ms hold four more at 5000 ms each, which makes 5; a hidden page
    // stays at 1.
    EXPECT_EQ(Calls("GetClientList"), deactivate ? 1 : 5);
    page_.reset();
  }
}

TEST_F(TemperaturePage, ReleasingThePageDuringAFetchLeavesTheTickHarmless) {
  Open();
  SetActive(true);
  StandinControl::Script("TSMMethodsModule.GetHardWareTemp", {{"delay_ms", 800}}, 1);
  gReleaseTarget = &page_;
  // The host releases the page from a message handled inside the fetch's wait.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, ReleasePage);
  ASSERT_NE(timer, 0u);
  seams_.Advance(100);
  // Shows that the release did happen during Advance; without it the counts below would prove
  // nothing.
  EXPECT_EQ(page_, nullptr);
  EXPECT_EQ(Calls("GetHardWareTemp"), 1);
  seams_.Advance(20000);
  // Four more ticks would fit into the 20000 ms, so a count of 1 means the timer ended with the
  // page.
  EXPECT_EQ(Calls("GetClientList"), 1);
}

TEST_F(TemperaturePage, WithoutTheEditRightNothingChangesServerData) {
  StandinControl::Define("main", "TSMMethodsModule.AllowConsoleEditData", nlohmann::json::array(), "text",
                         {{"result", "本控制台没有修改数据的权限"}});
  // Queued before Open, because the box with the refusal comes up during the first-show steps.
  seams_.Answer(L"提示", ui::mrOk);
  Open();
  ASSERT_FALSE(seams_.Shown().empty());
  EXPECT_NE(seams_.Shown()[0].text.find(L"本控制台没有修改数据的权限"), std::wstring::npos);
  EXPECT_FALSE(page_->CanEditData());
  EXPECT_FALSE(page_->chkStopMonitor.Enabled());
  EXPECT_FALSE(page_->btnAlarmSet.Enabled());

  seams_.Answer(L"提示", ui::mrOk);
  SetActive(true);
  seams_.Advance(100);
  ASSERT_GT(page_->Model().RowCount(), 1);
  // With a row selected, the reset cannot be refused merely for lack of a selection.
  page_->lv_HW.SetSelected(0, true);
  EXPECT_FALSE(page_->actions.Find(L"actAlarmSet")->Execute());
  EXPECT_FALSE(page_->actions.Find(L"actResetPeaks")->Execute());
  page_->chkStopMonitor.SetChecked(true);
  // Calls the handler directly, so the refusal is tested in the handler and not just through the
  // disabled control.
  page_->chkStopMonitor.onClick();
  ui::testing::Pump();
  EXPECT_EQ(Calls("SetTempretureStatus"), 0);
  EXPECT_EQ(Calls("ClearMaxTempInfo"), 0);
  EXPECT_EQ(Calls("GetTemperatureSet"), 1);  // only the page's own read: no dialog opened
}

// Monitoring counts as off only when the service says so: a failed call leaves the stop box clear
// and the alarm button enabled.
TEST_F(TemperaturePage, MonitoringCountsAsOnWhenTheStatusCallFails) {
  struct Case {
    const char* name;
    nlohmann::json script;  // the status call's behaviour, null: answers off
    bool stopChecked;
  } cases[] = {
      {"call raises", {{"error", {{"message", "Remote error: lost"}}}}, false},
      {"monitoring off", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    if (c.script.is_null())
      StandinControl::Define("main", "TSMMethodsModule.SetTempretureStatus", json::array({json::array({"Status", "boolean"})}), "boolean",
                             {{"result", true}});
    if (c.script.is_null()) {
      StandinControl::Define("main", "TSMMethodsModule.GetTempretureStatus", nlohmann::json::array(), "boolean",
                             {{"result", false}});
    } else {
      StandinControl::Script("TSMMethodsModule.GetTempretureStatus", c.script, 1);
    }
    Open();
    EXPECT_EQ(Calls("GetTempretureStatus"), 1);
    EXPECT_EQ(page_->chkStopMonitor.Checked(), c.stopChecked);
    EXPECT_EQ(page_->btnAlarmSet.Enabled(), !c.stopChecked);
    page_.reset();
  }
}

TEST_F(TemperaturePage, ResetPeaksSendsTheSelectedClients) {
  Open();
  SetActive(true);
  seams_.Advance(100);
  ASSERT_GT(page_->Model().RowCount(), 3);
  // These references stay valid through the reset because the model holds each record by
  // unique_ptr, so the same objects can be checked before and after.
  const TMaxTemperatureRecord& first = page_->Model().Row(1);
  const TMaxTemperatureRecord& second = page_->Model().Row(3);
  // Without a peak above zero beforehand, the zeros checked after the reset would mean nothing.
  ASSERT_GT(first.cpuMax, 0u);
  page_->lv_HW.SetSelected(1, true);
  page_->lv_HW.SetSelected(3, true);
  // Two boxes share this caption: first the question, answered with yes, then the success notice,
  // closed with OK.
  seams_.Answer(L"重置峰值", ui::mrYes);
  seams_.Answer(L"重置峰值", ui::mrOk);
  EXPECT_TRUE(page_->actions.Find(L"actResetPeaks")->Execute());
  // The MACs go out as one comma-separated text in row order.
  EXPECT_EQ(AllArgs("ClearMaxTempInfo").back()["AmacList"], base::WideToUtf8(first.Mac + L"," + second.Mac));
  EXPECT_EQ(first.cpuMax + first.gpuMax + first.hddMax + first.mbdMax, 0u);
  EXPECT_EQ(second.cpuMax, 0u);
  ASSERT_EQ(seams_.Shown().size(), 2u);
  EXPECT_NE(seams_.Shown()[1].text.find(L"重置峰值成功！"), std::wstring::npos);

  // The next tick fetches the peaks again.
  seams_.Advance(5000);
  // One fetch from the first tick and one caused by the reset; without a reset the count stays at
  // 1, as the first page test checks.
  EXPECT_EQ(Calls("GetMaxTempInfo"), 2);
}

}  // namespace

int main(int argc, char** argv) { return RunPageTests(argc, argv, L"TemperaturePageTest"); }
