// The page model over the real service wrappers against the suite stand-in's demo cafe answers.
#include <gtest/gtest.h>

#include "KavoNetV4ServiceDataSnapConn.h"
#include "PageFakes.h"
#include "ServiceMethods.h"
#include "StandinControl.h"

using namespace pagetest;
using testing_suite::StandinControl;

namespace {

class PageStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinControl::Reset();
    DefineResources();
    download.SetServerIP(L"127.0.0.2");
    main.SetServerIP(L"127.0.0.2");
  }
  void TearDown() override { StandinControl::Reset(); }

  // The tests' download fixture answers another table; the page's comes from the peer.
  static void DefineResources() {
    StandinControl::Define("download", "TKnetDmMethods.GetKavoNetResource",
                           nlohmann::json::array({nlohmann::json::array({"ASQLText", "text"})}), "dataset",
                           {{"result", {{"$peer", "gamerespage:resources"}}}});
  }

  // The SQL text of every resource query on record, oldest first, so back() is the latest one.
  std::vector<std::string> ResourceQueries() {
    std::vector<std::string> out;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == "execute" && e["method"] == "TKnetDmMethods.GetKavoNetResource")
        out.push_back(e["args"]["ASQLText"].get<std::string>());
    return out;
  }

  std::vector<std::string> Executed() {
    std::vector<std::string> out;
    for (const auto& e : StandinControl::Record())
      if (e["event"] == "execute") out.push_back(e["method"].get<std::string>());
    return out;
  }

  // The order of these members matters: services takes the addresses of the two connections, and
  // model takes view and services. Each is therefore built after what it uses and destroyed before
  // it.
  TKavoNetDataSnapConn download;
  TServiceMethodsModule main;
  TWorkSpaceServices services{&download, &main};
  FakeView view;
  TWorkSpaceModel model{view, services};
};

// The exact sequence is checked, so an added, repeated or moved call in FirstLoad fails here even
// when the loaded data stays the same.
TEST_F(PageStandin, FirstLoadReadsTheCafeInOrder) {
  model.FirstLoad();
  EXPECT_EQ(Executed(), (std::vector<std::string>{
                            "TKnetDmMethods.GetCatalogNameList", "TKnetDmMethods.ViewerGetServiceGlobalStatus",
                            "TKnetDmMethods.GetKavoNetResource", "TSMMethodsModule.GetLocalGameDataSet",
                            "TKnetDmMethods.ViewerGetDownloadingList", "TKnetDmMethods.ViewerGetDownLoadSpeed",
                            "TKnetDmMethods.ViewerGetDownLoadedSize"}));
  EXPECT_EQ(model.CloudResAllData().size(), 35u);
  EXPECT_EQ(model.GameEditorAllData().size(), 25u);
  EXPECT_EQ(model.BarName(), L"星辰网咖");
  EXPECT_EQ(model.RowCount(TPageList::Download), 5);
  EXPECT_EQ(model.CellText(TPageList::Download, 0, col::Name), L"黑神话：悟空");
  EXPECT_EQ(view.status[3], L"3");
  EXPECT_EQ(model.CloudResCategory().front(), L"网络游戏");
  model.SelectTreeNode(model.Tree().RootOfGroup(tgCloud), -1, false);
  EXPECT_EQ(model.RowCount(TPageList::Cloud), 35);
}

TEST_F(PageStandin, NotificationsRereadOneRowOrAll) {
  model.FirstLoad();
  model.SelectTreeNode(model.Tree().RootOfGroup(tgCloud), -1, false);
  StandinControl::Send({{"cmd", "reset"}});  // clears the record; the peer's rows stay
  DefineResources();
  // The quotes in the name must arrive doubled, which keeps the whole name one SQL literal.
  // Undoubled, the condition would be true for every row. Two timer ticks follow, yet only one
  // query is expected, so a notification is used up once handled.
  model.OnStatusChanged(L"x' or '1'='1");
  model.OnListTimer();
  model.OnListTimer();
  std::vector<std::string> queries = ResourceQueries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0], "select * from KNet where Name = 'x'' or ''1''=''1'");
  EXPECT_EQ(model.CloudResAllData().size(), 35u);  // no such resource: nothing added, nothing lost
  // Two different names waiting at the same time lead to one query for the whole table, without a
  // where clause.
  model.OnStatusChanged(L"英雄联盟");
  model.OnStatusChanged(L"原神");
  model.OnListTimer();
  model.OnListTimer();
  EXPECT_EQ(ResourceQueries().back(), "select * from KNet");
}

TEST_F(PageStandin, ServiceGoingDownAndComingBack) {
  model.FirstLoad();
  model.OnServiceActive(true);
  StandinControl::Service("download", false);
  // The failed read raises the error count but must not empty the list already shown. The cloud
  // rows, loaded earlier, stay available too.
  model.OnListTimer();
  EXPECT_EQ(model.DownloadDataErrorCount(), 1);
  EXPECT_EQ(model.RowCount(TPageList::Download), 5);  // the last list stays
  model.SelectTreeNode(model.Tree().RootOfGroup(tgCloud), -1, false);
  EXPECT_EQ(model.RowCount(TPageList::Cloud), 35);
  StandinControl::Service("download", true);
  // No timer tick comes between: selecting the downloading node reads the list at once, and that
  // success sets the error count back to 0.
  model.SelectTreeNode(model.Tree().RootOfGroup(tgDownloading), -1, false);
  EXPECT_EQ(model.DownloadDataErrorCount(), 0);
  EXPECT_EQ(model.RowCount(TPageList::Download), 5);
}

}  // namespace
