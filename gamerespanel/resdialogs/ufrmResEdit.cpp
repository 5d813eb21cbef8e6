/*
 * Merges the settings of one or several games into one set of controls and sends the edits back on
 * OK. EditGameFun has to run before the dialog is shown: it builds a row per client group, merges
 * the games' values and stores their ids in FModifyIni. On OK, CollectChanges writes the controls
 * into the same ini and deletes the keys of values that are to stay as they are. Run modes then go
 * to the main service in calls of their own, before the level and visibility go to both services.
 * A failed send leaves the dialog open, except when clearing removed groups fails, which is only
 * logged.
 */
#include "ufrmResEdit.h"

#include <exception>

#include "LogDebug.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "Publicfun.h"
#include "ServiceMethods.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "base/Error.h"
#include "base/Format.h"
#include "base/Text.h"

using namespace resdialogs;

namespace {

constexpr const wchar_t* kSection = L"modifydata";
constexpr const wchar_t* kMultipleValues = L"<多个值>";
constexpr const wchar_t* kPrompt = L"提示";
constexpr const wchar_t* kLocalRunMode = L"本地运行";

void SetHint(ui::ComboBox& combo, const wchar_t* hint) {
  // The cue text shows only while nothing is selected, so an index of -1 is what makes the hint
  // visible.
  SendMessageW(combo.Handle(), CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(hint));
}

}  // namespace

TfrmResEdit::TfrmResEdit(TServiceMethodsModule& main, TKavoNetDataSnapConn& knet, HWND owner)
    : main_(main), knet_(knet) {
  Create({.caption = L"资源设置", .clientWidth = 420, .clientHeight = 390, .owner = owner});
  TTesselStyleForm::SetTesselStyle(*this);
  lblGroups_.Create({.parent = Handle(), .bounds = {12, 10, 300, 28}, .text = L"运行模式："});
  lvRunModes.Create({.parent = Handle(), .bounds = {12, 30, 408, 230}, .multiSelect = false});
  lvRunModes.AddColumn(L"客户机分组", 200);
  lvRunModes.AddColumn(L"运行模式", 170);
  TTesselListView::SetTesselStyle(lvRunModes);
  // No change callback is needed: the choices are read only when OK is pressed.
  FComboBoxs = std::make_unique<TListCellCombos>(lvRunModes, 1, CenteredComboPlace, nullptr);

  lblLevel_.Create({.parent = Handle(), .bounds = {12, 247, 90, 265}, .text = L"游戏热度："});
  std::vector<std::wstring> levels;
  // The position in the combo is not the level itself. LevelOfItem maps item to level here and in
  // GetGameLevel, and ItemOfLevel maps back when the old level is selected.
  for (int item = 0; item < 6; ++item) levels.push_back(kGameLevelNames[LevelOfItem(item)]);
  cbbLevel.Create({.parent = Handle(), .bounds = {92, 243, 220, 400}, .items = levels});
  TTesselComboBox::SetTesselStyle(cbbLevel);
  chkVisibled.Create(Handle(), {240, 245, 408, 265}, L"在游戏选单中显示");
  lblExclude_.Create({.parent = Handle(), .bounds = {12, 282, 110, 300}, .text = L"更新时保留文件："});
  edtExcludeText.Create({.parent = Handle(), .bounds = {112, 278, 408, 302}});
  edtExcludeText.SetTextHint(L"例：Save\\*.* | Maps\\*.*");

  btnOK = &AddButton({.text = L"确定", .bounds = {252, 352, 327, 377}, .isDefault = true});
  btnOK->onClick = [this] { btnOKClick(); };
  btnCancel = &AddButton({.text = L"取消", .bounds = {333, 352, 408, 377}, .modalResult = ui::mrCancel,
                          .isCancel = true});
}

