#pragma once
// TfrmResAutoDownConfig ("资源自动下载配置"): per resource category, whether the download service
// fetches the top N of the ranking (or all) by itself; the rules live in "ResDownConf.ini".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DialogControls.h"
#include "ResDialogLogic.h"
#include "base/StringList.h"
#include "ui/Button.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"

using TCalcSizeProc = resdialogs::TCalcSizeProc;

class TfrmResAutoDownConfig : public ui::Dialog {
 public:
  // catalogs: "category=count of resources not yet downloaded", "所有类别" with the sum first;
  // calc: the page's size calculator; freeSpace: free bytes on the game disks, 0 when unknown;
  // rulesFile: the rules file (RulesFileName() in the product).
  TfrmResAutoDownConfig(const TStringList& catalogs, TCalcSizeProc calc, std::int64_t freeSpace, std::wstring rulesFile,
                        HWND owner = nullptr);

  // "ResDownConf.ini" in the settings' server-data folder.
  static std::wstring RulesFileName();

  ui::ListView lvResDownConfig;
  ui::Label lblNumSize;
  ui::Button* btnOK = nullptr;
  ui::Button* Button2 = nullptr;
  ui::ComboBox* RowCombo(int row) const { return FComboBoxs->Combo(row); }
  std::uint32_t SummaryColor() const { return lblNumSize.FontColor(); }

 private:
  void FormShow();
  void LoadRows();
  void Summary();
  void btnOKClick();
  std::vector<resdialogs::TAutoDownRow> Rows() const;

  TStringList FResourceCatalogs;
  std::unique_ptr<resdialogs::TListCellCombos> FComboBoxs;
  TCalcSizeProc FCalcSizeProc;
  bool FCheckBoxInited = false;
  std::int64_t FResSpaceSize = 0;
  std::wstring rulesFile_;
  ui::Label Label1;
};

// Opens the rules dialog modally; mrOk after the rules file was rewritten.
int ShowResAutoDownConfig(const TStringList& catalogs, TCalcSizeProc calc, std::int64_t freeSpace, HWND owner = nullptr);
