/*
 * Implements the exports through which a host lists a library's windows, builds them inside its
 * own parent windows, moves, activates and destroys them. An export that takes a window name first
 * runs EnsureStarted, then turns the name into an index with FindWindow; that index picks both the
 * definition in ChildLibraryDef().Windows and the live forms in State().windows. Events for a page
 * are posted to its form's window, where TChildPageForm::HandleMessage picks them up. CP_Release
 * destroys the forms and puts back the application handle and style that CP_Initialize replaced,
 * but leaves the library started.
 */
#include "KSGPChildPluginsInterface.h"

#include <array>
#include <cstring>
#include <vector>

#include "DataSnapHelper.h"
#include "KavoNetV4ServiceDataSnapConn.h"
#include "LogDebug.h"
#include "NotifyLists.h"
#include "ServiceMethods.h"
#include "SharedUnits.h"
#include "VNCUIDef.h"
#include "VclStyleEx.h"
#include "base/ModuleInit.h"
#include "base/StringList.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Guard.h"
#include "ui/TesselVclStyle.h"
#include "ui/ThemeStyle.h"

namespace {

// The values index TDLLWindow::forms, so kSlotCount has to stay last.
enum Slot { kSideBar, kWorkspace, kStatusBar, kSlotCount };

// One child window's forms, index-parallel to the library's table.
struct TDLLWindow {
  // A slot is null until CP_GetChildWnd builds it. A form can outlive its window, so users of a
  // slot test Handle() as well as the pointer.
  std::array<std::unique_ptr<TChildPageForm>, kSlotCount> forms;
};

struct LibraryState {
  // Set only after the units are initialized, so a start-up that throws is tried again by the next
  // export.
  bool started = false;
  bool haveParams = false;
  TChildWndParams params{};
  // What ReplaceHandle returned in CP_Initialize; CP_Release puts it back.
  HWND savedApplicationHandle = nullptr;
  // The host's style object, borrowed and not owned. Null means that there is no style for
  // CP_Release to reset.
  const ui::ThemeStyle* adoptedStyle = nullptr;
  // Sized once in EnsureStarted to match ChildLibraryDef().Windows; an index from FindWindow is
  // valid here only because the two stay equally long.
  std::vector<TDLLWindow> windows;
};

// Built on first use, which frees it from the initialization order of other statics. Forms that
// CP_Release has not destroyed would live until this static is destroyed, so the host should
// release before it unloads the library.
LibraryState& State() {
  static LibraryState state;
  return state;
}

TDLLFormClass SlotClass(const TChildWindowDef& def, Slot slot) {
  switch (slot) {
    case kSideBar: return def.SideBar;
    case kWorkspace: return def.Workspace;
    default: return def.StatusBar;
  }
}

// The start-up list, put together once: shared units first, then those of the page libraries, then
// the library's own. Entries of a later group can therefore rely on the earlier groups. A null
// first function marks a unit that has only a finalizer.
const std::vector<base::UnitEntry>& Units() {
  static const std::vector<base::UnitEntry> units = [] {
    std::vector<base::UnitEntry> list(SharedUnits().begin(), SharedUnits().end());
    const base::UnitEntry own[] = {
        {L"ui", ui::UiUnit::Initialize, ui::UiUnit::Finalize},
        {L"TesselVclStyle", TesselVclStyleUnit::Initialize, TesselVclStyleUnit::Finalize},
        {L"VclStyleEx", VclStyleExUnit::Initialize, VclStyleExUnit::Finalize},
        {L"VNCUIDef", VNCUIDefUnit::Initialize, VNCUIDefUnit::Finalize},
        {L"DataSnapHelper", DataSnapHelperUnit::Initialize, DataSnapHelperUnit::Finalize},
        {L"ServiceMethods", nullptr, ServiceMethodsUnit::Finalize},
        {L"KavoNetV4ServiceDataSnapConn", nullptr, KavoNetV4ServiceDataSnapConnUnit::Finalize},
    };
    list.insert(list.end(), std::begin(own), std::end(own));
    const auto library = ChildLibraryDef().Units;
    list.insert(list.end(), library.begin(), library.end());
    return list;
  }();
  return units;
}

// The library's start-up runs at the first export call, on the host's thread, not under the
// loader lock: the logger, the settings, the style hooks and the remote-control library.
void EnsureStarted() {
  LibraryState& s = State();
  if (s.started) return;
  base::InitializeUnits(Units());
  s.started = true;
  s.windows.resize(ChildLibraryDef().Windows.size());
  const TChildLibraryDef& lib = ChildLibraryDef();
  // Written after InitializeUnits, because the logger is among the things started there.
  if (lib.LogName && lib.LogsLoad) Trace(std::wstring(lib.LogName) + L" load");
}

// The index of the entry named name, or -1.
int FindWindow(const wchar_t* name) {
  const auto& defs = ChildLibraryDef().Windows;
  for (size_t i = 0; i < defs.size(); ++i)
    if (ChildNameMatches(name, defs[i].DisplayName)) return static_cast<int>(i);
  return -1;
}

std::wstring NameText(const wchar_t* name) { return name ? std::wstring(name) : std::wstring(); }

// Shared by the three position exports. An unknown name, an absent slot or a form not built yet is
// ignored and the position is not remembered, so the host has to call CP_GetChildWnd first.
void SetPos(const wchar_t* name, Slot slot, int left, int top, int width, int height) {
  EnsureStarted();
  const int i = FindWindow(name);
  if (i < 0) return;
  TChildPageForm* form = State().windows[static_cast<size_t>(i)].forms[slot].get();
  if (form && form->Handle()) form->SetBounds(left, top, width, height);
}

// Serves the notifications that carry no window name: the first window in table order with a live
// workspace form receives them, and no other.
TChildPageForm* WorkspaceForm() {
  for (auto& w : State().windows)
    if (w.forms[kWorkspace] && w.forms[kWorkspace]->Handle()) return w.forms[kWorkspace].get();
  return nullptr;
}

}  // namespace

