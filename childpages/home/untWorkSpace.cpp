/*
 * Keeps a monitoring page current by asking services and servers for their state on timers and
 * showing the replies as texts and images. The first activation loads account, clients and servers
 * in one go if the main service answers; after that each timer tick runs one of five steps,
 * followed by a longer pause. FRefreshStep holds the place in the cycle, and FOnGetData keeps one
 * step from running inside another, because steps handle window messages while they work. Those
 * messages can also destroy the page, so code that pumps must check the alive_ flag before it
 * touches a member. The server step leaves behind the address states that the disk step uses and
 * the lines that the server list dialog shows. HOME_CLASSIC selects a variant that reads the
 * services from the local service manager.
 */
#include "untWorkSpace.h"

#include <shellapi.h>

#include <optional>

#include "CommonUDPSender.h"
#include "DataSnapConnCore.h"
#include "HomeData.h"
#include "KSGPJumpCommand.h"
#include "KSGlobalParams.h"
#include "KSGPPluginParamDef.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "OnlineStateUtils.h"
#include "ServiceControl.h"
#include "ServiceMethods.h"
#include "VDServiceDataSnapConn.h"
#include "VNCUIDef.h"
#include "base/Error.h"
#include "base/FileSystem.h"
#include "base/Format.h"
#include "base/IniFiles.h"
#include "base/Text.h"
#include "ui/Application.h"
#include "ui/TesselMessageBox.h"
#include "untMoreServer.h"
#ifdef HOME_CLASSIC
#include "OperationRecord.h"
#endif

namespace {

// The older activation message, handled beside the interface's own.
constexpr UINT WM_HOME_SETACTIVE = 2202;
constexpr int kServerProbePort = 19901;
constexpr int kVdsProbePort = 19800;
constexpr std::uint16_t kVdsPort = 9800;
constexpr UINT kFirstLoadMs = 100;
constexpr UINT kStepMs = 1000;
// The pause after a finished cycle, and also after a service check that finds the main service
// down.
constexpr UINT kCycleMs = 20000;
constexpr UINT kSvcStateMs = 8000;
constexpr std::int64_t kDamageCheckMs = 3600000;
constexpr COLORREF kCountNone = RGB(89, 94, 103);
constexpr COLORREF kCountSome = RGB(255, 59, 0);

#ifndef HOME_CLASSIC
// The older page asks nothing over UDP.
std::wstring MainIp() {
  // IsMaster compares against this address too, so the loopback fallback is what lets a server
  // count as master by its computer name.
  return ManagerDataSnapDefaultServerIp.empty() ? std::wstring(L"127.0.0.1") : ManagerDataSnapDefaultServerIp;
}
std::wstring DownloadIp() {
  return KavoNetDataSnapDefaultServerIp.empty() ? std::wstring(L"127.0.0.1") : KavoNetDataSnapDefaultServerIp;
}

// One UDP request; true when the one reply within a second is the expected text (any case).
bool TestOnline(const std::wstring& host, int port, const std::wstring& data, const std::wstring& expected) {
  try {
    return base::SameText(TCommonUDPSender::Get(host, port, data, 1000), expected);
  } catch (const std::exception& e) {
    // A failed request counts as offline, so callers get a plain yes or no and the remaining
    // checks still run.
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"TestOnline"), base::ExceptionMessage(e));
    return false;
  }
}

bool VDserverOnLineTest(const std::wstring& ip) {
  try {
    // The limit is 300 ms, not a second, because the server step may try many addresses in a row:
    // five silent ones take 1.5 s.
    if (base::SameText(TCommonUDPSender::Get(ip, kVdsProbePort, L"CHECKVDSONLINE", 300), L"OK")) return true;
    Trace(L"VDServer(%s) is OFFLINE.", ip);
    return false;
  } catch (const std::exception& e) {
    Trace2File(L"VDserverOnLineTest(%s) Exception: %s.", ip, base::ExceptionMessage(e));
    return false;
  }
}
#endif

// Starts a program; the process id, 0 on failure. With wait it waits for the end.
DWORD RunExe(const std::wstring& commandLine, const std::wstring& folder, WORD showMode, bool wait) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = showMode;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line buffer, so it gets a copy of its own.
  std::wstring line = commandLine;
  const std::wstring dir = base::Trim(folder);
  // With no folder given, null makes the new program inherit this one's current folder.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                      nullptr, dir.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    // Read before any other call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    OutputDebugStringW(commandLine.c_str());
    OutputDebugStringW((L"RunExeErr:(" + std::to_wstring(code) + L")" + base::SystemErrorMessage(code)).c_str());
    return 0;
  }
  base::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (wait) {
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
  }
  return pi.dwProcessId;
}

