/*
 * Turns a list of resource categories into rows with a check box and a combo box, and saves the
 * checked rows as download rules in an ini file. Showing the dialog fills the rows first and then
 * lays the stored rules over them. From then on a changed check or choice recomputes the size
 * summary, which also decides whether OK is enabled. The summary and the saving read the list
 * through the same Rows(), so what is summed up is what gets written.
 */
#include "ufrmResAutoDownConfig.h"

#include <exception>

#include "KSGlobalParams.h"
#include "LogDebug.h"
#include "ResDialogTexts.h"
#include "ui/TesselListView.h"
#include "ui/TesselVclStyle.h"
#include "base/FileSystem.h"
#include "base/IniFiles.h"
#include "base/Text.h"

using namespace resdialogs;

TfrmResAutoDownConfig::TfrmResAutoDownConfig(const TStringList& catalogs, TCalcSizeProc calc, std::int64_t freeSpace,
                                             std::wstring rulesFile, HWND owner)
    : FCalcSizeProc(std::move(calc)), FResSpaceSize(freeSpace), rulesFile_(std::move(rulesFile)) {
  FResourceCatalogs.AddStrings(catalogs);
  Create({.caption = L"资源自动下载配置", .clientWidth = 480, .clientHeight = 330, .owner = owner});
  TTesselStyleForm::SetTesselStyle(*this);
  Label1.Create({.parent = Handle(), .bounds = {12, 10, 468, 46},
                 .text = L"本功能将方便您便捷、快速的找到游戏资源，Velora将自动帮助您下载到本地。", .wordWrap = true});
  lvResDownConfig.Create({.parent = Handle(), .bounds = {12, 50, 468, 250}, .checkBoxes = true, .multiSelect = false});
  lvResDownConfig.AddColumn(L"资源类别", 180);
  lvResDownConfig.AddColumn(L"条件", 260);
  TTesselListView::SetTesselStyle(lvResDownConfig);
  // The state-image bits carry the check mark, so mere selection or focus changes are ignored.
  // FCheckBoxInited holds back the events that LoadRows causes itself.
  lvResDownConfig.onItemChanged = [this](ui::ListItemChangedEvent& e) {
    if (FCheckBoxInited && ((e.oldState ^ e.newState) & LVIS_STATEIMAGEMASK)) Summary();
  };
  FComboBoxs = std::make_unique<TListCellCombos>(
      lvResDownConfig, 1,
      [](RECT& cell) {
        // Puts the combo over the run of blanks in the row text: a cell from 180 to 440 gets a
        // combo from 220 to 271. Cells higher than 22 lose 2 at the top and at the bottom.
        cell.left += 40;
        cell.right = cell.left + 51;
        if (cell.bottom - cell.top > 22) InflateRect(&cell, 0, -2);
      },
      [this](int) { Summary(); });
  lblNumSize.Create({.parent = Handle(), .bounds = {12, 258, 468, 290}, .wordWrap = true});
  btnOK = &AddButton({.text = L"确定", .bounds = {312, 296, 387, 321}, .isDefault = true});
  btnOK->onClick = [this] { btnOKClick(); };
  Button2 = &AddButton({.text = L"取消", .bounds = {393, 296, 468, 321}, .modalResult = ui::mrCancel, .isCancel = true});
  onShow = [this] { FormShow(); };
}

std::wstring TfrmResAutoDownConfig::RulesFileName() {
  return base::IncludeTrailingBackslash(GlobalParams().ServerDataDir()) + L"ResDownConf.ini";
}

// LoadRows suppresses the change handler, so the first summary has to be asked for explicitly.
void TfrmResAutoDownConfig::FormShow() {
  LoadRows();
  Summary();
}

