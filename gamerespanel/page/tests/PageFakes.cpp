/*
 * Builds the tables the page model reads and plays the resource service. A query reaches
 * FakeServices::GetKavoNetResource, which logs it, runs the hook, picks the matching rows and
 * passes them to MakeResourceTable, whose table streams them and can break off midway. CafeRows
 * and CafeLocalGames supply the data, dated from FixedNow. ModelFixture gives a model the fixed
 * clock and its own tick, then reads lists and tree back through that model.
 */
#include "PageFakes.h"

#include <stdexcept>

#include "base/Text.h"

namespace pagetest {
namespace {

// Rows handed out one by one; with a limit, moving past it raises as a broken reply does.
class StreamedTable : public TDataSet {
 public:
  StreamedTable(std::vector<TFieldDef> defs, std::vector<std::vector<TFieldValue>> rows, int breakAfter)
      : rows_(std::move(rows)), breakAfter_(breakAfter) {
    SetFieldDefs(std::move(defs));
  }

 protected:
  // The limit is checked before the end, so a limit equal to the row count still raises. With a
  // limit of 1 and two rows, the first call returns row 0 and the second throws; a negative limit
  // turns the check off.
  bool FetchRow(std::vector<TFieldValue>& row) override {
    if (breakAfter_ >= 0 && next_ >= static_cast<std::size_t>(breakAfter_))
      throw std::runtime_error("connection reset while reading rows");
    if (next_ >= rows_.size()) return false;
    row = rows_[next_++];
    return true;
  }