// The buttons that open another page of the console, with their command and page code.
struct JumpRow {
  // A pointer to member, so that one constant table serves any instance; OnCreateForm applies it
  // to its own buttons.
  ui::Button TFrmWorkSpace::*button;
  const wchar_t* caption;
  const wchar_t* command;
  int code;
};
const JumpRow kJumps[] = {
    {&TFrmWorkSpace::BtnHardWare, L"硬件异常客户机查看", L"OpenHardWareLog", 0},
    {&TFrmWorkSpace::BtnOnLine, L"在线客户机查看", L"OpenClientMgr", 0},
    {&TFrmWorkSpace::BtnProtected, L"未保护客户机查看", L"OpenClientMgr", 0},
    {&TFrmWorkSpace::BtnBM, L"百兆网卡查看", L"OpenClientMgr", 0},
    {&TFrmWorkSpace::BtnDiskError, L"损坏磁盘查看", L"OpenServerPanel", JUMP_TO_DISK_MGR},
    {&TFrmWorkSpace::btnDiskFull, L"容量满磁盘查看", L"OpenServerPanel", JUMP_TO_DISK_MGR},
    {&TFrmWorkSpace::BtnDiskLow, L"命中率低磁盘查看", L"OpenServerPanel", JUMP_TO_DISK_MGR},
    {&TFrmWorkSpace::Btn_ServerCache, L"服务器缓存", L"OpenServerPanel", JUMP_TO_DISK_MGR},
    {&TFrmWorkSpace::Btn_ImageManager, L"映像选择", L"OpenServerPanel", JUMP_TO_IMG_MGR},
    {&TFrmWorkSpace::Btn_ClientGroup, L"客户机分组", L"OpenClientMgr", JUMP_TO_EDIT_GROUP},
    {&TFrmWorkSpace::Btn_ClientBootStart, L"客户机启动项", L"OpenClientMgr", JUMP_TO_BOOTBAT_SET},
    {&TFrmWorkSpace::Btn_Pnp, L"客户机PNP", L"OpenClientMgr", JUMP_TO_CLIENT_PNP},
    {&TFrmWorkSpace::Btn_Setting, L"基本设置", L"OpenSerBasicSet", 0},
    {&TFrmWorkSpace::Btn_About, L"关于", L"OpenAbout", 0},
};

constexpr int kRowHeight = 150;
constexpr int kTitleHeight = 28;

}  // namespace

// The state image belongs to the page and is only placed here. The panel must be created first,
// since the image and the title are its child windows and their positions are relative to it.
void TGroupPanel::Create(HWND parent, const RECT& bounds, const std::wstring& caption, TStateImage& state,
                         const ui::ImageList& images) {
  panel.Create({.parent = parent, .bounds = bounds, .color = RGB(255, 255, 255), .border = true});
  state.Create({.parent = panel.Handle(), .bounds = {10, 10, 26, 26}, .images = &images});
  title.Create({.parent = panel.Handle(), .bounds = {32, 9, 260, 29}, .text = caption});
}

// The classic service check reads through this member, which starts out as the real
// ReadServiceState.
TFrmWorkSpace::TFrmWorkSpace() : readServiceState(ReadServiceState) {}

// The flag is cleared before anything else. A step further up the call stack may have pumped the
// message that destroys the page; it holds its own copy of the pointer, sees false and returns
// without using a member.
TFrmWorkSpace::~TFrmWorkSpace() {
  *alive_ = false;
#ifdef HOME_CLASSIC
  TOperationRecordManager::Instance().StopOpRecord(*this);
#endif
  tmrInitial.SetEnabled(false);
  tmrRefresh.SetEnabled(false);
  tmrSvcState.SetEnabled(false);
  Trace(L"startpage FormDestroy begin");
  Trace(L"关闭远程（被控）服务");
  Trace(L"关闭远程（被控）服务 结束");
  Trace(L"startpage FormDestroy end");
}

// The order matters. The image lists are filled first because the groups are built with pointers
// to them, and the jump table is applied after both create calls because it sets up the buttons
// they make. The load and refresh timers only get their interval and handler here; activation
// starts them.
void TFrmWorkSpace::OnCreateForm() {
  MakeStateImages(stateImages_);
  MakeServiceImages(serviceImages_);
  MakeServerImages(serverImages_);
  SetBounds(0, 0, 900, 550);
  pnlLeft.Create({.parent = Handle(), .bounds = {0, 0, 900, 550}, .color = RGB(244, 246, 249)});
  pnlRight.Create({.parent = Handle(), .bounds = {700, 0, 900, 550}, .visible = false});
  CreateGroups();
  CreateQuickButtons();
  for (const JumpRow& row : kJumps) {
    ui::Button& button = this->*row.button;
    button.SetText(row.caption);
    // Holding the row by reference works because the table is static and outlives the page.
    button.onClick = [this, &row] { SendJump(row.command, row.code); };
  }
#ifndef HOME_CLASSIC
  onResize = [this] { LayoutRows(); };
#endif
  LayoutRows();

  tmrInitial.SetInterval(kFirstLoadMs);
  tmrInitial.onTimer = [this] { TmrInitialTimer(); };
  tmrRefresh.SetInterval(kStepMs);
  tmrRefresh.onTimer = [this] { TmrRefreshTimer(); };
#ifdef HOME_CLASSIC
  tmrSvcState.SetInterval(kSvcStateMs);
  tmrSvcState.onTimer = [this] { TmrSvcStateTimer(); };
  tmrSvcState.SetEnabled(true);
  TOperationRecordManager::Instance().StartOpRecord(*this, L"控制台首页");
#endif
}

