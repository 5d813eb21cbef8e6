#pragma once
// The monitor home page: the state of the server services, the cafe's account, the servers'
// connections and disks, the clients and their adapters, refreshed in a cycle of timed steps
// while the page is shown, with the jump buttons that open the console's other pages.
//
// One source, two builds: HOME_CLASSIC gives the older page of HomePanelClassic (services read
// on this machine, servers online by the shared-memory list, operation record).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HomeImages.h"
#include "TChildPageForm.h"
#include "base/StringList.h"
#include "ui/Button.h"
#include "ui/ImageList.h"
#include "ui/Label.h"
#include "ui/Menu.h"
#include "ui/Panel.h"
#include "ui/TesselCtrls.h"

// A titled group of the dashboard: a framed panel with its state image beside the title.
struct TGroupPanel {
  ui::Panel panel;
  ui::Label title;
  void Create(HWND parent, const RECT& bounds, const std::wstring& caption, TStateImage& state,
              const ui::ImageList& images);
};

class TFrmWorkSpace : public TChildPageForm {
 public:
  TFrmWorkSpace();
  ~TFrmWorkSpace() override;

  // Where jump commands go: the console's main window as the host handed it over.
  std::function<HWND()> mainFormHandle;
  // Reads a Windows service's state on this machine (0 when unreadable).
  std::function<DWORD(const std::wstring&)> readServiceState;
  // The time limit of the service start buttons' wait, in ms.
  int serviceStartLimitMs = 30000;

  // Groups and their state images.
  TGroupPanel grpService, grpAccount, grpConnect, grpDisk, grpClient, grpNet;
  TStateImage Img_ServerState, Img_Account, Img_Connected, Img_Disk, Img_ClientState, Img_Net;
  // Services.
  TStateImage Img_MasterService, Img_MasterServiceState, Img_DovuzovEvurude, Img_DovuzovEvurudeState,
      Img_AppService, Img_AppServiceState;
  ui::Button BtnStartMasterService, BtnStartKavoNet, BtnStartAppService;
  // Account.
  ui::Label lbl_NetbarName, lbl_NetBarGid;
  // Connections.
  TStateImage Img_Master, Img_Slave1, Img_Slave2;
  TTesselLabel lbl_MasterServerName, lbl_SlaveServer1Name, lbl_SlaveServer2Name;
  TLinkLabel lblSvrMore;
  // Disks.
  ui::Label lbldiskerror, lblLess10GB, lblCacheRate;
  ui::Button BtnDiskError, btnDiskFull, BtnDiskLow;
  // Clients and adapters.
  ui::Label lbl_clientcount, lbl_noprotectedcount, lblyjbg, lbl_BM, lbl_QM, lbl_WM;
  ui::Button BtnOnLine, BtnProtected, BtnHardWare, BtnBM;
  // Quick functions (on the hidden right panel).
  ui::Panel pnlLeft, pnlRight;
  ui::Button Btn_ServerCache, Btn_ImageManager, Btn_ClientGroup, Btn_ClientBootStart, Btn_Pnp, Btn_Setting,
      Btn_About, Btn_AddGame, Btn_RemoteControl, btn_OnlineHelper;
  ui::Timer tmrInitial, tmrRefresh, tmrSvcState;

  const TStringList& ServerShowData() const noexcept { return ServerShowData_; }
  const TStringList& IPOnlineState() const noexcept { return FIPOnlineState; }
  int RefreshStep() const noexcept { return FRefreshStep; }
  bool Actived() const noexcept { return FActived; }
  int DamagedDisks() const noexcept { return damagedDisks_; }

  // The steps, reachable for tests as the timers run them.
  bool CheckServiceState();
  void AccountStep();
  void ClientStep();
  void ServerStep();
  void DiskStep();
  // Opens the server list dialog, as a click on "更多>" does.
  void ShowMoreServers();

 protected:
  void OnCreateForm() override;
  void OnSetActive(bool active) override;
  void OnClientCountChanged(std::unique_ptr<TStringList> list) override;
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreateGroups();
  void CreateQuickButtons();
  void LayoutRows();
  void SetActiveState(bool active);
  void TmrInitialTimer();
  void TmrRefreshTimer();
  void TmrSvcStateTimer();
  void RunRefreshStep();
  void SendJump(const wchar_t* command, int code);
  void StartServiceClick(const wchar_t* service);
  void AddGameClick();
  void RemoteControlClick();
  void OnlineHelperClick();
  bool AddressOnline(const std::wstring& address);
  bool IsMaster(const std::wstring& name, const std::vector<std::wstring>& addresses,
                const std::wstring& computer) const;
  // Lets the window process pending messages; false when the form was destroyed meanwhile.
  bool Pump();
  void SetCountLabel(ui::Label& label, int count);

  ui::ImageList stateImages_, serviceImages_, serverImages_;
  ui::Label titleServers_, titleClients_, svcNames_[3], titleRight_;
  std::int64_t LastCkeckTickCount = -3600001;
  TStringList ServerShowData_;
  int FRefreshStep = -1;
  TStringList FIPOnlineState;
  bool FActived = false;
  // A load or refresh step is running. The server step and the service start pump messages, so
  // a deactivation and activation in between must not start a step inside the running one.
  bool FOnGetData = false;
  int damagedDisks_ = 0;
  // False once the form is destroyed: a step that pumped checks it before it goes on.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