bool TfrmResEdit::EditGameFun(const std::vector<std::uint32_t>& AIdList, const std::vector<std::wstring>& GameNameList) {
  try {
    FGameNameList = GameNameList;
    if (AIdList.empty()) return false;
    FGameGroups.Clear();
    // Without group information the list stays empty, but level and visibility can still be
    // edited.
    if (auto groups = main_.GetClientGroupInfo()) FGameGroups.AddStrings(*groups);
    FComboBoxs->Clear();
    for (int g = 0; g < FGameGroups.Count(); ++g) {
      const int row = lvRunModes.AddItem(FGameGroups.Names(g), {L""});
      // Rows are added in group order, because the selections are later set and read with the
      // group index as the row number.
      ui::ComboBox& combo = FComboBoxs->Attach(row);
      for (const wchar_t* mode : kRunPatternNames) combo.Add(mode);
    }
    idText_ = GameIdText(AIdList);
    FModifyIni.WriteString(kSection, L"ID", idText_);

    std::unique_ptr<TDataSet> data = main_.GetLocalGameDataSetBySql(GameSelectSql(AIdList));
    // Only a missing data set counts as an error. One without rows passes on, and the level combo
    // then gets no selection.
    if (!data) {
      TesselMessageBox(Handle(), L"游戏数据获取出错。", kPrompt, MB_ICONINFORMATION);
      return false;
    }
    TGameValuesMerge merge(FGameGroups);
    std::vector<std::wstring> runParams;
    data->First();
    while (!data->Eof()) {
      runParams.push_back(data->FieldByName(L"GroupRunParam").AsString());
      merge.AddRow(data->FieldByName(L"Priority").AsInteger(), runParams.back(),
                   data->FieldByName(L"DefaultRunParam").AsInteger(), data->FieldByName(L"Visual").AsInteger());
      data->Next();
    }
    // Built from the untouched run parameters of the games and kept until OK, where it is sent
    // ahead of the new run modes.
    if (FNeedToBeClearGroup) FClearGroupParamStr = ClearRemovedGroupsText(FGameGroups, runParams);

    FOldGameLevel = merge.OldGameLevel();
    FMultiGameLevel = merge.MultiGameLevel();
    FDefaultRunMode = merge.DefaultRunMode();
    if (FMultiGameLevel) {
      levelHint_ = kMultipleValues;
      SetHint(cbbLevel, kMultipleValues);
      // With differing levels nothing is selected, and GameLevelChanged reads that as "leave the
      // levels alone" until the user picks one.
      cbbLevel.SetItemIndex(-1);
    } else if (!merge.Empty()) {
      cbbLevel.SetItemIndex(ItemOfLevel(FOldGameLevel));
    }
    switch (merge.Visual()) {
      case TGameValuesMerge::vsChecked: chkVisibled.SetState(TTriStateCheckBox::cbChecked); break;
      case TGameValuesMerge::vsUnchecked: chkVisibled.SetState(TTriStateCheckBox::cbUnchecked); break;
      case TGameValuesMerge::vsMixed: chkVisibled.SetState(TTriStateCheckBox::cbGrayed); break;
      case TGameValuesMerge::vsNone: break;
    }
    for (int g = 0; g < FGameGroups.Count(); ++g) {
      ui::ComboBox& combo = *FComboBoxs->Combo(g);
      SetHint(combo, kMultipleValues);
      // A selection of -1 lets the hint set above show through; CollectChanges later passes the
      // same -1 on for a group without a choice.
      combo.SetItemIndex(merge.RunModeSelection(static_cast<size_t>(g)));
    }
    return true;
  } catch (const std::exception& e) {
    Trace2File(L"EditGameFun", e);
    return false;
  }
}

bool TfrmResEdit::GameLevelChanged() const {
  // When the games differ, picking any level is a change, even one that some of them already have.
  // Otherwise the shown name is compared with the name of the old level.
  if (FMultiGameLevel) return cbbLevel.ItemIndex() >= 0;
  return !base::SameText(GameLevelName(FOldGameLevel), cbbLevel.Text());
}

int TfrmResEdit::GetGameLevel() const { return LevelOfItem(cbbLevel.ItemIndex()); }

// OK can be pressed again after a failed send, so FModifyIni may still hold the previous attempt.
// That is why each optional key is either written or deleted here.
void TfrmResEdit::CollectChanges() {
  std::vector<int> selections;
  FHaveGeekGame = false;
  for (int g = 0; g < FGameGroups.Count(); ++g) {
    const ui::ComboBox* combo = FComboBoxs->Combo(g);
    const int selected = combo ? combo->ItemIndex() : -1;
    // Groups without a choice are recorded as -1 instead of being skipped, which keeps
    // selections[g] aligned with group g.
    selections.push_back(selected);
    if (selected >= 0 && combo->Item(selected) == kLocalRunMode) FHaveGeekGame = true;
  }
  const std::wstring runParam = GroupRunParamText(FGameGroups, selections);
  if (!runParam.empty()) {
    FRunModeChanged = true;
    FModifyIni.WriteString(kSection, L"GroupRunParam", runParam);
  } else {
    FModifyIni.DeleteKey(kSection, L"GroupRunParam");
  }
  FModifyIni.WriteString(kSection, L"DefaultRunParam", L"0");
  // Grayed stands for games that differ in visibility, so the key is removed and no common value
  // is forced on them.
  if (chkVisibled.State() != TTriStateCheckBox::cbGrayed)
    FModifyIni.WriteBool(kSection, L"Visual", chkVisibled.State() == TTriStateCheckBox::cbChecked);
  else
    FModifyIni.DeleteKey(kSection, L"Visual");
  if (GameLevelChanged())
    FModifyIni.WriteString(kSection, L"Priority", std::to_wstring(GetGameLevel()));
  else
    FModifyIni.DeleteKey(kSection, L"Priority");
}