void TFrmWorkSpace::CreateGroups() {
  const HWND left = pnlLeft.Handle();
  titleServers_.Create({.parent = left, .bounds = {12, 6, 300, 26}, .text = L"服务器监控"});
  titleClients_.Create({.parent = left, .bounds = {12, 6, 300, 26}, .text = L"客户机监控"});
  // All six groups start on the same rectangle; LayoutRows moves them to their places.
  const RECT box{0, 0, 440, kRowHeight};
  grpService.Create(left, box, L"服务状态（主服务器）", Img_ServerState, stateImages_);
  grpAccount.Create(left, box, L"帐号状态", Img_Account, stateImages_);
  grpConnect.Create(left, box, L"连接状态", Img_Connected, stateImages_);
  grpDisk.Create(left, box, L"磁盘状态", Img_Disk, stateImages_);
  grpClient.Create(left, box, L"运行状态", Img_ClientState, stateImages_);
  grpNet.Create(left, box, L"网卡状态", Img_Net, stateImages_);

  // Services: icon, name, state, start button.
  struct ServiceLine {
    TStateImage* icon;
    TStateImage* state;
    ui::Button* start;
    const wchar_t* name;
    const wchar_t* button;
    const wchar_t* service;
    // The icon shown until the first check, the same index CheckServiceState sets for a service
    // that is down.
    int stopped;
  };
  const ServiceLine lines[] = {
      {&Img_MasterService, &Img_MasterServiceState, &BtnStartMasterService, L"主服务", L"主服务启用",
       kMainServiceName, 6},
      {&Img_DovuzovEvurude, &Img_DovuzovEvurudeState, &BtnStartKavoNet, L"资源更新服务", L"资源更新服务启用",
       kDownloadServiceName, 7},
      {&Img_AppService, &Img_AppServiceState, &BtnStartAppService, L"虚拟盘服务", L"虚拟盘服务启用",
       kVirtualDiskServiceName, 5},
  };
  const HWND svc = grpService.panel.Handle();
  for (int i = 0; i < 3; ++i) {
    const ServiceLine& l = lines[i];
    const int y = 36 + i * 36;
    l.icon->Create({.parent = svc, .bounds = {12, y, 44, y + 32}, .images = &serviceImages_, .index = l.stopped});
    svcNames_[i].Create({.parent = svc, .bounds = {52, y + 8, 150, y + 28}, .text = l.name});
    l.state->Create({.parent = svc, .bounds = {154, y + 8, 170, y + 24}, .images = &stateImages_, .index = 1});
    l.start->Create({.parent = svc, .bounds = {180, y + 4, 310, y + 28}, .text = l.button});
    // The table is local to this method, so the handler takes its own copy of the name and no
    // reference to the line.
    const std::wstring service = l.service;
    l.start->onClick = [this, service] { StartServiceClick(service.c_str()); };
#ifndef HOME_CLASSIC
    // All three start hidden here, and of them CheckServiceState shows only BtnStartAppService in
    // this variant.
    l.start->SetVisible(false);
#endif
  }

  const HWND account = grpAccount.panel.Handle();
  lbl_NetbarName.Create({.parent = account, .bounds = {16, 44, 420, 66}, .text = L"名称："});
  lbl_NetBarGid.Create({.parent = account, .bounds = {16, 76, 420, 98}, .text = L"帐号："});

  const HWND connect = grpConnect.panel.Handle();
  TStateImage* slots[] = {&Img_Master, &Img_Slave1, &Img_Slave2};
  TTesselLabel* names[] = {&lbl_MasterServerName, &lbl_SlaveServer1Name, &lbl_SlaveServer2Name};
  for (int i = 0; i < 3; ++i) {
    const int x = 12 + i * 135;
    // Until the first server step the master is drawn as offline and the two other slots as empty.
    slots[i]->Create({.parent = connect, .bounds = {x + 48, 36, x + 80, 68}, .images = &serverImages_,
                      .index = i == 0 ? 1 : 5});
    names[i]->Create({.parent = connect, .bounds = {x, 72, x + 128, 116}, .lineHeight = 20, .autoHeight = false,
                      .alignment = DT_CENTER});
  }
  lblSvrMore.Create({.parent = connect, .bounds = {370, 9, 430, 29}, .caption = L"更多>"});
  lblSvrMore.onClick = [this] { ShowMoreServers(); };
  lblSvrMore.SetVisible(false);

  struct CountLine {
    HWND parent;
    ui::Label* label;
    const wchar_t* text;
    // Null where the row has no button leading to another page.
    ui::Button* view;
    int row;
  };
  const CountLine counts[] = {
      {grpDisk.panel.Handle(), &lbldiskerror, L"损坏0块", &BtnDiskError, 0},
      {grpDisk.panel.Handle(), &lblLess10GB, L"容量满0块", &btnDiskFull, 1},
      {grpDisk.panel.Handle(), &lblCacheRate, L"命中率低0块", &BtnDiskLow, 2},
      {grpClient.panel.Handle(), &lbl_clientcount, L"在线0/0台", &BtnOnLine, 0},
      {grpClient.panel.Handle(), &lbl_noprotectedcount, L"未保护0台", &BtnProtected, 1},
      {grpClient.panel.Handle(), &lblyjbg, L"硬件异常0次", &BtnHardWare, 2},
      {grpNet.panel.Handle(), &lbl_BM, L"百兆0/0台", &BtnBM, 0},
      {grpNet.panel.Handle(), &lbl_QM, L"千兆0/0台", nullptr, 1},
      {grpNet.panel.Handle(), &lbl_WM, L"万兆0/0台", nullptr, 2},
  };
  for (const CountLine& c : counts) {
    // Row 2 starts at 104 and its label ends at 126, inside the group's height of 150.
    const int y = 40 + c.row * 32;
    c.label->Create({.parent = c.parent, .bounds = {16, y, 190, y + 22}, .text = c.text});
    c.label->SetFontColor(kCountNone);
    if (!c.view) continue;
    c.view->Create({.parent = c.parent, .bounds = {200, y - 3, 340, y + 21}});
    c.view->SetVisible(false);
  }
}

