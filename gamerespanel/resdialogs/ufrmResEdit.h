#pragma once
// TfrmResEdit ("资源设置"): edits the run mode per client group, the level, the visibility and
// the exclude text of one or several installed games, and writes the changes to the main service
// and the download service.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DialogControls.h"
#include "ResDialogLogic.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "ui/ComboBox.h"
#include "ui/Dialog.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/ListView.h"

class TServiceMethodsModule;
class TKavoNetDataSnapConn;

class TfrmResEdit : public ui::Dialog {
 public:
  // main: the main service; knet: the download service. Both outlive the dialog.
  TfrmResEdit(TServiceMethodsModule& main, TKavoNetDataSnapConn& knet, HWND owner = nullptr);

  // Before EditGameFun: the games' run modes name groups that no longer exist.
  void SetNeedToBeClearGroup(bool value) { FNeedToBeClearGroup = value; }
  bool NeedToBeClearGroup() const { return FNeedToBeClearGroup; }
  // Prepares the dialog for the games (their ids and names); false when nothing could be loaded.
  bool EditGameFun(const std::vector<std::uint32_t>& AIdList, const std::vector<std::wstring>& GameNameList);

  bool GameLevelChanged() const;
  int GetGameLevel() const;
  // After a modal result of OK.
  bool RunModeChanged() const { return FRunModeChanged; }
  bool HaveGeekGame() const { return FHaveGeekGame; }

  ui::ListView lvRunModes;
  ui::ComboBox cbbLevel;
  resdialogs::TTriStateCheckBox chkVisibled;
  ui::Edit edtExcludeText;  // filled and read by the caller
  ui::Button* btnOK = nullptr;
  ui::Button* btnCancel = nullptr;

  // The combo box of a group's row; what the hint "<多个值>" names.
  ui::ComboBox* RunModeCombo(int row) const { return FComboBoxs->Combo(row); }
  const std::wstring& LevelHint() const { return levelHint_; }
  const TMemIniFile& ModifyIni() const { return FModifyIni; }

 private:
  void CollectChanges();
  void btnOKClick();
  bool SendAdditionalData(const std::vector<std::wstring>& names, const std::vector<std::wstring>& entries,
                          bool withGameData);

  TServiceMethodsModule& main_;
  TKavoNetDataSnapConn& knet_;
  std::unique_ptr<resdialogs::TListCellCombos> FComboBoxs;
  TStringList FGameGroups;
  std::int32_t FDefaultRunMode = 0;
  TMemIniFile FModifyIni{L""};
  std::int32_t FOldGameLevel = -1;
  bool FMultiGameLevel = false;
  bool FHaveGeekGame = false;
  bool FRunModeChanged = false;
  bool FNeedToBeClearGroup = false;
  std::wstring FClearGroupParamStr;
  std::vector<std::wstring> FGameNameList;
  std::wstring idText_;
  std::wstring levelHint_;
  ui::Label lblGroups_, lblLevel_, lblExclude_;
};
