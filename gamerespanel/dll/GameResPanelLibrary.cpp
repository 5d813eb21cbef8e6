// GameResPanel's exports: library state, the outer form, the adopted host style and the host's
// notifications turned into messages for the workspace page.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GameResPanelExports.h"
#include "KNetCreateSnapshot.h"
#include "KNetGlobal.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "OnlineStateUtils.h"
#include "PageMessages.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "SpellUtils.h"
#include "UntPluginsMainForm.h"
#include "VDServiceDataSnapConn.h"
#include "base/Error.h"
#include "base/ModuleInit.h"
#include "base/StringList.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Guard.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"
#include "uFrmResRemoving.h"
#include "untWorkSpace.h"

namespace {

constexpr wchar_t kCaption[] = L"资源管理";
constexpr UINT kGbkCodePage = 936;
// GetChildWnd returns this for failure, including when its guard catches an error. It is const,
// not constexpr, because a constant expression may not contain reinterpret_cast.
const HWND kNoWindow = reinterpret_cast<HWND>(static_cast<INT_PTR>(-1));

// Everything that lives from the first export call to Release. adoptedStyle serves only as a mark:
// an equal pointer is not adopted twice, and a non-null one tells Release to reset the style.
struct LibraryState {
  bool started = false;
  TChildWndParams params{};
  HWND savedApplicationHandle = nullptr;
  bool handleReplaced = false;
  const ui::ThemeStyle* adoptedStyle = nullptr;
  std::unique_ptr<TFrmOutMainForm> outMainForm;
};

LibraryState& State() {
  // Built at the first call, so it does not depend on the order in which the module's globals are
  // constructed.
  static LibraryState state;
  return state;
}

void LogUnloadEnd() { Trace(L"GameResPanel.dll unload end"); }

// The library's units in start-up order; tear-down runs in reverse at Release.
const std::vector<base::UnitEntry>& Units() {
  static const std::vector<base::UnitEntry> units = [] {
    std::vector<base::UnitEntry> list(SharedUnits().begin(), SharedUnits().end());
    // Position matters, as tear-down is reversed: the workspace page goes first, then the snapshot
    // unit, and ui outlasts the style unit that follows it. The first entry is finalized last of
    // these, so its trace comes after the others are done.
    const base::UnitEntry own[] = {
        {L"GameResPanel", nullptr, LogUnloadEnd},
        {L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize},
        {L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize},
        {L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize},
        {L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize},
        {L"VDServiceDataSnapConn", nullptr, VDServiceDataSnapConnUnit::Finalize},
        {L"KavoUtils", KavoUtilsUnit::Initialize, KavoUtilsUnit::Finalize},
        {L"SpellUtils", nullptr, SpellUtilsUnit::Finalize},
        {L"KNetCreateSnapshot", nullptr, KNetCreateSnapshotUnit::Finalize},
        {L"untWorkSpace", untWorkSpaceUnit::Initialize, untWorkSpaceUnit::Finalize},
    };
    list.insert(list.end(), std::begin(own), std::end(own));
    return list;
  }();
  return units;
}

// Start-up runs at the first export call, on the host's thread and not under the loader lock.
void EnsureStarted() {
  LibraryState& s = State();
  if (s.started) return;
  base::InitializeUnits(Units());
  // Set only after the units are up, so a start that throws is tried again at the next export; set
  // before the KNetGlobal call, so Release still tears the units down if that one throws.
  s.started = true;
  Trace(L"GameResPanel load");
  KNetGlobal::EnsureStarted();
}

TfrmWorkSpace* WorkSpace() {
  LibraryState& s = State();
  // There is no page before GetChildWnd has built the form or after Release, so callers must check
  // for null.
  if (!s.outMainForm) return nullptr;
  return dynamic_cast<TfrmWorkSpace*>(s.outMainForm->SubForm(TFrmOutMainForm::kWorkSpace));
}

// A null pointer from the host becomes empty text; building a std::wstring from null is undefined.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// A host notification's action and the message that carries it to the workspace page.
struct TNotifyRoute {
  const wchar_t* action;
  UINT message;
  WPARAM wParam;
  bool carriesList;  // lParam is the list's token; else 0
};
// Actions that share a message are told apart by wParam: RemoveRes sends 0 and RemoveResFinished
// sends 1 with the same message.
constexpr TNotifyRoute kNotifyRoutes[] = {
    {L"StatusChanged", WM_RES_STATUS_CHANGED, 0, true},
    {L"RefreshAllGame", WM_RES_STATUS_CHANGED, 1, true},
    {L"RemoveRes", WM_RES_REMOVE_PROGRESS, 0, true},
    {L"RemoveResFinished", WM_RES_REMOVE_PROGRESS, 1, true},
    {L"SVR_SERVER_CHANGED", WM_SERVER_CHANGED, 1, false},
    {L"SVR_DISKTYPE_CHANGED", WM_DISKTYPE_CHANGED, 1, false},
    {L"SVR_SLAVE_MODIFY_GAMELIST", WM_SLAVE_GAMELIST_CHANGED, 0, false},
};

// Posts the notification; true when its list went with the post.
bool PostNotification(std::unique_ptr<TStringList>& list) {
  TfrmWorkSpace* page = WorkSpace();
  if (!page || !page->Handle()) return false;
  const std::wstring action = list->Values(L"Action");
  for (const TNotifyRoute& route : kNotifyRoutes) {
    // Ordinal and without regard to case, so the user's locale has no influence. The whole text
    // must match, so RemoveRes does not catch RemoveResFinished.
    if (CompareStringOrdinal(action.c_str(), -1, route.action, -1, TRUE) != CSTR_EQUAL) continue;
    if (!route.carriesList) {
      PostMessageW(page->Handle(), route.message, route.wParam, 0);
      // False although the message may have been posted: it says that the list stayed with the
      // caller, who frees it.
      return false;
    }
    // The post is handled after this call has returned, so the list moves into the registry and
    // only its token travels. If posting fails, nobody would redeem the token, so the list is
    // taken back.
    const LPARAM token = notify_lists::Issue(std::move(list));
    if (PostMessageW(page->Handle(), route.message, route.wParam, token)) return true;
    list = notify_lists::Take(token);
    return false;
  }
  return false;
}

}  // namespace

