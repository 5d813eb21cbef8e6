/*
 * Keeps which columns of a list are shown and how wide they are, stores the visibility in an ini
 * file and lets the user change it in a modal dialog. The column data is the source; the sorted
 * list of hidden captions is derived from it and rebuilt after reading or writing the file. A page
 * usually saves the widths, shows the dialog and then refreshes the list, because the widths are
 * matched to list columns through the current visibility.
 */
#include "ColumnManager.h"

#include "KSGlobalParams.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Format.h"
#include "base/IniFiles.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Menu.h"

TColumnManager::TColumnManager(const std::vector<TColumnInfo>& columns, std::wstring iniSection, std::wstring iniFileName)
    : FIniFileName(std::move(iniFileName)), FIniSection(std::move(iniSection)), FDlgHint(L"请选择将显示在列表上的列：") {
  // Equal captions collapse into one entry, so hiding either of two columns with the same caption
  // makes GetShown report both as hidden.
  FCaptionNotShown.SetSorted(true);
  FCaptionNotShown.SetDuplicates(TDuplicates::dupIgnore);
  for (const TColumnInfo& info : columns) FColumnData.emplace_back(info);
  RebuildHiddenCaptions();
  if (FIniFileName.empty()) FIniFileName = GlobalParams().ServerDataDir() + L"Options.ini";
}

// The reference gives direct access to the column. A visibility changed through it reaches
// GetShown only at the next ReadFromIni or WriteToIni, which rebuild the hidden captions.
TColumnData& TColumnManager::GetData(int index) {
  if (index < 0 || index >= Count()) throw base::Error(base::Format(L"List index out of bounds (%d)", index));
  return FColumnData[static_cast<size_t>(index)];
}

// A caption that belongs to no column counts as shown, since only hidden ones are listed.
bool TColumnManager::GetShown(std::wstring_view caption) const {
  int index = 0;
  return !FCaptionNotShown.Find(caption, index);
}

void TColumnManager::RebuildHiddenCaptions() {
  FCaptionNotShown.Clear();
  for (const TColumnData& data : FColumnData)
    if (!data.Shown()) FCaptionNotShown.Add(data.Caption());
}

void TColumnManager::ReadFromIni() {
  // Without a file the current visibility stays as it is; with a file, a missing key falls back to
  // the column's default, not to its current state.
  if (!base::FileExists(FIniFileName)) return;
  TMemIniFile ini(FIniFileName);
  for (TColumnData& data : FColumnData) data.SetShown(ini.ReadBool(FIniSection, data.IniIdent(), data.Default()));
  RebuildHiddenCaptions();
}

void TColumnManager::WriteToIni() {
  TMemIniFile ini(FIniFileName);
  for (const TColumnData& data : FColumnData) ini.WriteInteger(FIniSection, data.IniIdent(), data.Shown() ? 1 : 0);
  // The values are held in memory until this call writes them to disk.
  ini.UpdateFile();
  RebuildHiddenCaptions();
}

void TColumnManager::SaveColumnsWidth(ui::ListView& list) {
  const int columns = list.ColumnCount();
  int k = 0;
  for (TColumnData& data : FColumnData) {
    if (!data.Shown()) continue;
    // k counts shown columns, starting at list column 1. With A shown, B hidden and C shown, A
    // takes the width of list column 1 and C that of column 2. Call this before changing
    // visibility, or the widths land on the wrong columns.
    if (++k >= columns) break;
    data.SetWidth(list.ColumnWidth(k));
  }
}

void TColumnManager::RefreshListView(ui::ListView& list) {
  list.BeginUpdate();
  // Runs from the end because deleting a column shifts the indexes of those after it.
  for (int column = list.ColumnCount() - 1; column >= 1; --column) list.DeleteColumn(column);
  for (const TColumnData& data : FColumnData)
    if (data.Shown()) list.AddColumn(data.Caption(), data.Width(), data.Alignment());
  list.EndUpdate();
}

namespace {

// The dialog with one check box per column, entry i standing for column i of the manager. It does
// not change the manager: ShowSetupDlg reads the check marks after OK, so Cancel needs nothing
// undone.
class TFrmSelectShowColumn : public ui::Form {
 public:
  explicit TFrmSelectShowColumn(TColumnManager& manager) : manager_(manager) {}