void TFrmWorkSpace::CreateQuickButtons() {
  titleRight_.Create({.parent = pnlRight.Handle(), .bounds = {12, 6, 180, 26}, .text = L"常用功能"});
  // The first seven get their caption and handler from kJumps after this method returns; the last
  // three have actions of their own, set below.
  ui::Button* buttons[] = {&Btn_ServerCache, &Btn_ImageManager, &Btn_ClientGroup, &Btn_ClientBootStart, &Btn_Pnp,
                           &Btn_Setting,     &Btn_About,        &Btn_AddGame,     &Btn_RemoteControl,   &btn_OnlineHelper};
  for (int i = 0; i < 10; ++i) {
    const int y = 36 + i * 34;
    buttons[i]->Create({.parent = pnlRight.Handle(), .bounds = {16, y, 176, y + 28}});
  }
  Btn_AddGame.SetText(L"导入资源");
  Btn_AddGame.onClick = [this] { AddGameClick(); };
  Btn_RemoteControl.SetText(L"远程协助");
  Btn_RemoteControl.onClick = [this] { RemoteControlClick(); };
  btn_OnlineHelper.SetText(L"在线客服");
  btn_OnlineHelper.onClick = [this] { OnlineHelperClick(); };
}

// Each row's left group gets half the row's width.
void TFrmWorkSpace::LayoutRows() {
  // A client size of 0 falls back to the size the form is created with, so the groups never get a
  // negative width from it.
  const int width = ClientWidth() > 0 ? ClientWidth() : 900;
  pnlLeft.SetBounds(0, 0, width, ClientHeight() > 0 ? ClientHeight() : 550);
  // 30 is three gaps of 10: left, middle and right. At a width of 900 each half is 435, and the
  // right group runs from 455 to 890.
  const int half = (width - 30) / 2;
  int y = 0;
  titleServers_.SetBounds(12, y + 6, 300, 20);
  y += kTitleHeight;
  const std::pair<TGroupPanel*, TGroupPanel*> rows[] = {
      {&grpService, &grpAccount}, {&grpConnect, &grpDisk}, {&grpClient, &grpNet}};
  for (int r = 0; r < 3; ++r) {
    // The client groups form the third row and have their own title above them. The row then
    // starts at 372 and ends at 522.
    if (r == 2) {
      titleClients_.SetBounds(12, y + 6, 300, 20);
      y += kTitleHeight;
    }
    rows[r].first->panel.SetBounds(10, y, half, kRowHeight);
    // The right group takes what is left, so an odd width loses no pixel: at 901 the left is 435
    // and the right 436.
    rows[r].second->panel.SetBounds(20 + half, y, width - 30 - half, kRowHeight);
    y += kRowHeight + 8;
  }
}

LRESULT TFrmWorkSpace::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // This message and OnSetActive both end in SetActiveState, which ignores a repeated state, so a
  // host may send both.
  if (msg == WM_HOME_SETACTIVE) {
    Trace(lp == 1 ? L"startpage SetActive: True " : L"startpage SetActive: False ");
    SetActiveState(lp == 1);
    return 0;
  }
  return TChildPageForm::HandleMessage(msg, wp, lp);
}

void TFrmWorkSpace::OnSetActive(bool active) {
#ifdef HOME_CLASSIC
  Trace(active ? L"startpage SetActive: True " : L"startpage SetActive: False ");
#endif
  SetActiveState(active);
}

// The server's count notification carries nothing the page shows; the list is freed here.
void TFrmWorkSpace::OnClientCountChanged(std::unique_ptr<TStringList>) {}