// Writes at most size units: the caption's first size characters, terminated when room is left.
int CopyCaptionW(wchar_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int length = static_cast<int>(std::wcslen(kCaption));
  // The caption has 4 characters. Size 3 copies 3 and size 4 copies 4, both without a terminator;
  // size 5 copies 4 and terminates. The result never counts the terminator.
  const int n = length < size ? length : size;
  std::memcpy(buffer, kCaption, static_cast<size_t>(n) * sizeof(wchar_t));
  if (n < size) buffer[n] = L'\0';
  return n;
}

// The same in GBK, whatever the system's code page; a double-byte character that does not fit
// whole is left out.
int CopyCaptionA(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  char gbk[32] = {};
  // Length -1 converts the terminator too, so it is subtracted: 4 characters of 2 bytes give 9,
  // hence 8. A failed conversion returns 0, becomes -1 and is caught below.
  const int bytes = WideCharToMultiByte(kGbkCodePage, 0, kCaption, -1, gbk, sizeof(gbk), nullptr, nullptr) - 1;
  if (bytes <= 0) return 0;
  int n = 0;
  while (n < bytes) {
    const int width = IsDBCSLeadByteEx(kGbkCodePage, static_cast<BYTE>(gbk[n])) ? 2 : 1;
    // With size 5, two characters fill 4 bytes and the third would need 6, so the copy stops at 4
    // and the free byte takes the terminator.
    if (n + width > size) break;
    n += width;
  }
  std::memcpy(buffer, gbk, static_cast<size_t>(n));
  if (n < size) buffer[n] = '\0';
  return n;
}

