// The hardware page against the suite stand-in's main service (the demo cafe's inventory from
// childhw_peers.py): the page form in this program, its timer on the test clock.
#include <set>

#include "PageTestSupport.h"
#include "base/Stream.h"
#include "base/Utf.h"
#include "ui/TesselListView.h"
#include "untExportHardWare.h"
#include "untWorkSpace.h"
#include "untdetail.h"

using namespace cafe;

namespace {

// Gives the index in the current display order, or -1 when no shown row has that name. A load or a
// sort can move rows, so the index must be asked for again afterwards.
int RowOf(const TfrmWorkSpace& page, const std::wstring& computer) {
  for (int i = 0; i < page.Model().RowCount(); ++i)
    if (page.Model().RowAt(i).displayName == computer) return i;
  return -1;
}

std::wstring MacOf(int n) { return base::Utf8ToWide(Mac(n)); }

// Drives the real form through its first show, its activation and its timer. Tests define the
// service's answers and the replies to dialogs before the step that needs them, then move the test
// clock to trigger a load.
class HardwarePage : public PageTest<TfrmWorkSpace> {
 protected:
  // Shown and active: the first load has run.
  void OpenLoaded() {
    Open();
    // The edit right is asked for during the first show, so seeing that call means the form has
    // got that far.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return Calls("AllowConsoleEditData") > 0; }));
    SetActive(true);
    // Activation sets the timer to 100 ms, so this advance reaches exactly the first tick and its
    // load.
    seams_.Advance(100);
  }
  // Adds to the selection and clears nothing; a test that needs a fresh selection has to deselect
  // first.
  void Select(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
      const int row = RowOf(*page_, name);
      ASSERT_GE(row, 0) << base::WideToUtf8(name);
      page_->lv_zichan.SetSelected(row, true);
    }
  }
};

TEST_F(HardwarePage, ShowsTheCafeWithChangedPartsInRed) {
  OpenLoaded();
  EXPECT_EQ(page_->Model().RowCount(), kCafeClients - 1);  // KF006 reads nothing but "WMI ERROR"
  EXPECT_EQ(page_->lv_zichan.ItemCount(), kCafeClients - 1);
  EXPECT_EQ(RowOf(*page_, L"KF006"), -1);
  // Lists the columns that must be marked for each client; an empty set means that no part may be
  // marked.
  struct Case {
    const wchar_t* name;
    std::set<int> changed;
  } cases[] = {{L"KF001", {}}, {L"KF003", {hcGpu}}, {L"KF011", {hcMemory, hcHdd}}, {L"KF020", {hcMemory, hcMbd}}};
  for (const Case& c : cases) {
    const int row = RowOf(*page_, c.name);
    ASSERT_GE(row, 0);
    // Starts at the CPU because the client column holds a name and not a part.
    for (int column = hcCpu; column < hcCount; ++column)
      EXPECT_EQ(HardwareCellChanged(*page_->Model().RowAt(row).data, column), c.changed.count(column) > 0)
          << base::WideToUtf8(c.name) << " column " << column;
  }
  const int kf1 = RowOf(*page_, L"KF001");
  EXPECT_EQ(page_->lv_zichan.ItemText(kf1, hcMemory), L"16G");
  EXPECT_EQ(page_->lv_zichan.ItemText(RowOf(*page_, L"KF020"), hcMemory), L"32G DDR4 3200");
  EXPECT_EQ(page_->lv_zichan.ColumnAlign(hcMemory), LVCFMT_RIGHT);  // "内存=-50"
}

// The house drawing asks the page for each cell's colour: a changed part is red, others are not.
TEST_F(HardwarePage, ChangedPartsAreDrawnInRed) {
  // The window has to be on screen before the load, since this test looks at drawn pixels.
  host_.Show();
  OpenLoaded();
  const int changed = RowOf(*page_, L"KF011"), plain = RowOf(*page_, L"KF001");
  ASSERT_GE(changed, 0);
  // Scrolls to the upper of the two rows, so that the lower one comes into view beneath it.
  TTesselListView::ScrollItemToTop(page_->lv_zichan, std::min(changed, plain));
  const ui::Picture shot = Capture(L"hardware_page.bmp");
  auto redPixels = [&](int row) {
    // The disk cell is measured because KF011 has a changed disk and KF001 has not. The limits
    // accept shades near pure red, as the smoothed edges of letters are not exactly RGB(255, 0,
    // 0).
    return CountPixels(shot, page_->lv_zichan, row, hcHdd, [](COLORREF c) {
      return GetRValue(c) > 180 && GetGValue(c) < 90 && GetBValue(c) < 90;
    });
  };
  EXPECT_GT(redPixels(changed), 10);
  EXPECT_EQ(redPixels(plain), 0);
}