void TFrmWorkSpace::SetActiveState(bool active) {
  // A repeated activation must stop here, or it would throw a running cycle back to its start.
  if (active == FActived) return;
  FActived = active;
  if (active) {
    // A step of -1 means the page has not been active yet, and only then is the first load
    // started. Nothing here sets it back to -1, so later activations go straight to the cycle.
    if (FRefreshStep == -1) tmrInitial.SetEnabled(true);
    else tmrRefresh.SetEnabled(true);
    // The tick handler counts up before it runs a step, so 0 makes step 1 the next one. This holds
    // even if a step is still running further up the stack: it finishes, and step 1 follows.
    FRefreshStep = 0;
  } else {
    tmrInitial.SetEnabled(false);
    tmrRefresh.SetEnabled(false);
  }
#ifdef HOME_CLASSIC
  TmrSvcStateTimer();
  tmrSvcState.SetEnabled(active);
#endif
}

bool TFrmWorkSpace::Pump() {
  // Returns false when a handled message destroyed the page. The pointer is copied first because
  // alive_ is itself a member and would be gone by then. After false the caller must return at
  // once.
  const std::shared_ptr<bool> alive = alive_;
  ui::Application::Instance().ProcessMessages();
  return *alive;
}

void TFrmWorkSpace::TmrInitialTimer() {
  tmrInitial.SetEnabled(false);
  if (FOnGetData) return;
  FOnGetData = true;
  const std::shared_ptr<bool> alive = alive_;
  tmrInitial.SetInterval(kCycleMs);
#ifdef HOME_CLASSIC
  Trace(L"首页开始刷新数据");
  const bool online = CheckServiceState();
#else
  Trace(L"start page get data begin");
  // Without an answer the three steps are skipped, and the cycle started below probes again in its
  // first step.
  const bool online = TestOnline(MainIp(), kServerProbePort, L"CKONLINE", L"HELLO");
#endif
  try {
    if (online) {
      AccountStep();
#ifdef HOME_CLASSIC
      Trace(L"刷新数据2");
#endif
      // FOnGetData is deliberately left alone on this way out: the page that held it no longer
      // exists.
      if (!Pump()) return;
      ClientStep();
#ifdef HOME_CLASSIC
      Trace(L"刷新数据3");
#endif
      if (!Pump()) return;
      ServerStep();
      // ServerStep pumps by itself and returns normally even when the page is gone, so the flag is
      // checked before the next member is used.
      if (!*alive) return;
#ifdef HOME_CLASSIC
      Trace(L"刷新数据4");
#endif
      if (!Pump()) return;
#ifdef HOME_CLASSIC
      Trace(L"刷新数据5");
#endif
    }
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"tmrInitialTimer"), base::ExceptionMessage(e));
  }
#ifdef HOME_CLASSIC
  Trace(L"首页刷新数据结束");
#else
  Trace(L"start page get data end");
#endif
  // A message handled during the load may have deactivated the page, and then the cycle must not
  // start.
  if (FActived) tmrRefresh.SetEnabled(true);
  FOnGetData = false;
}

void TFrmWorkSpace::TmrRefreshTimer() {
  // Stopped while the step runs, so the pause is counted from the end of a step and a slow one
  // does not pile up ticks.
  tmrRefresh.SetEnabled(false);
  // A tick that comes through a running step's message pump waits for the next one.
  if (FOnGetData) return;
  FOnGetData = true;
  const std::shared_ptr<bool> alive = alive_;
#ifdef HOME_CLASSIC
  Trace(L"tmrRefreshTimer Enter.");
#endif
  ++FRefreshStep;
  // Set before the step, so that the step itself can replace it with the longer pause.
  tmrRefresh.SetInterval(kStepMs);
#ifdef HOME_CLASSIC
  Trace(L"RefreshData: %d.", FRefreshStep);
#endif
  try {
    RunRefreshStep();
  } catch (const std::exception& e) {
    // The exception may have passed through a pump that destroyed the page, so this check comes
    // before the logging and everything after it.
    if (!*alive) return;
    // The error is only logged and the cycle moves on. A failed account step, for example, leaves
    // its labels as they were, and the client step follows a second later.
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"tmrRefreshTimer"), base::ExceptionMessage(e));
  }
  if (!*alive) return;
#ifdef HOME_CLASSIC
  Trace(L"tmrRefreshTimer Leave.");
#endif
  FOnGetData = false;
  // With quick steps a cycle is five ticks a second apart, then 20 s of rest.
  if (FActived) tmrRefresh.SetEnabled(true);
}

void TFrmWorkSpace::RunRefreshStep() {
  switch (FRefreshStep) {
    case 1:
      // While the main service is down the cycle stays at this check, repeated every 20 s, and the
      // later steps are not tried.
      if (!CheckServiceState()) {
        FRefreshStep = 0;
        tmrRefresh.SetInterval(kCycleMs);
      }
      break;
    case 2:
      AccountStep();
      break;
    case 3:
      ClientStep();
      break;
    case 4:
      ServerStep();
      break;
    // Reached as step 5. It ends the cycle: the count goes back to 0 and the long pause is set.
    default:
      DiskStep();
      FRefreshStep = 0;
      tmrRefresh.SetInterval(kCycleMs);
      break;
  }
}