const TChildWndParams& ChildWndParams() noexcept { return State().params; }

// CompareStringOrdinal fails on a null pointer, hence the empty strings in its place. The
// comparison is ordinal, so the user's locale does not change which names match.
bool ChildNameMatches(const wchar_t* name, const wchar_t* displayName) noexcept {
  const wchar_t* a = name ? name : L"";
  const wchar_t* b = displayName ? displayName : L"";
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // Only when the host frees the library: at process exit the logger may be gone already.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && State().started) {
    const TChildLibraryDef& lib = ChildLibraryDef();
    if (lib.LogName) {
      Trace(std::wstring(lib.LogName) + L".dll unload begin");
      Trace(std::wstring(lib.LogName) + L".dll unload end");
    }
  }
  return TRUE;
}

void WINAPI CP_Initialize(PChildWndParams Params, UINT Size) {
  ui::Guard(L"CP_Initialize", 0, [&] {
    EnsureStarted();
    // A record the host did not fill is not read.
    if (!Params || Size < sizeof(TChildWndParams)) {
      Trace(L"CP_Initialize: ignored a parameter record of %d bytes.", static_cast<int>(Params ? Size : 0));
      return 0;
    }
    LibraryState& s = State();
    auto& app = ui::Application::Instance();
    // Copies only the part this library knows, so a host with a longer record is accepted. The
    // copy is shallow: ThemeStyle still points to the host's object.
    std::memcpy(&s.params, Params, sizeof(TChildWndParams));
    s.haveParams = true;
    s.savedApplicationHandle = app.ReplaceHandle(s.params.ApplicationHandle);
    const ui::ThemeStyle* style = s.params.ThemeStyle;
    // A style already adopted is not adopted again when the host repeats the call. The pointer is
    // stored only on success, so CP_Release resets nothing that was not applied.
    if (style && style != s.adoptedStyle && ui::AdoptStyle(style)) s.adoptedStyle = style;
    return 0;
  });
}