TEST_F(HardwarePage, ADroppedClientGoesAndTheRowsStayWhileTheServiceIsDown) {
  OpenLoaded();
  const int shown = page_->Model().RowCount();
  // KF005 leaves the client list.
  json rows = json::array();
  // Builds names of three digits, such as KF007 for 7 and KF012 for 12, and leaves out number 5.
  // The padding holds for numbers below 100.
  for (int n = 1; n <= kCafeClients; ++n)
    if (n != 5) rows.push_back(json::array({Mac(n), "KF" + std::string(n < 10 ? "00" : "0") + std::to_string(n), ""}));
  StandinControl::Define("main", "TSMMethodsModule.GetClientList", Params({"AField", "Value", "AFieldType"}), "dataset",
                         {{"result", {{"columns", json::array({json::array({"mac", "text"}), json::array({"computer", "text"}),
                                                               json::array({"ip", "text"})})},
                                      {"rows", rows}}}});
  Reconnect();
  // 30000 ms is the interval between loads, so one refresh runs with the shortened list.
  seams_.Advance(30000);
  EXPECT_EQ(RowOf(*page_, L"KF005"), -1);
  EXPECT_EQ(page_->Model().RowCount(), shown - 1);

  // With the service stopped the load fails before any record is removed, so the count must stay
  // as it was.
  StandinControl::Service("main", false);
  seams_.Advance(30000);
  EXPECT_EQ(page_->Model().RowCount(), shown - 1);
  EXPECT_GE(RowOf(*page_, L"KF001"), 0);
  // A failed load does not end the refresh.
  StandinControl::Service("main", true);
  // Two intervals pass below but a single further call is enough, which leaves room for one tick
  // that still fails after the restart.
  const int before = Calls("GetClientList");
  seams_.Advance(30000);
  seams_.Advance(30000);
  EXPECT_GE(Calls("GetClientList"), before + 1);
  EXPECT_EQ(page_->Model().RowCount(), shown - 1);
}

// KF001 and KF002 are selected as well but carry no change, so just two MACs may reach the
// service.
TEST_F(HardwarePage, AcceptsExactlyTheChangedRowsOfTheSelection) {
  OpenLoaded();
  Select({L"KF001", L"KF003", L"KF011", L"KF002"});
  ASSERT_TRUE(page_->actions.Find(L"actAccept")->Execute());
  std::set<std::string> sent;
  // Each call carries one MAC. The set makes the comparison independent of the display order.
  for (const auto& args : AllArgs("AcceptChange")) sent.insert(args["AmacList"].get<std::string>());
  EXPECT_EQ(sent, (std::set<std::string>{Mac(3), Mac(11)}));
  EXPECT_FALSE(page_->Model().Find(MacOf(3))->AnyChanged());
  EXPECT_FALSE(page_->Model().Find(MacOf(11))->AnyChanged());
  // KF020 has changes too but was not selected, so its flags must survive.
  EXPECT_TRUE(page_->Model().Find(MacOf(20))->AnyChanged());
  // The service took them as the new reference: the next load marks nothing there.
  seams_.Advance(30000);
  EXPECT_FALSE(page_->Model().Find(MacOf(11))->AnyChanged());

  // Unchanged rows alone send nothing.
  TTesselListView::DeselectAll(page_->lv_zichan);
  Select({L"KF001"});
  // The action is disabled for a selection without changes, and executing a disabled action
  // answers false.
  EXPECT_FALSE(page_->actions.Find(L"actAccept")->Execute());
  // Still the two calls from before. This also rules out that a MAC was sent twice, which the set
  // above would hide.
  EXPECT_EQ(AllArgs("AcceptChange").size(), 2u);
}

TEST_F(HardwarePage, AFailedAcceptIsReportedOnce) {
  OpenLoaded();
  // Makes the service answer false for every MAC without breaking the connection.
  StandinControl::Define("main", "TSMMethodsModule.AcceptChange", Params({"AmacList"}), "boolean", {{"result", false}});
  Select({L"KF003", L"KF011"});
  seams_.Answer(L"提交失败", ui::mrOk);
  ASSERT_TRUE(page_->actions.Find(L"actAccept")->Execute());
  // The first failure does not stop the loop, so both records are tried, yet a single message box
  // follows.
  EXPECT_EQ(AllArgs("AcceptChange").size(), 2u);
  ASSERT_EQ(seams_.Shown().size(), 1u);
  EXPECT_NE(seams_.Shown()[0].text.find(L"确认硬件变更信息时发生错误，请检查网络！"), std::wstring::npos);
  EXPECT_TRUE(page_->Model().Find(MacOf(3))->AnyChanged());
}