void TFrmWorkSpace::TmrSvcStateTimer() {
  tmrSvcState.SetEnabled(false);
  try {
    CheckServiceState();
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"tmrSvcStateTimer"), base::ExceptionMessage(e));
  }
  // A call made on deactivation therefore leaves the timer off.
  if (FActived) tmrSvcState.SetEnabled(true);
}

// Checks all three services and shows them, but returns the state of the main one alone, because
// that is what the other steps depend on.
bool TFrmWorkSpace::CheckServiceState() {
#ifdef HOME_CLASSIC
  // The services as this machine's service manager reports them: the console runs on an
  // operator's PC, where they normally do not run.
  const auto running = [this](const wchar_t* name) { return readServiceState(name) == SERVICE_RUNNING; };
  const bool mainUp = running(kMainServiceName);
  const bool downloadUp = running(kDownloadServiceName);
  const bool vdsUp = running(kVirtualDiskServiceName);
  BtnStartMasterService.SetVisible(!mainUp);
  BtnStartKavoNet.SetVisible(!downloadUp);
#else
  const std::wstring ip = MainIp();
  const bool mainUp = TestOnline(ip, kServerProbePort, L"CKONLINE", L"HELLO");
  // Both probes go to the same host. If the main service is silent, the virtual disk service
  // counts as down without a second wait.
  const bool vdsUp = mainUp && TestOnline(ip, kVdsProbePort, L"CHECKVDSONLINE", L"OK");
  bool downloadUp = false;
  {
    // A connection of this check only, released with it.
    TKavoNetDataSnapConn download;
    download.SetServerIP(DownloadIp());
    downloadUp = download.CheckConnection();
  }
#endif
  // State images are 0 for running and 1 for not. Each service icon has its stopped form three
  // places further on: 3 and 6, 2 and 5, 4 and 7.
  Img_MasterServiceState.SetImageIndex(mainUp ? 0 : 1);
  Img_MasterService.SetImageIndex(mainUp ? 3 : 6);
  Img_AppServiceState.SetImageIndex(vdsUp ? 0 : 1);
  Img_AppService.SetImageIndex(vdsUp ? 2 : 5);
  BtnStartAppService.SetVisible(!vdsUp);
  Img_DovuzovEvurudeState.SetImageIndex(downloadUp ? 0 : 1);
  Img_DovuzovEvurude.SetImageIndex(downloadUp ? 4 : 7);
  // One service down is enough for the group to show its warning.
  Img_ServerState.SetImageIndex(mainUp && vdsUp && downloadUp ? 0 : 1);
  return mainUp;
}

void TFrmWorkSpace::AccountStep() {
  const auto info = home::ParseNetBarInfo(GrobalServiceMethodsModule()->GetNetBarInfo(true));
  // An empty reply keeps the last known name and number on screen.
  if (!info) return;
  lbl_NetbarName.SetText(L"名称：" + info->name);
  lbl_NetBarGid.SetText(L"帐号：" + info->gid);
}

// Sets the colour and redraws, but not the text, which the callers set themselves before or after
// this call.
void TFrmWorkSpace::SetCountLabel(ui::Label& label, int count) {
  label.SetFontColor(count > 0 ? kCountSome : kCountNone);
  label.Invalidate(true);
}

void TFrmWorkSpace::ClientStep() {
  const std::wstring reply = GrobalServiceMethodsModule()->GetClientInfoMainViewInfo();
  Trace(L"GetClientInfoMainViewInfo: " + reply);
  const auto c = home::ParseClientCounts(reply);
  // As in the account step, an empty reply leaves every label and button as it was.
  if (!c) return;
  lbl_clientcount.SetText(base::Format(L"在线%d/%d台", c->online, c->total));
  lbl_noprotectedcount.SetText(L"未保护" + std::to_wstring(c->unprotected) + L"台");
  SetCountLabel(lbl_noprotectedcount, c->unprotected);
  if (c->unprotected > 0) Img_ClientState.SetImageIndex(1);
  BtnHardWare.SetVisible(c->anomalies > 0);
  SetCountLabel(lblyjbg, c->anomalies);
  if (c->anomalies > 0) Img_ClientState.SetImageIndex(1);
  lblyjbg.SetText(L"硬件异常" + std::to_wstring(c->anomalies) + L"次");
  // The group warns by the total of bm, whether or not those machines are online. The qm and wm
  // counts change only their texts.
  Img_Net.SetImageIndex(c->bm > 0 ? 1 : 0);
  SetCountLabel(lbl_BM, c->bm);
#ifdef HOME_CLASSIC
  BtnBM.SetVisible(c->bm > 0);
#endif
  lbl_BM.SetText(base::Format(L"百兆%d/%d台", c->bmOnline, c->bm));
  lbl_QM.SetText(base::Format(L"千兆%d/%d台", c->qmOnline, c->qm));
  lbl_WM.SetText(base::Format(L"万兆%d/%d台", c->wmOnline, c->wm));
}