extern "C" {

void WINAPI Initialize(PChildWndParams Params, int) {
  ui::Guard(L"Initialize", 0, [&] {
    EnsureStarted();
    // A shorter record would be read past its end by the copy below. A longer one is accepted, and
    // only the part known here is copied, which is why Length is then set to this size.
    if (!Params || Params->Length < sizeof(TChildWndParams)) return 0;
    LibraryState& s = State();
    std::memcpy(&s.params, Params, sizeof(TChildWndParams));
    s.params.Length = sizeof(TChildWndParams);
    untWorkSpaceUnit::SetMainFormHandle(s.params.MainFormHandle);
    const HWND saved = ui::Application::Instance().ReplaceHandle(s.params.ApplicationHandle);
    // A second Initialize keeps the handle saved by the first: that one is the library's own.
    if (!s.handleReplaced) {
      s.savedApplicationHandle = saved;
      s.handleReplaced = true;
    }
    // The host's record is read, never kept or freed: the library draws with its own copy.
    const ui::ThemeStyle* style = s.params.ThemeStyle;
    if (style && style != s.adoptedStyle && ui::AdoptStyle(style)) s.adoptedStyle = style;
    return 0;
  });
}

HWND WINAPI GetChildWnd(void*, int) {
  return ui::Guard(L"GetChildWnd", kNoWindow, [&]() -> HWND {
    EnsureStarted();
    LibraryState& s = State();
    if (!s.outMainForm) {
      auto form = std::make_unique<TFrmOutMainForm>();
      form->CreateForHost(s.params.OwnerHandle);
      // Stored only once the window has been created, so a throw leaves the state empty and the
      // next call builds anew. Later calls show the same form again.
      s.outMainForm = std::move(form);
    }
    if (!s.outMainForm->Handle()) return kNoWindow;
    s.outMainForm->SetVisible(true);
    return s.outMainForm->Handle();
  });
}

void WINAPI SetChildWndPos(int Left, int Top, int Width, int Height) {
  ui::Guard(L"SetChildWndPos", 0, [&] {
    LibraryState& s = State();
    if (s.outMainForm && s.outMainForm->Handle()) s.outMainForm->SetBounds(Left, Top, Width, Height);
    return 0;
  });
}

void WINAPI SetActive(BOOL Value) {
  ui::Guard(L"SetActive", 0, [&] {
    LibraryState& s = State();
    if (!s.outMainForm) return 0;
    const LPARAM state = Value ? kServiceEnabled : kServiceDisabled;
    // Posted, not sent, so the host does not wait for the pages; a slot without a form or window
    // is skipped.
    for (auto slot : {TFrmOutMainForm::kStatusBar, TFrmOutMainForm::kWorkSpace, TFrmOutMainForm::kSideBar})
      if (ui::Panel* form = s.outMainForm->SubForm(slot); form && form->Handle())
        PostMessageW(form->Handle(), WM_SET_SERVICEACTIVE, 0, state);
    return 0;
  });
}

void WINAPI SetServerIpAddress(const wchar_t* IP, int) {
  ui::Guard(L"SetServerIpAddress", 0, [&] {
    EnsureStarted();
    // The three addresses are set together so that they agree; the port is ignored and a null IP
    // empties them all.
    ManagerDataSnapDefaultServerIp = Text(IP);
    KavoNetDataSnapDefaultServerIp = Text(IP);
    SetSnapshotVdServer(Text(IP));
    return 0;
  });
}

int WINAPI GetCaptionW(wchar_t* Buffer, int Size) {
  return ui::Guard(L"GetCaptionW", 0, [&] { return CopyCaptionW(Buffer, Size); });
}

int WINAPI GetCaptionA(char* Buffer, int Size) {
  return ui::Guard(L"GetCaptionA", 0, [&] { return CopyCaptionA(Buffer, Size); });
}

void WINAPI SetParam(int Code) {
  ui::Guard(L"SetParam", 0, [&] {
    if (Code != JUMP_TO_ADD_GAME) return 0;
    // Runs directly inside the host's call; without a workspace page the request is dropped.
    if (TfrmWorkSpace* page = WorkSpace()) page->ExecuteAddGame();
    return 0;
  });
}

void WINAPI Release() {
  ui::Guard(L"Release", 0, [&] {
    LibraryState& s = State();
    // Makes a second Release, or one without a start, do nothing.
    if (!s.started) return 0;
    if (s.handleReplaced) {
      ui::Application::Instance().RestoreHandle(s.savedApplicationHandle);
      s.handleReplaced = false;
    }
    TFrmResRemoving::FreeInst();
    // The windows go before the lists: once no page is left to redeem a token, the lists of
    // undelivered posts can be cleared.
    s.outMainForm.reset();
    notify_lists::Clear();
    if (s.adoptedStyle) {
      ui::ResetStyle();
      s.adoptedStyle = nullptr;
    }
    // Tear-down here rather than at unload: it waits for the snapshot threads, which must not
    // happen under the loader lock.
    Trace(L"GameResPanel.dll unload begin");
    base::FinalizeUnits();
    // Lets a later export call start the library afresh.
    s.started = false;
    return 0;
  });
}

void WINAPI CallBackProc(const wchar_t* Text) {
  ui::Guard(L"CallBackProc", 0, [&] {
    EnsureStarted();
    // The parameter hides the helper of the same name, hence the global qualifier.
    const std::wstring text = ::Text(Text);
    Trace(L"CallBackProcW Enter: %s.", text);
    bool posted = false;
    // Caught here and not left to the guard, so the Leave trace is written after a failure too,
    // with False.
    try {
      auto list = std::make_unique<TStringList>();
      list->SetStrictDelimiter(true);
      list->SetCommaText(text);
      // The text Action=RemoveResFinished,Name=X, for example, becomes WM_RES_REMOVE_PROGRESS with
      // wParam 1 and the list's token in lParam.
      posted = PostNotification(list);
    } catch (const std::exception& e) {
      Trace(L"CallBackProcW Exception: %s.", base::ExceptionMessage(e));
    }
    Trace(L"CallBackProcW Leave: PostSucceed = %s.", std::wstring(posted ? L"True" : L"False"));
    return 0;
  });
}

}  // extern "C"