TEST_F(HardwarePage, WithoutTheEditRightNothingIsAccepted) {
  // Has to be set up before the form opens, because the right is asked for once during the first
  // show.
  RefuseEditRight("本控制台没有修改数据的权限");
  seams_.Answer(L"提示", ui::mrOk);
  OpenLoaded();
  EXPECT_FALSE(page_->CanEditData());
  EXPECT_FALSE(page_->btnDetail.Enabled());
  Select({L"KF011"});
  EXPECT_FALSE(page_->actions.Find(L"actAccept")->Execute());
  // Starts as true so that the test fails if the dialog never appears.
  bool acceptEnabled = true;
  seams_.Answer(L"客户机硬件资产", [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrm_DetailInfo&>(form);
    acceptEnabled = dialog.btnAccept->Enabled();
    // A disabled button ignores the click, so the form must be closed by the explicit result
    // below. The absence of any AcceptChange call at the end confirms it.
    SendMessageW(dialog.btnAccept->Handle(), BM_CLICK, 0, 0);
    form.SetModalResult(ui::mrCancel);
  });
  ASSERT_TRUE(page_->actions.Find(L"actDetail")->Execute());
  EXPECT_FALSE(acceptEnabled);
  EXPECT_TRUE(AllArgs("AcceptChange").empty());
}

TEST_F(HardwarePage, DetailsShowTheReferenceBesideTheCurrentPartsAndAccept) {
  OpenLoaded();
  Select({L"KF011"});
  std::vector<std::wstring> memoryRow;
  int columns = 0;
  seams_.Answer(L"客户机硬件资产", [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrm_DetailInfo&>(form);
    columns = dialog.lvDetail.ColumnCount();
    // Row 1 is the memory. Its cells are the part, the reference and the current text; the
    // reference column is there because the record has changes.
    for (int c = 0; c < columns; ++c) memoryRow.push_back(dialog.lvDetail.ItemText(1, c));
    SendMessageW(dialog.btnAccept->Handle(), BM_CLICK, 0, 0);
  });
  ASSERT_TRUE(page_->actions.Find(L"actDetail")->Execute());
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(memoryRow, (std::vector<std::wstring>{L"内存", L"8G", L"16G"}));
  // The page load also calls this method, with an empty list for all clients, so the dialog's own
  // request is the last one.
  EXPECT_EQ(AllArgs("GetFirstHardWare").back()["maclist"], Mac(11));
  EXPECT_EQ(AllArgs("AcceptChange").size(), 1u);
  // The dialog's result has to be carried back into the page's record, without waiting for the
  // next load.
  EXPECT_FALSE(page_->Model().Find(MacOf(11))->AnyChanged());
}

TEST_F(HardwarePage, ExportWritesAnEscapedGbkPageIntoTheChosenFolder) {
  OpenLoaded();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"hwexport_test";
  // The name typed below is "<b>星海../网咖": the characters <, > and / each become an underscore and
  // the dots stay.
  const std::wstring target = folder + L"\\_b_星海.._网咖配置清单表.html";
  // Removes a leftover of an earlier run, so the bytes read below can only come from this export.
  DeleteFileW(target.c_str());
  // The picked file name differs from the expected one on purpose: just its folder may be used.
  seams_.AnswerFile(ui::FileDialogKind::Save, folder + L"\\whatever.html");
  seams_.Answer(L"导出硬件配置", [&](ui::Form& form) {
    auto& dialog = dynamic_cast<TFrmExport&>(form);
    EXPECT_EQ(dialog.lvGroups.ItemCount(), 3);  // the cafe's two rooms, and KF006's "WMI ERROR"
    dialog.edtNetbarName.SetText(L"<b>星海../网咖");
    SendMessageW(dialog.btnExport->Handle(), BM_CLICK, 0, 0);
  });
  // Answering no keeps the finished page from being opened in a browser.
  seams_.Answer(L"提示", ui::mrNo);
  ASSERT_TRUE(page_->actions.Find(L"actExport")->Execute());
  ASSERT_FALSE(seams_.Shown().empty());
  EXPECT_NE(seams_.Shown().back().text.find(target), std::wstring::npos);

  std::string bytes;
  {
    // The stream lives in its own block, so the file is closed before it is deleted.
    TFileStream file(target, fmOpenRead);
    bytes.resize(static_cast<size_t>(file.Size()));
    file.Read(bytes.data(), file.Size());
  }
  EXPECT_NE(bytes.find("charset=gbk"), std::string::npos);
  EXPECT_NE(bytes.find("&lt;b&gt;"), std::string::npos);
  EXPECT_EQ(bytes.find("<b>"), std::string::npos);
  EXPECT_NE(bytes.find("\xC5\xE4\xD6\xC3"), std::string::npos);  // 配置 in GBK
  DeleteFileW(target.c_str());
  // Removes the folder only when it is empty, so a stray second file would stay behind.
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunPageTests(argc, argv, L"HardwarePageTest"); }
