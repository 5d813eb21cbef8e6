/*
 * Lists the uploaded custom profiles and lets the operator rename or delete one through the main
 * service. LoadGameProfiles parses the service's text into profiles, and LoadProfiles turns them
 * into rows, adding address and group from the opening dialog's clients. Both actions take the
 * selected row's hidden id to the service. The client list is held by reference, so it must
 * outlive this form.
 */
#include "untEditGameprofile.h"

#include "LogDebug.h"
#include "base/Text.h"
#include "ui/TesselListView.h"
#include "ui/TesselMessageBox.h"
#include "ui/TesselVclStyle.h"
#include "untInputNewName.h"

std::vector<TGameProfile> LoadGameProfiles(TServiceMethodsModule& service) {
  std::unique_ptr<TStream> stream = service.GetGameprofileinfo();
  if (!stream) return {};
  // Rewinds first, so that the text is read whole wherever the service left the position.
  stream->SetPosition(0);
  TStringList lines;
  lines.LoadFromStream(*stream);
  IniText text;
  text.Parse(lines.Items());
  return ReadGameProfiles(text);
}

TFrmEditGameProfile::TFrmEditGameProfile(TServiceMethodsModule& service, const std::vector<TClientShowData>& clients)
    : service_(service), clients_(clients) {
  Create({.caption = L"自定义游戏效果", .clientWidth = 620, .clientHeight = 400});
  TTesselStyleForm::SetTesselStyle(*this);
  lblHint_.Create({.parent = Handle(),
                   .bounds = {12, 10, 608, 46},
                   .text = L"用户自定义的游戏效果，需要在客户端“客户端设置”的“游戏效果上传”中进行上传。\r\n自定义游戏效果："});
  lvProfiles.Create({.parent = Handle(), .bounds = {12, 50, 608, 350}, .multiSelect = false});
  lvProfiles.AddColumn(L"效果名称", 150);
  lvProfiles.AddColumn(L"游戏名称", 70);
  lvProfiles.AddColumn(L"上传时间", 120);
  lvProfiles.AddColumn(L"上传客户机", 80);
  lvProfiles.AddColumn(L"ip地址", 100);
  lvProfiles.AddColumn(L"所属分组", 65);
  // The zero-width column carries the profile's Id, which rename and delete read back from the
  // row.
  lvProfiles.AddColumn(L"", 0);
  TTesselListView::SetTesselStyle(lvProfiles);
  constexpr int kTop = 400 - 12 - 25;
  btnRename = &AddButton({L"修改名称", {358, kTop, 433, kTop + 25}});
  btnDelete = &AddButton({L"删除", {443, kTop, 518, kTop + 25}});
  AddButton({L"关闭", {528, kTop, 603, kTop + 25}, ui::mrCancel, false, true});
  btnRename->onClick = [this] { RenameSelected(); };
  btnDelete->onClick = [this] { DeleteSelected(); };
  lvProfiles.onItemChanged = [this](ui::ListItemChangedEvent&) { UpdateButtons(); };
}

int TFrmEditGameProfile::Execute() {
  LoadProfiles();
  return Dialog::Execute();
}

void TFrmEditGameProfile::LoadProfiles() {
  const std::vector<TGameProfile> profiles = LoadGameProfiles(service_);
  lvProfiles.BeginUpdate();
  lvProfiles.Clear();
  for (const TGameProfile& p : profiles) {
    // The uploading computer is worked out from the profile's name and time, then looked up among
    // the clients. A computer no longer in that list still gets its row, with address and group
    // left blank.
    const std::wstring computer = ProfileComputer(p.ProfileName, p.TimeStr);
    const TClientShowData* client = FindClientByName(clients_, computer);
    lvProfiles.AddItem(p.ShowName, {p.GameName, ProfileTimeText(p.TimeStr), computer, client ? client->IP : L"",
                                    client ? client->WorkGroupName : L"", p.Id});
  }
  lvProfiles.EndUpdate();
  UpdateButtons();
}

void TFrmEditGameProfile::UpdateButtons() {
  const bool selected = lvProfiles.NextSelected(-1) >= 0;
  btnRename->SetEnabled(selected);
  btnDelete->SetEnabled(selected);
}

// "except" is the row being renamed, so confirming its own unchanged name is not taken as a
// duplicate.
bool TFrmEditGameProfile::NameTaken(const std::wstring& name, int except) const {
  for (int i = 0; i < lvProfiles.ItemCount(); ++i)
    if (i != except && base::SameText(lvProfiles.ItemText(i, kColShowName), name)) return true;
  return false;
}

void TFrmEditGameProfile::DeleteSelected() {
  const int item = lvProfiles.NextSelected(-1);
  if (item < 0) return;
  // The row goes only after the service reports success, so a failed delete leaves the list as it
  // was.
  if (service_.DeleteGameProfile(lvProfiles.ItemText(item, kColId))) {
    lvProfiles.DeleteItem(item);
    UpdateButtons();
  } else {
    TesselMessageBox(Handle(), L"删除效果失败，请检查网络以及对应的文件是否被占用。", L"提示", MB_OK);
  }
}

void TFrmEditGameProfile::RenameSelected() {
  const int item = lvProfiles.NextSelected(-1);
  if (item < 0) return;
  // The row index captured here stays valid because the list is reloaded only after the input
  // dialog has closed.
  TFrmInputShowName input(lvProfiles.ItemText(item, kColShowName),
                          [this, item](const std::wstring& name) { return NameTaken(name, item); });
  if (input.Execute() != ui::mrOk) return;
  // A successful rename reads all rows again from the service, which also clears the selection and
  // disables both buttons until a row is picked.
  if (service_.ChangeShowName(lvProfiles.ItemText(item, kColId), input.NewName())) LoadProfiles();
  else TesselMessageBox(Handle(), L"修改效果名称失败，请检查网络。", L"提示", MB_OK);
}