  void Build(HWND owner) {
    Create({owner, L"选择需要显示的列", 306, 340, false, false, false});
    SetColor(GetSysColor(COLOR_BTNFACE));
    font_ = ui::MakeFont(L"宋体", 9);
    PlaceOver(owner);
    lblHint_.Create({Handle(), {20, 20, 20 + 192 + 60, 37}, manager_.DlgHint()});
    chklstColumn_.Create({Handle(), {20, 43, 20 + 249, 43 + 268}, true, false, false, false});
    // A 1 x 17 image list sets the entry height; the form frees it, not the list.
    SetWindowLongW(chklstColumn_.Handle(), GWL_STYLE, GetWindowLongW(chklstColumn_.Handle(), GWL_STYLE) | LVS_SHAREIMAGELISTS);
    chklstColumn_.SetSmallImages(rowHeight_.Handle());
    chklstColumn_.AddColumn(L"", 249 - 24);
    btnOK_.Create({Handle(), {128, 312, 128 + 75, 312 + 25}, L"确定", ui::mrOk});
    btnCancel_.Create({Handle(), {213, 312, 213 + 75, 312 + 25}, L"取消", ui::mrCancel});
    btnDefault_.Create({Handle(), {22, 312, 22 + 75, 312 + 25}, L"恢复默认"});
    btnDefault_.onClick = [this] { OnDefaultClick(); };
    SetDefaultButton(&btnOK_);
    SetCancelButton(&btnCancel_);
    for (ui::Control* c : std::initializer_list<ui::Control*>{&lblHint_, &chklstColumn_, &btnOK_, &btnCancel_, &btnDefault_})
      c->SetFont(font_.get());
    for (int i = 0; i < manager_.Count(); ++i) {
      chklstColumn_.AddItem(manager_.GetData(i).Caption());
      chklstColumn_.SetChecked(i, manager_.GetData(i).Shown());
    }
    chklstColumn_.SetFocus();
  }

  bool EntryChecked(int index) const { return chklstColumn_.Checked(index); }

 private:
  // Changes the check marks alone; the defaults take effect when the user confirms.
  void OnDefaultClick() {
    for (int i = 0; i < manager_.Count(); ++i) chklstColumn_.SetChecked(i, manager_.GetData(i).Default());
  }

  // Centred over the owner (the page's main form), kept on its monitor's work area.
  void PlaceOver(HWND owner) {
    RECT self = Bounds();
    const int w = self.right - self.left, h = self.bottom - self.top;
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // The starting position when there is no owner or its rectangle is empty.
    int x = (area.left + area.right - w) / 2, y = (area.top + area.bottom - h) / 2;
    RECT rc;
    if (owner && GetWindowRect(owner, &rc) && !IsRectEmpty(&rc)) {
      x = (rc.left + rc.right - w) / 2;
      y = (rc.top + rc.bottom - h) / 2;
    }
    // With a work area from 0 to 1920 and a form 306 wide, x = 1800 becomes 1614. The outer max
    // lets the left edge win if the form is wider than the area.
    x = std::max<int>(area.left, std::min<int>(x, area.right - w));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - h));
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  TColumnManager& manager_;
  // The font and the image list are declared before the controls that use them, so they are
  // destroyed after them.
  base::UniqueFont font_;
  ui::ImageList rowHeight_{1, 17};
  ui::Label lblHint_;
  ui::ListView chklstColumn_;
  ui::Button btnOK_, btnCancel_, btnDefault_;
};

}  // namespace

bool TColumnManager::ShowSetupDlg() {
  auto form = std::make_unique<TFrmSelectShowColumn>(*this);
  // Has to come before Build, which copies the visibility into the check boxes. Changes not yet
  // written to an existing file are replaced by its contents, also when the user then cancels.
  ReadFromIni();
  form->Build(GetActiveWindow());
  if (form->ShowModal() != ui::mrOk) return false;
  for (int i = 0; i < Count(); ++i) FColumnData[static_cast<size_t>(i)].SetShown(form->EntryChecked(i));
  WriteToIni();
  return true;
}