bool TFrmWorkSpace::AddressOnline(const std::wstring& address) {
#ifdef HOME_CLASSIC
  return ServerOnlineTest(address);
#else
  return VDserverOnLineTest(address);
#endif
}

bool TFrmWorkSpace::IsMaster(const std::wstring& name, const std::vector<std::wstring>& addresses,
                             const std::wstring& computer) const {
#ifdef HOME_CLASSIC
  // The classic variant goes by the computer name alone. The other accepts a match with the main
  // service's address, so the page can also find the master from a different computer.
  return base::SameText(name, computer);
#else
  return home::IsMasterServer({name, addresses}, MainIp(), computer);
#endif
}

// Works in two passes: first the names, then the probes, which may be slow. Along the way it
// rebuilds the server lines for the dialog and the address states for DiskStep.
void TFrmWorkSpace::ServerStep() {
  ServerShowData_.Clear();
  FIPOnlineState.Clear();
  const std::wstring computer = base::Trim(ReadComputerName());
  const std::vector<home::ServerEntry> servers =
      home::ParseServerIpList(GrobalServiceMethodsModule()->GetAllServerIpList());
  // The page itself has three slots, so the link to the full list appears from the fourth server
  // on.
  lblSvrMore.SetVisible(servers.size() > 3);

  int others = 0;
  for (const home::ServerEntry& s : servers) {
    if (IsMaster(s.name, s.addresses, computer)) {
      lbl_MasterServerName.SetCaption(s.name);
    } else if (others < 2) {
      (others == 0 ? lbl_SlaveServer1Name : lbl_SlaveServer2Name).SetCaption(s.name);
      ++others;
    } else {
      break;
    }
  }
  // Lets the names be drawn before the probes begin to block. False means the page is gone, so
  // nothing below may run.
  if (!Pump()) return;

  bool anyOffline = false;
  int slot = 0;
  for (const home::ServerEntry& s : servers) {
    bool online = false;
    for (const std::wstring& address : s.addresses) {
      if (AddressOnline(address)) {
        FIPOnlineState.Add(address + L"=1");
        online = true;
        break;
      }
      FIPOnlineState.Add(address + L"=0");
#ifndef HOME_CLASSIC
      // Pumps after each silent address, so the window keeps reacting between the waits.
      if (!Pump()) return;
#endif
    }
#ifdef HOME_CLASSIC
    if (!Pump()) return;
#endif
    const std::wstring line = s.name + (online ? L"=True" : L"=False");
    if (IsMaster(s.name, s.addresses, computer)) {
      ServerShowData_.Insert(0, line);
      Img_Master.SetImageIndex(online ? 0 : 1);
    } else {
      ServerShowData_.Add(line);
      if (slot < 2) (slot == 0 ? Img_Slave1 : Img_Slave2).SetImageIndex(online ? 3 : 4);
      // Counts on beyond the two slots. Afterwards a value below 2 tells which slots got no
      // server.
      ++slot;
    }
    if (!online) anyOffline = true;
  }
  Img_Connected.SetImageIndex(anyOffline ? 1 : 0);
  // With one slave slot is 1 and only the second place is cleared; with none both are. This also
  // removes names left from an earlier, longer list.
  if (slot < 2) {
    Img_Slave2.SetImageIndex(5);
    lbl_SlaveServer2Name.SetCaption(L"");
  }
  if (slot < 1) {
    Img_Slave1.SetImageIndex(5);
    lbl_SlaveServer1Name.SetCaption(L"");
  }
}

