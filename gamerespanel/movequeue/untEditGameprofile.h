#pragma once
// TFrmEditGameProfile: lists the custom game profiles that client machines uploaded, renames and
// deletes them in the main service.
#include <string>
#include <vector>

#include "GameProfileModel.h"
#include "ServiceMethods.h"
#include "ui/Dialog.h"
#include "ui/Label.h"
#include "ui/ListView.h"

// The custom profiles of the main service's profile text; none when no text came.
std::vector<TGameProfile> LoadGameProfiles(TServiceMethodsModule& service);

class TFrmEditGameProfile : public ui::Dialog {
 public:
  enum Column { kColShowName, kColGame, kColTime, kColComputer, kColIp, kColGroup, kColId };

  // clients: the client machines of the opening dialog, for each uploader's address and group.
  TFrmEditGameProfile(TServiceMethodsModule& service, const std::vector<TClientShowData>& clients);
  int Execute();

  // The rows again from the service.
  void LoadProfiles();
  void DeleteSelected();
  void RenameSelected();

  ui::ListView lvProfiles;
  ui::Button *btnRename = nullptr, *btnDelete = nullptr;

 private:
  void UpdateButtons();
  bool NameTaken(const std::wstring& name, int except) const;

  TServiceMethodsModule& service_;
  const std::vector<TClientShowData>& clients_;
  ui::Label lblHint_;
};