// Hands the host one block holding a header and an entry for each window. The library keeps no
// pointer to the block, so freeing it is up to the caller. *List is written last and stays
// untouched when the call fails.
BOOL WINAPI CP_GetChildWndList(PDLLPluginList* List) {
  try {
    EnsureStarted();
    if (!List) return FALSE;
    const auto& defs = ChildLibraryDef().Windows;
    const size_t bytes = DLLPluginListSize(defs.size());
    // LPTR zeroes the block. The name copies below depend on that: wcsncpy adds no terminator to a
    // name that fills its limit, and the last unit left at zero provides it.
    auto* block = static_cast<TDLLPluginList*>(LocalAlloc(LPTR, bytes));
    if (!block) throw std::bad_alloc();
    block->Length = static_cast<uint32_t>(bytes);
    block->Count = static_cast<uint32_t>(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
      TDLLPlugin& p = block->WinList[i];
      p.Length = sizeof(TDLLPlugin);
      wcsncpy(p.DisplayName, defs[i].DisplayName, kDLLPluginNameUnits - 1);
      wcsncpy(p.IconResName, L"icon", kDLLPluginNameUnits - 1);
    }
    *List = block;
    // True is reported as -1, so a caller must test for nonzero and not compare with TRUE.
    return -1;
  } catch (const std::exception& e) {
    Trace(L"CP_GetChildWndList Exception: %s.", base::ExceptionMessage(e));
  } catch (...) {
    Trace(L"CP_GetChildWndList Exception: %s.", std::wstring(L"unknown exception"));
  }
  return FALSE;
}

// Builds the missing forms of the named window and shows all its slots. Calling it again reuses
// forms whose window still exists; the parent handles matter only when a form is created.
BOOL WINAPI CP_GetChildWnd(const wchar_t* Name, UINT, UINT, HWND SideBarParent, HWND WorkspaceParent,
                           HWND StatusBarParent) {
  return ui::Guard(L"CP_GetChildWnd", BOOL{FALSE}, [&]() -> BOOL {
    EnsureStarted();
    const int i = FindWindow(Name);
    if (i < 0) return FALSE;
    const TChildWindowDef& def = ChildLibraryDef().Windows[static_cast<size_t>(i)];
    TDLLWindow& w = State().windows[static_cast<size_t>(i)];
    const std::pair<Slot, HWND> order[] = {
        {kWorkspace, WorkspaceParent}, {kStatusBar, StatusBarParent}, {kSideBar, SideBarParent}};
    for (const auto& [slot, parent] : order) {
      const TDLLFormClass cls = SlotClass(def, slot);
      if (!cls) continue;
      if (!w.forms[slot] || !w.forms[slot]->Handle()) {
        // The new form enters the slot only once its window is created. If CreateParented throws,
        // the local pointer frees it and the slot keeps its former content.
        auto form = cls();
        form->CreateParented(parent);
        w.forms[slot] = std::move(form);
      }
      // Set on reused forms too. TEmptyWorkSpace paints this text, which is one reason for the
      // Invalidate below.
      w.forms[slot]->SetText(NameText(Name));
      w.forms[slot]->SetVisible(true);
      w.forms[slot]->Invalidate(true);
    }
    return -1;
  });
}

void WINAPI CP_SetWorkspacePos(const wchar_t* Name, int Left, int Top, int Width, int Height) {
  ui::Guard(L"CP_SetWorkspacePos", 0, [&] {
    SetPos(Name, kWorkspace, Left, Top, Width, Height);
    return 0;
  });
}

void WINAPI CP_SetSideBarPos(const wchar_t* Name, int Left, int Top, int Width, int Height) {
  ui::Guard(L"CP_SetSideBarPos", 0, [&] {
    SetPos(Name, kSideBar, Left, Top, Width, Height);
    return 0;
  });
}

void WINAPI CP_SetStatusBarPos(const wchar_t* Name, int Left, int Top, int Width, int Height) {
  ui::Guard(L"CP_SetStatusBarPos", 0, [&] {
    SetPos(Name, kStatusBar, Left, Top, Width, Height);
    return 0;
  });
}

void WINAPI CP_SetActive(BOOL Active, const wchar_t* Name) {
  ui::Guard(L"CP_SetActive", 0, [&] {
    EnsureStarted();
    const int i = FindWindow(Name);
    if (i < 0) return 0;
    // NameText turns a null name into empty text; appending the null pointer itself would be
    // undefined.
    const std::wstring line = L"!!!! active:" + NameText(Name) + L" " + (Active ? L"True" : L"False");
    OutputDebugStringW(line.c_str());
    TDLLWindow& w = State().windows[static_cast<size_t>(i)];
    const std::pair<Slot, WPARAM> order[] = {{kWorkspace, reinterpret_cast<WPARAM>(Name)},
                                             {kStatusBar, reinterpret_cast<WPARAM>(Name)},
                                             {kSideBar, 0}};
    // lParam carries the state as 1 or 0, and the form's handler passes it on to OnSetActive.
    // Slots without a live window are skipped.
    for (const auto& [slot, wp] : order)
      if (w.forms[slot] && w.forms[slot]->Handle())
        PostMessageW(w.forms[slot]->Handle(), WM_INTERNAL_SETACTIVE, wp, Active ? 1 : 0);
    return 0;
  });
}