void TfrmResAutoDownConfig::LoadRows() {
  FCheckBoxInited = false;
  FComboBoxs->Clear();
  for (int i = 0; i < FResourceCatalogs.Count(); ++i) {
    const int row = lvResDownConfig.AddItem(RowCaption(FResourceCatalogs[i]), {L"排行前         的资源 ，自动下载。"});
    ui::ComboBox& combo = FComboBoxs->Attach(row);
    const TCategoryOptions options = CategoryOptions(FResourceCatalogs.Names(i));
    for (const std::wstring& option : options.options) combo.Add(option);
    combo.SetItemIndex(options.defaultIndex);
  }
  std::map<std::wstring, std::wstring> rules;
  // A missing or unreadable file leaves the rules empty: the rows then stay unchecked with their
  // default choice.
  if (base::FileExists(rulesFile_)) {
    try {
      TStringList lines;
      lines.LoadFromFile(rulesFile_);
      rules = ReadAutoDownRules(lines.Items());
    } catch (const std::exception& e) {
      Trace2File(L"TfrmResAutoDownConfig.LoadRows", e);
    }
  }
  for (int row = 0; row < lvResDownConfig.ItemCount(); ++row) {
    // Caught per row, so one failing row is logged and the others still load.
    try {
      // The search key is the category in upper case, so the keys of the map have to be upper case
      // too.
      const auto rule = rules.find(base::UpperCase(RowCategory(lvResDownConfig.ItemText(row, 0))));
      lvResDownConfig.SetChecked(row, rule != rules.end());
      if (rule == rules.end()) continue;
      ui::ComboBox& combo = *FComboBoxs->Combo(row);
      std::vector<std::wstring> options;
      for (int i = 0; i < combo.Count(); ++i) options.push_back(combo.Item(i));
      const int selected = SelectRuleOption(options, rule->second);
      // SelectRuleOption may append a stored value that the combo does not offer. With four items
      // going in and five coming back, the fifth is added here, before its index is selected.
      if (static_cast<int>(options.size()) > combo.Count()) combo.Add(options.back());
      if (selected >= 0) combo.SetItemIndex(selected);
    } catch (const std::exception& e) {
      Trace2File(L"TfrmResAutoDownConfig.LoadRows", e);
    }
  }
  FCheckBoxInited = true;
}

std::vector<TAutoDownRow> TfrmResAutoDownConfig::Rows() const {
  std::vector<TAutoDownRow> rows;
  for (int row = 0; row < lvResDownConfig.ItemCount(); ++row) {
    // A row without a combo is still returned, with hasCombo false and an empty choice, so that
    // entries and list rows stay in step.
    const ui::ComboBox* combo = FComboBoxs->Combo(row);
    rows.push_back({RowCategory(lvResDownConfig.ItemText(row, 0)), lvResDownConfig.Checked(row), combo != nullptr,
                    combo ? combo->Text() : std::wstring()});
  }
  return rows;
}

void TfrmResAutoDownConfig::Summary() {
  try {
    const TAutoDownSummary summary = Summarize(Rows(), FCalcSizeProc, FResSpaceSize);
    lblNumSize.SetVisible(summary.visible);
    // Set before the early return, because OK must follow the rows even when there is no text to
    // show.
    btnOK->SetEnabled(summary.okEnabled);
    if (!summary.visible) return;
    lblNumSize.SetText(summary.text);
    lblNumSize.SetFontColor(summary.color);
  } catch (const std::exception& e) {
    Trace2File(L"TfrmResAutoDownConfig.Summary", e);
  }
}

void TfrmResAutoDownConfig::btnOKClick() {
  try {
    // Removed before the ini object is built, so that rules of rows that are now unchecked cannot
    // survive in the new file.
    if (base::FileExists(rulesFile_)) DeleteFileW(rulesFile_.c_str());
    TMemIniFile ini(rulesFile_);
    for (const TAutoDownRow& row : Rows()) {
      if (!row.checked || !row.hasCombo) continue;
      const std::wstring value = RuleValue(row.choice);
      if (value.empty()) continue;
      // A name that would not read back as one key of the section is left out of the file.
      if (!IsSafeRuleKey(row.category)) {
        Trace2File(L"ResDownConf.ini: category \"%s\" cannot be a key, skipped.", row.category);
        continue;
      }
      ini.WriteString(kAutoDownSection, row.category, value);
    }
    ini.UpdateFile();
    // Reached only after the file was written; an exception is logged and leaves the dialog open.
    SetModalResult(ui::mrOk);
  } catch (const std::exception& e) {
    Trace2File(L"TfrmResAutoDownConfig.btnOKClick", e);
  }
}

int ShowResAutoDownConfig(const TStringList& catalogs, TCalcSizeProc calc, std::int64_t freeSpace, HWND owner) {
  TfrmResAutoDownConfig dialog(catalogs, std::move(calc), freeSpace, TfrmResAutoDownConfig::RulesFileName(), owner);
  return dialog.Execute();
}
