/*
 * Exercises TDataSet on small tables built in memory: walking rows, finding fields, converting
 * values and rejecting bad rows. Most tests follow the same path: construct, Open(), then read the
 * current row through its fields. LazyDataSet replaces the ready-made rows with an overridden
 * FetchRow(), which shows when the base class asks for the next row.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "base/DataSet.h"

namespace {

// Row literals in the tests list their values in this column order, and Fields(n) counts it from
// 0. Workgroup alone has a display label, so the other columns show their name instead.
std::vector<TFieldDef> Columns() {
  return {{L"ID", TFieldType::ftInteger, 0, L""},
          {L"Workgroup", TFieldType::ftString, 50, L"工作组"},
          {L"Size", TFieldType::ftLargeint, 0, L""},
          {L"Online", TFieldType::ftBoolean, 0, L""},
          {L"Rate", TFieldType::ftFloat, 0, L""},
          {L"When", TFieldType::ftDateTime, 0, L""},
          {L"Blob", TFieldType::ftBytes, 0, L""}};
}

TEST(DataSet, WalksRowsAndFindsFieldsIgnoringCase) {
  TDataSet ds(Columns(), {{10, L"Alpha", int64_t(1) << 40, true, 1.5, TFieldValue::DateTime(46371.5), TBytes{'a', 'b'}},
                          {2, L"Beta", TFieldValue::Null(), false, TFieldValue::Null(), TFieldValue::Null(),
                           TFieldValue::Null()}});
  EXPECT_FALSE(ds.Active());
  // Moving the cursor needs an open data set; before Open() it raises.
  EXPECT_ANY_THROW(ds.First());
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldCount(), 7);
  std::vector<std::wstring> seen;
  // RecNo() counts from 1, so the rows come out as "1:Alpha" and "2:Beta".
  for (ds.First(); !ds.Eof(); ds.Next()) {
    seen.push_back(std::to_wstring(ds.RecNo()) + L":" + ds.FieldByName(L"workgroup").AsString());
  }
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"1:Alpha", L"2:Beta"}));
  // FindField() answers an unknown name with null, where FieldByName() raises.
  EXPECT_EQ(ds.FindField(L"missing"), nullptr);
  EXPECT_ANY_THROW(ds.FieldByName(L"missing"));
  EXPECT_EQ(ds.Fields(1).DisplayLabel(), L"工作组");
  EXPECT_EQ(ds.Fields(0).DisplayLabel(), L"ID");
  ds.Close();
  // After Close() a read raises rather than returning a value from the last row.
  EXPECT_ANY_THROW(ds.Fields(0).AsString());
}

TEST(DataSet, ConvertsValuesSensibly) {
  // The first row holds a value in each column; the second is null except for the text "x", which
  // is not a number.
  TDataSet ds(Columns(), {{10, L"42", int64_t(1) << 40, true, 2.25, TFieldValue::DateTime(46371.5), TBytes{'a', 'b'}},
                          {TFieldValue::Null(), L"x", TFieldValue::Null(), TFieldValue::Null(), TFieldValue::Null(),
                           TFieldValue::Null(), TFieldValue::Null()}});
  ds.Open();
  EXPECT_EQ(ds.FieldByName(L"id").AsString(), L"10");
  EXPECT_EQ(ds.FieldByName(L"Workgroup").AsInteger(), 42);
  EXPECT_EQ(ds.FieldByName(L"Size").AsInt64(), int64_t(1) << 40);
  // 2^40 does not fit in 32 bits, so the narrow read raises instead of cutting the value off.
  EXPECT_ANY_THROW(ds.FieldByName(L"Size").AsInteger());
  EXPECT_EQ(ds.FieldByName(L"Size").AsString(), L"1099511627776");
  EXPECT_TRUE(ds.FieldByName(L"Online").AsBoolean());
  EXPECT_EQ(ds.FieldByName(L"Online").AsString(), L"True");
  EXPECT_EQ(ds.FieldByName(L"Rate").AsString(), L"2.25");
  // 2.25 becomes 2, which rounding and truncation would both give.
  EXPECT_EQ(ds.FieldByName(L"Rate").AsInteger(), 2);
  EXPECT_EQ(ds.FieldByName(L"When").AsDateTime(), 46371.5);
  EXPECT_EQ(ds.FieldByName(L"Blob").AsBytes(), (TBytes{'a', 'b'}));
  EXPECT_EQ(ds.FieldByName(L"Blob").AsString(), L"ab");
  ds.Next();
  // A null reads as the neutral value of the type asked for (empty text, 0, false), while text
  // that is no number still raises.
  EXPECT_TRUE(ds.FieldByName(L"ID").IsNull());
  EXPECT_EQ(ds.FieldByName(L"ID").AsString(), L"");
  EXPECT_EQ(ds.FieldByName(L"ID").AsInteger(), 0);
  EXPECT_FALSE(ds.FieldByName(L"Online").AsBoolean());
  EXPECT_EQ(ds.FieldByName(L"When").AsDateTime(), 0);
  EXPECT_ANY_THROW(ds.FieldByName(L"Workgroup").AsInteger());
}

TEST(DataSet, TextConversions) {
  // Each text is read both as a float and as a date. Blanks around a number are accepted, a time
  // adds its share of a day (06:00 is 0.25), and 2026-02-30 raises because that day does not
  // exist.
  struct Case {
    const wchar_t* text;
    std::optional<double> asFloat;  // nullopt: raises
    std::optional<TDateTime> asDate;
  } cases[] = {
      {L"3.5", 3.5, std::nullopt},
      {L" 7 ", 7, std::nullopt},
      {L"2026-12-15", std::nullopt, 46371},
      {L"2026/12/15 12:00:00", std::nullopt, 46371.5},
      {L"2026-12-15 06:00", std::nullopt, 46371.25},
      {L"2026-02-30", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    TDataSet ds({{L"v", TFieldType::ftString, 20, L""}}, {{c.text}});
    ds.Open();
    TField& f = ds.Fields(0);
    if (c.asFloat) {
      EXPECT_EQ(f.AsFloat(), *c.asFloat) << c.text;
    } else {
      EXPECT_ANY_THROW(f.AsFloat()) << c.text;
    }
    if (c.asDate) {
      EXPECT_DOUBLE_EQ(f.AsDateTime(), *c.asDate) << c.text;
    } else {
      EXPECT_ANY_THROW(f.AsDateTime()) << c.text;
    }
  }
}

TEST(DataSet, RejectsRowsOfTheWrongWidth) {
  // One column is defined but the row has two values, so the constructor raises.
  EXPECT_ANY_THROW(TDataSet({{L"a", TFieldType::ftInteger, 0, L""}}, {{1, 2}}));
}

// A reader that hands over rows one by one, as a remote table reader does.
class LazyDataSet : public TDataSet {
 public:
  // Queues the values 0 to rows - 1, so a row's value is its zero-based position.
  explicit LazyDataSet(int rows) {
    SetFieldDefs({{L"n", TFieldType::ftInteger, 0, L""}});
    for (int i = 0; i < rows; ++i) pending_.push_back(i);
  }
  // Counts the rows handed over, so a test can tell fetching from cursor movement.
  int fetched = 0;

 protected:
  // Returning false signals the end of the data and leaves row untouched.
  bool FetchRow(std::vector<TFieldValue>& row) override {
    if (pending_.empty()) return false;
    row = {pending_.front()};
    pending_.pop_front();
    ++fetched;
    return true;
  }

 private:
  std::deque<int32_t> pending_;
};

TEST(DataSet, FetchesRowsLazily) {
  LazyDataSet ds(3);
  ds.Open();
  // Open() already fetches the first row, so Eof() and the fields are valid at once.
  EXPECT_EQ(ds.fetched, 1);
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 0);
  ds.Next();
  EXPECT_EQ(ds.fetched, 2);
  // Two rows have been fetched here and the reader supplies no total, so counting has to fetch the
  // rest.
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 1);  // counting does not move the cursor
  ds.Next();
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  // The first Next() reaches row 3 and the second passes the end; RecNo() stays at 3.
  EXPECT_EQ(ds.RecNo(), 3);

  LazyDataSet empty(0);
  empty.Open();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.IsEmpty());
  // With no rows Open() still succeeds, but there is no current row to read from.
  EXPECT_ANY_THROW(empty.Fields(0).AsString());
}

}  // namespace