// Sends the additional-data entries to both services and, with withGameData, the change set to
// the main service; false after showing which service failed.
bool TfrmResEdit::SendAdditionalData(const std::vector<std::wstring>& names, const std::vector<std::wstring>& entries,
                                     bool withGameData) {
  const std::wstring nameText = NamesCommaText(names);
  const std::wstring entryText = NamesCommaText(entries);
  // The calls form a chain that stops at the first failure: download service, then main service,
  // then the change set if requested. A null failure at the end means that each requested call
  // succeeded.
  const wchar_t* failure = nullptr;
  if (!knet_.ModifyAdditionalData(nameText, entryText))
    failure = L"请检查KavoNet是否工作正常！";
  else if (!main_.ModifyAdditionalData(nameText, entryText))
    failure = L"请检查主服务是否工作正常！";
  else if (withGameData && !main_.ModifyGameData(&FModifyIni))
    failure = L"请检查输入信息格式是否正确！";
  if (failure) TesselMessageBox(Handle(), failure, kPrompt, MB_ICONINFORMATION);
  return failure == nullptr;
}

void TfrmResEdit::btnOKClick() {
  try {
    CollectChanges();
    // The id key is written by EditGameFun; without it there are no games to send anything for.
    if (!FModifyIni.ValueExists(kSection, L"ID")) return;
    const std::wstring ids = FModifyIni.ReadString(kSection, L"ID", L"");
    bool runModesSent = false;
    if (!FClearGroupParamStr.empty()) {
      const std::int32_t r = main_.ModifyGameGroupRunMode(ids, FClearGroupParamStr, 0);
      if (r != 0) {
        // Failing to clear the removed groups is logged but does not stop the remaining changes.
        Trace2File(L"ModifyGameGroupRunMode: \"%s\", \"%s\", 0, Error: %d.", ids, FClearGroupParamStr, r);
      } else {
        FRunModeChanged = true;
        runModesSent = true;
      }
    }
    if (FModifyIni.ValueExists(kSection, L"GroupRunParam")) {
      const std::wstring runParam = FModifyIni.ReadString(kSection, L"GroupRunParam", L"");
      const std::int32_t r = main_.ModifyGameGroupRunMode(ids, runParam, 0);
      if (r != 0) {
        TesselMessageBox(Handle(),
                         base::Format(L"信息修改出错：(%d)%s", r, base::SystemErrorMessage(static_cast<unsigned long>(r))).c_str(),
                         kPrompt, MB_ICONINFORMATION);
        // The dialog stays open, and nothing of the level or visibility has been sent yet.
        return;
      }
      // The run modes are already stored, so the key is dropped before the whole ini goes out
      // through ModifyGameData.
      FModifyIni.DeleteKey(kSection, L"GroupRunParam");
      runModesSent = true;
    }

    const std::wstring priority = FModifyIni.ReadString(kSection, L"Priority", L"");
    const bool levelChanged = GameLevelChanged() && !priority.empty();
    // An empty optional means "do not write". With a new level and a grayed box, only the level is
    // handed on for an entry.
    std::optional<bool> visual;
    if (chkVisibled.State() != TTriStateCheckBox::cbGrayed) visual = chkVisibled.State() == TTriStateCheckBox::cbChecked;
    const std::vector<std::wstring> entries =
        AdditionalDataEntries(levelChanged ? std::optional<int>(GetGameLevel()) : std::nullopt, visual);
    if (entries.empty()) {
      // Nothing else to write: once the run modes went out, the edit is done.
      if (runModesSent) SetModalResult(ui::mrOk);
      return;
    }

    std::vector<std::wstring> names = FGameNameList;
    // Splits the games: those being republished are returned, and names is used afterwards for the
    // rest.
    const std::vector<std::wstring> republishing =
        TakeRepublishing(names, knet_.GetRespublishStateEx(NamesCommaText(names)));
    if (!names.empty() && !SendAdditionalData(names, entries, true)) return;
    // Republished games receive the level but no visibility entry. If level and visibility change
    // for three games and one is being republished, two names go out with both values and one with
    // the level alone.
    if (!republishing.empty() && levelChanged &&
        !SendAdditionalData(republishing, AdditionalDataEntries(GetGameLevel(), std::nullopt), true))
      return;
    SetModalResult(ui::mrOk);
  } catch (const std::exception& e) {
    Trace2File(L"TfrmResEdit.btnOKClick", e);
  }
}