 private:
  std::vector<std::vector<TFieldValue>> rows_;
  int breakAfter_;
  std::size_t next_ = 0;
};

TFieldDef Text(const wchar_t* name) { return {name, TFieldType::ftString, 255, {}}; }
TFieldDef Int(const wchar_t* name) { return {name, TFieldType::ftInteger, 0, {}}; }

// Values are matched to defs by position, so a new column needs its value at the same place in
// both lists. Sizes and file times travel as decimal text, versions and flags as integers.
std::unique_ptr<TDataSet> MakeResourceTable(const std::vector<TResRow>& rows, int breakAfter) {
  std::vector<TFieldDef> defs = {Text(L"Name"),        Text(L"Category"),        Text(L"Priority"),
                                 Text(L"ResSize"),     Text(L"UpdateTime"),      Text(L"CreateTime"),
                                 Text(L"LocalUpDateTime"), Int(L"Version"),      Int(L"DownLoaded"),
                                 Int(L"LocalVersion"), Text(L"ResRootPath"),     Int(L"Ranking"),
                                 Int(L"Vitality"),     Int(L"PublishState"),     Int(L"Origin"),
                                 Text(L"KeywordList"), Text(L"Reserve5")};
  std::vector<std::vector<TFieldValue>> values;
  for (const TResRow& r : rows)
    values.push_back({r.name, r.category, L"3", std::to_wstring(r.size), std::to_wstring(r.updateTime),
                      std::to_wstring(r.createTime), std::to_wstring(r.localUpdateTime), r.version, r.downloaded,
                      r.localVersion, r.path, r.ranking, r.vitality, r.publishState, r.origin, r.keywords, r.reserve5});
  auto ds = std::make_unique<StreamedTable>(std::move(defs), std::move(values), breakAfter);
  ds->Open();
  return ds;
}

// The name of "select * from KNet where Name = '...'", quotes undoubled; empty for all rows.
std::wstring QueriedName(const std::wstring& sql) {
  const std::wstring head = L"select * from KNet where Name = '";
  // The length check demands a closing quote apart from the opening one; without it a query ending
  // right at the head would pass the last test and make the substr length wrap.
  if (sql.rfind(head, 0) != 0 || sql.size() < head.size() + 1 || sql.back() != L'\'') return {};
  const std::wstring literal = sql.substr(head.size(), sql.size() - head.size() - 1);
  // A lone quote inside the literal would end it early: such a query selects something else.
  for (std::size_t i = 0; i < literal.size(); ++i)
    if (literal[i] == L'\'') {
      // O''Brien passes because the two quotes form a pair and the second is skipped; O'Brien
      // throws at its quote.
      if (i + 1 >= literal.size() || literal[i + 1] != L'\'') throw std::runtime_error("query breaks the literal");
      ++i;
    }
  return base::ReplaceAll(literal, L"''", L"'");
}

}  // namespace

std::unique_ptr<TDataSet> ResourceTable(const std::vector<TResRow>& rows) { return MakeResourceTable(rows, -1); }

std::unique_ptr<TDataSet> LocalGameTable(const std::vector<TLocalRow>& rows) {
  std::vector<TFieldDef> defs = {Int(L"ID"),         Text(L"Name"),      Text(L"Category"), Int(L"Priority"),
                                 Int(L"ClickRate"),  Int(L"Visual"),     Text(L"Kind"),     Text(L"KeywordList"),
                                 Int(L"Origin"),     Int(L"PublishState"), Text(L"StartFile"), Text(L"Reserve1")};
  std::vector<std::vector<TFieldValue>> values;
  for (const TLocalRow& r : rows)
    values.push_back({r.id, r.name, r.category, r.priority, r.clickRate, r.visual, L"1", L"", 0, 1,
                      L"game.exe", L"0"});
  auto ds = std::make_unique<TDataSet>(std::move(defs), std::move(values));
  ds->Open();
  return ds;
}

// Rows 0 to 4 are the ones the cloud list shows. Row 5 with publish state 4, row 6 with origin 2
// and row 7 with publish state 0 stay in the full data but out of that list. Tests change rows by
// index, so the order matters.
std::vector<TResRow> CafeRows() {
  const TDateTime now = FixedNow();
  // Three hours before noon is 09:00 of the same day, so it counts as updated today; a full day
  // back does not.
  const std::int64_t today = LocalFileTime(now - 3.0 / 24), yesterday = LocalFileTime(now - 1.0);
  const std::int64_t recent = LocalFileTime(now - 2.0), old = LocalFileTime(now - 30.0);
  std::vector<TResRow> rows(8);
  rows[0] = {L"英雄联盟", L"网络游戏", 3000, today, old, today, 5, 1, 5, L"E:\\网络游戏\\英雄联盟", 80, 900, 1, 0,
             L"lol|YXLM|orvoquitpop", L"1"};
  rows[1] = {L"植物大战僵尸", L"休闲游戏", 100, yesterday, recent, 0, 2, 0, 0, L"", 20, 300, 1, 0, L"ZWDZJS"};
  rows[2] = {L"网易云音乐", L"常用工具", 200, yesterday, old, yesterday, 7, 1, 6, L"E:\\工具\\网易云音乐", 10, 100, 1, 0,
             L"WYYYY", L"1"};
  rows[3] = {L"WinRAR", L"工具", 50, today, recent, yesterday, 3, 1, 3, L"E:\\工具\\WinRAR", 5, 50, 1, 0, L"YSRJ"};
  rows[4] = {L"O'Brien's Quest", L"单机游戏", 400, yesterday, old, 0, 1, 0, 0, L"", 40, 200, 1, 0, L""};
  rows[5] = {L"本地自制", L"网络游戏", 10, today, recent, today, 1, 1, 1, L"E:\\本地自制", 0, 0, 4, 0, L""};
  rows[6] = {L"外来游戏", L"网络游戏", 10, today, recent, 0, 1, 0, 0, L"", 0, 0, 1, 2, L""};
  rows[7] = {L"未发布", L"单机游戏", 10, today, recent, 0, 1, 0, 0, L"", 0, 0, 0, 0, L""};
  return rows;
}

std::vector<TLocalRow> CafeLocalGames() {
  return {{1, L"英雄联盟", L"网络游戏", 6, 120, 1},
          {2, L"网易云音乐", L"常用工具", 2, 15, 1},
          {3, L"WinRAR", L"工具", 1, 3, 0},
          {4, L"植物大战僵尸", L"休闲游戏"},  // not downloaded: dropped
          {0, L"无编号", L"网络游戏"}};        // no id: dropped
}

std::unique_ptr<TDataSet> FakeServices::GetKavoNetResource(const std::wstring& sqlText) {
  // Logged before the hook and the failure check, so nested calls and calls answered with null are
  // counted too.
  calls.push_back(L"GetKavoNetResource:" + sqlText);
  if (duringResourceCall) duringResourceCall();
  if (!resourcesUp) return nullptr;
  const std::wstring name = QueriedName(sqlText);
  std::vector<TResRow> selected;
  for (const TResRow& r : rows)
    if (name.empty() || r.name == name) selected.push_back(r);
  return MakeResourceTable(selected, breakAfterRows);
}

ModelFixture::ModelFixture() {
  SetNowSource(&ClockNow);
  // Reads tick through this on each call, so a test moves time by assigning tick; the fixture must
  // stay at its address while the model uses it.
  model.SetTickSource([this] { return tick; });
}

// The clock is set by a free function, not on the model, so it would outlast the fixture if left
// in place.
ModelFixture::~ModelFixture() { SetNowSource(nullptr); }

std::vector<std::wstring> ModelFixture::CloudNames() {
  std::vector<std::wstring> names;
  for (int i = 0; i < model.RowCount(TPageList::Cloud); ++i) names.push_back(model.CellText(TPageList::Cloud, i, col::Name));
  return names;
}

std::vector<std::wstring> ModelFixture::EditorNames() {
  std::vector<std::wstring> names;
  for (int i = 0; i < model.RowCount(TPageList::Editor); ++i)
    names.push_back(model.CellText(TPageList::Editor, i, col::Name));
  return names;
}

std::wstring ModelFixture::RootText(int group) {
  const int root = model.Tree().RootOfGroup(group);
  return root < 0 ? std::wstring() : model.Tree().Roots()[root].Text;
}

// NodeName drops the count for the comparison, but the returned text keeps it: asking for 工具 gives
// 工具(1).
std::wstring ModelFixture::ChildText(int group, const std::wstring& name) {
  const int root = model.Tree().RootOfGroup(group);
  if (root < 0) return {};
  for (const TTreeNodeData& c : model.Tree().Roots()[root].Children)
    if (TTreeModel::NodeName(c.Text) == name) return c.Text;
  return {};
}

void ModelFixture::Select(int group, const std::wstring& child, bool toggle) {
  const int root = model.Tree().RootOfGroup(group);
  // Stays -1 for an empty or unmatched child, which selects the root itself.
  int index = -1;
  const auto& children = model.Tree().Roots()[root].Children;
  for (std::size_t i = 0; i < children.size() && !child.empty(); ++i)
    if (TTreeModel::NodeName(children[i].Text) == child) index = static_cast<int>(i);
  model.SelectTreeNode(root, index, toggle);
}

}  // namespace pagetest