void WINAPI CP_CallBackProcA(void*) {}
void WINAPI CP_CallBackProcW(void*) {}

void WINAPI CP_Release() {
  ui::Guard(L"CP_Release", 0, [&] {
    // Without this test a release that comes before any other export would have nothing to undo.
    // It does not call EnsureStarted, so releasing never starts the units.
    if (!State().started) return 0;
    LibraryState& s = State();
    // A page form's destructor waits for its own threads before the window goes.
    try {
      // Only the forms go; the vector keeps its size and started stays true, so CP_GetChildWnd can
      // build the pages again afterwards.
      for (auto& w : s.windows)
        for (Slot slot : {kStatusBar, kWorkspace, kSideBar}) w.forms[slot].reset();
      // Runs after the forms are gone: a message still queued for a destroyed window is never
      // delivered, so nobody else would take its list.
      notify_lists::Clear();  // lists whose message no page handled
    } catch (const std::exception& e) {
      OutputDebugStringW((L"CP_Release Exception: " + base::ExceptionMessage(e)).c_str());
    }
    // Comes after the inner try, so a std::exception from a form's teardown does not keep the
    // style and the application handle from being restored.
    if (s.adoptedStyle) {
      ui::ResetStyle();
      s.adoptedStyle = nullptr;
    }
    auto& app = ui::Application::Instance();
    const HWND saved = s.savedApplicationHandle;
    if (app.Handle() != saved) app.RestoreHandle(saved);
    return 0;
  });
}

// The port is ignored. A null address is stored as empty text.
void WINAPI SetServerIpAddress(const wchar_t* IP, int) {
  ui::Guard(L"SetServerIpAddress", 0, [&] {
    EnsureStarted();
    ManagerDataSnapDefaultServerIp = NameText(IP);
    if (ChildLibraryDef().IpForDownloadService) KavoNetDataSnapDefaultServerIp = NameText(IP);
    return 0;
  });
}

void WINAPI CP_NotifyEvent(int Code, UINT, UINT) {
  ui::Guard(L"CP_NotifyEvent", 0, [&] {
    EnsureStarted();
    if (!ChildLibraryDef().NotifyPostsLogType) return 0;
    // The code travels in wParam and HandleMessage casts it back to int, so a negative code
    // survives: -1 is widened for the post and arrives as -1.
    if (TChildPageForm* form = WorkspaceForm()) PostMessageW(form->Handle(), WM_SET_LOG_TYPE, Code, 0);
    return 0;
  });
}

// Reads the text as comma-separated name=value items, such as
// "Action=CLIENT_COUNT_CHANGED,Count=5", and forwards the whole list when the action matches
// without regard to case. Any other action is only logged.
void WINAPI CallBackProc(const wchar_t* Text) {
  ui::Guard(L"CallBackProc", 0, [&] {
    EnsureStarted();
    const std::wstring text = NameText(Text);
    Trace(L"CallBackProcW Enter: %s.", text);
    if (ChildLibraryDef().CallBackLogsReceived) Trace(L"CallBackProcW Received: %s.", text);
    try {
      auto list = std::make_unique<TStringList>();
      list->SetStrictDelimiter(true);
      list->SetCommaText(text);
      TChildPageForm* form = WorkspaceForm();
      if (form && CompareStringOrdinal(list->Values(L"Action").c_str(), -1, L"CLIENT_COUNT_CHANGED", -1, TRUE) ==
                      CSTR_EQUAL) {
        // The registry owns the list until the form takes it with the token. If the post fails, no
        // handler will run, so the list has to be taken back here.
        const LPARAM token = notify_lists::Issue(std::move(list));
        if (!PostMessageW(form->Handle(), WM_CLIENT_COUNT_CHANGED, 0, token)) notify_lists::Take(token);  // freed now
      }
    } catch (const std::exception& e) {
      Trace(L"CallBackProcW Exception: %s.", base::ExceptionMessage(e));
    }
    Trace(L"CallBackProcW Leave.");
    return 0;
  });
}

}  // extern "C"