// Flattens the servers into pairs of name and address, connects to one online address for each
// server and adds up the figures. Without a list of names all three counts are shown as 0.
void TFrmWorkSpace::DiskStep() {
  int full = 0, low = 0;
  std::optional<int> damaged;
  const auto names = home::JsonStrings(GrobalServiceMethodsModule()->GetServerNames().get());
  if (names) {
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    for (const std::wstring& name : *names)
      if (const auto ips = home::JsonStrings(GrobalServiceMethodsModule()->GetServerIPAddresses(name).get()))
        for (const std::wstring& ip : *ips) lines.emplace_back(name, ip);
    // Every server reached in the pass that falls due is asked for its damaged disks; the total
    // stands until the next such pass.
    const std::int64_t now = static_cast<std::int64_t>(GetTickCount64());
    // Damaged disks are asked for only when more than an hour has passed since the last pass that
    // counted.
    const bool checkDamage = now - LastCkeckTickCount > kDamageCheckMs;
    int damagedSum = 0, checked = 0;
    // A server is reached through its first address that is online; its further lines are skipped.
    std::optional<std::wstring> reached;
    for (const auto& [name, ip] : lines) {
      Trace(L"server:" + name);
      // Comparing with the last reached name is enough, because the lines of one server stand
      // together.
      if (reached && name == *reached) continue;
      Trace(L"ip:" + ip);
      const int known = FIPOnlineState.IndexOfName(ip);
      // The state noted by ServerStep is used as it stands, without a second probe. An address it
      // did not note is tested here.
      const bool online = known >= 0 ? base::SameText(FIPOnlineState.ValueFromIndex(known), L"1") : ServerOnlineTest(ip);
      if (!online) continue;
      // Set before the requests, so a server whose requests fail is not tried again through its
      // next address.
      reached = name;
      try {
        TVDSvrDataSnapConn server(ip, kVdsPort);
        if (const auto info = server.GetServerInfo()) {
          const home::DiskFigures f = home::AssessServerDisks(
              *info,
              [&server](std::wstring_view drive) {
                const auto reply = server.GetAlocalDriveCacheXInfo(std::wstring(drive));
                // A missing reply is passed on as a null value, which AssessServerDisks takes as
                // no rate and does not count as low.
                return reply ? *reply : nlohmann::json();
              },
              [](const std::wstring& line) { Trace(line); });
          // Added only once the whole assessment has succeeded, so a server whose reply throws
          // halfway adds nothing to these two counts.
          full += f.full;
          low += f.low;
        }
        if (checkDamage) {
          damagedSum += home::CountDamagedDisks(server.GetDiskState());
          ++checked;
        }
      } catch (const std::exception& e) {
        Trace2File(L"Error! %s Exception: %s.", L"DiskStep(" + ip + L")", base::ExceptionMessage(e));
      }
    }
    // If no server could be asked, the hour does not start again: the old total stands and the
    // next pass tries once more.
    if (checkDamage && checked > 0) {
      LastCkeckTickCount = now;
      damagedDisks_ = damagedSum;
    }
    // Between the hourly passes this shows the last total, so the count does not drop to 0 in the
    // meantime.
    damaged = damagedDisks_;
  }
  const int broken = damaged.value_or(0);
  lblLess10GB.SetText(base::Format(L"容量满%d块", full));
  lbldiskerror.SetText(base::Format(L"损坏%d块", broken));
  lblCacheRate.SetText(base::Format(L"命中率低%d块", low));
  SetCountLabel(lblLess10GB, full);
  SetCountLabel(lbldiskerror, broken);
  SetCountLabel(lblCacheRate, low);
  Img_Disk.SetImageIndex(full > 0 || broken > 0 || low > 0 ? 1 : 0);
}

void TFrmWorkSpace::ShowMoreServers() {
  // The dialog works on its own copy, so a server step that rebuilds the lines while it is open
  // does not disturb it.
  TFrmMoreServer dialog(ServerShowData_);
  dialog.Execute();
}

void TFrmWorkSpace::SendJump(const wchar_t* command, int code) {
  // The target is asked for at each click and not kept. With no function set, a null handle or a
  // destroyed window, nothing is sent.
  const HWND target = mainFormHandle ? mainFormHandle() : nullptr;
  if (!target || !IsWindow(target)) return;
  jump_command::Send(target, command, code);
}

void TFrmWorkSpace::StartServiceClick(const wchar_t* service) {
  // Shares the flag with the refresh steps. A click that arrives through a step's pump is dropped,
  // and no step runs while the waits below handle messages.
  if (FOnGetData) return;
  FOnGetData = true;
  const std::shared_ptr<bool> alive = alive_;
  // The result is not needed, since the check at the end reads the state anew and sets the images
  // and buttons from it.
  StartServiceAndWait(service, serviceStartLimitMs);
  // Messages are handled during the wait, so the page may be gone afterwards; the same goes for
  // the sleep below.
  if (!*alive) return;
  PumpingSleep(600);
  if (!*alive) return;
  CheckServiceState();
  FOnGetData = false;
}

void TFrmWorkSpace::AddGameClick() {
  // Built from the program's own folder, so the current folder does not matter. If the file is
  // missing the button does nothing.
  const std::wstring path = base::ExtractFilePath(base::ModuleFileName(nullptr)) + L"..\\Manager\\KavoNet\\TitleLoader.exe";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
  // The quotes keep a path with spaces together; without them CreateProcessW would try to split it
  // at the spaces.
  RunExe(L"\"" + path + L"\"", L"", SW_SHOW, false);
}

void TFrmWorkSpace::RemoteControlClick() {
  std::wstring text;
  // The check fills the text, and when it refuses, that text is shown and the remote dialog is not
  // opened.
  if (!GrobalServiceMethodsModule()->CheckConsoleEditDataFlag(text)) {
    TesselMessageBox(Handle(), text.c_str(), L"提示", MB_ICONINFORMATION);
    return;
  }
  if (const std::optional<int> result = VNCUIDef::TryQueryVncInfoAndShowDlg())
    Trace(L"QueryVncInfoAndShowDlg : " + std::to_wstring(*result));
}

// The suite maker's help centre is a deployment setting; until one names it, the button opens a
// reserved name that reaches nobody.
void TFrmWorkSpace::OnlineHelperClick() {
  // The file is opened anew at each click, so a changed address applies without a restart.
  TMemIniFile ini(KSGlobalParams::DeploymentConfigFile(base::ExtractFilePath(base::ModuleFileName(nullptr))));
  const std::wstring url = base::Trim(ini.ReadString(L"home", L"HelpCentreUrl", L"https://help.example.invalid/"));
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
