/*
 * Hosts the web-browser control inside a parent window and reports failed navigations through one
 * callback. TryCreate builds the host, which initializes OLE, creates a Site and lets it activate
 * the control; the control then calls back into the Site for its window, its frame and its events.
 * Host and Site point at each other, but the Site is reference-counted and may outlive the host,
 * so Close cuts that link first. Teardown runs in reverse: close the control, drop the Site, then
 * uninitialize OLE.
 */
#include "WebBrowserHost.h"

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ole2.h>

#include <atomic>

#include "LogDebug.h"
#include "base/Error.h"
#include "base/Format.h"

namespace {

// Logged once per process: every About window after the first would only repeat it.
std::atomic<bool> gFailureLogged{false};

// Success codes other than S_OK, such as S_FALSE, pass without an exception.
void ThrowIfFailed(HRESULT hr, const wchar_t* what) {
  if (FAILED(hr)) throw base::Error(base::Format(L"%s failed (0x%.8x)", what, static_cast<unsigned>(hr)));
}

// Clearing the pointer makes a second call on it do nothing, so cleanup may run on members that
// were never set.
template <class T>
void ReleaseRef(T*& p) noexcept {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

// The container: client site, in-place site and frame, the host's UI handler (no context menu,
// no border, no scroll bars) and the sink of the control's events. It lives as long as anyone
// holds a reference; the host holds one.
class TWebBrowserHost::Site : public IOleClientSite,
                              public IOleInPlaceSite,
                              public IOleInPlaceFrame,
                              public IDocHostUIHandler,
                              public IDispatch {
 public:
  Site(HWND parent, TWebBrowserHost& host) : parent_(parent), host_(&host) {}

  // A throw at any step leaves the members obtained so far in place; the host's destructor then
  // releases them through Close. The client site is set before DoVerb because in-place activation
  // calls back into this object for its window and frame.
  void Open(const TComCreator& create) {
    ThrowIfFailed(create(CLSID_WebBrowser, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object)),
                  L"Creating the web-browser control");
    // Covers a creator that reports success but hands back no object.
    if (!object) throw base::Error(L"Creating the web-browser control gave no object");
    ThrowIfFailed(object->SetClientSite(this), L"IOleObject.SetClientSite");
    // The control gets the parent's client area as it is now; nothing here resizes it later.
    RECT rc{};
    GetClientRect(parent_, &rc);
    ThrowIfFailed(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent_, &rc), L"IOleObject.DoVerb");
    ThrowIfFailed(object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser)),
                  L"Asking for IWebBrowser2");
    // No dialog boxes of the control's own (script errors, certificate questions).
    browser->put_Silent(VARIANT_TRUE);
    // Event hookup is optional: if it fails the control still works, but errors it would report
    // later by event are not heard.
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(browser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
          FAILED(events_->Advise(static_cast<IDispatch*>(this), &cookie_)))
        ReleaseRef(events_);
      container->Release();
    }
  }

  void Close() noexcept {
    // Cleared first, so that an event arriving during the shutdown below no longer reaches the
    // host, which is being destroyed.
    host_ = nullptr;
    if (events_) events_->Unadvise(cookie_);
    ReleaseRef(events_);
    ReleaseRef(browser);
    if (object) {
      // The control is closed while it still has its site, and only then detached, which lets it
      // give up its references to this object.
      object->Close(OLECLOSE_NOSAVE);
      object->SetClientSite(nullptr);
    }
    ReleaseRef(object);
  }

  // Each of these two pointers owns one reference, given back in Close.
  IOleObject* object = nullptr;
  IWebBrowser2* browser = nullptr;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Every interface is a different base subobject, so each needs its own cast. IUnknown must
    // yield the same pointer each time, because COM compares it to establish identity.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler)
      *out = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
      *out = static_cast<IDispatch*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the member is gone after delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    // The out pointer is cleared even on failure, so the caller never reads a stale value.
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = parent_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
                                OLEINPLACEFRAMEINFO* info) override {
    if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
    *frame = this;
    // The frame pointer goes to the caller with a reference of its own, which the caller releases.
    AddRef();
    *doc = nullptr;
    GetClientRect(parent_, pos);
    *clip = *pos;
    info->fMDIApp = FALSE;
    // The top-level window is named as the frame, while the control itself sits in parent_.
    info->hwndFrame = GetAncestor(parent_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the key was not handled here.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler
  STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }  // none shown
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
    if (!info) return E_POINTER;
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
  STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExternal(IDispatch** external) override {
    if (external) *external = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }

  // IDispatch: the control's events
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // NavigateError(pDisp, URL, Frame, StatusCode, Cancel): arguments arrive last first.
    if (id != DISPID_NAVIGATEERROR || !params || params->cArgs < 5) return S_OK;
    VARIANT& cancel = params->rgvarg[0];
    // The variant's type is checked before writing through its pointer, as the union could hold
    // something else.
    if (cancel.vt == (VT_BYREF | VT_BOOL) && cancel.pboolVal) *cancel.pboolVal = VARIANT_TRUE;  // no error page
    if (host_ && host_->onNavigateError) {
      // A C++ exception must not travel through the COM caller, so it ends here with a log line.
      try {
        host_->onNavigateError();
      } catch (...) {
        Trace(L"TWebBrowserHost: navigate-error handler failed");
      }
    }
    return S_OK;
  }

 private:
  // Private, so that outside code cannot delete a Site or put one on the stack; it ends through
  // Release.
  ~Site() = default;
  HWND parent_;
  // Not owned; null once Close has run.
  TWebBrowserHost* host_;
  // Starts at 1 for the host that creates the object.
  std::atomic<ULONG> refs_{1};
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
};

std::unique_ptr<TWebBrowserHost> TWebBrowserHost::TryCreate(HWND parent, const TComCreator& create) {
  // Declared outside the try block, so a half-built host is cleaned up by its destructor when null
  // is returned.
  std::unique_ptr<TWebBrowserHost> host(new TWebBrowserHost());
  try {
    host->Create(parent, create ? create : [](REFCLSID clsid, DWORD context, REFIID iid, void** object) {
      return CoCreateInstance(clsid, nullptr, context, iid, object);
    });
    return host;
  } catch (const std::exception& e) {
    // exchange returns the previous value, so just one caller sees false and logs, even if several
    // fail at once.
    if (!gFailureLogged.exchange(true))
      Trace2File(L"TAboutBox: the web-browser control cannot be created, the information page stays blank: %s",
                 base::ExceptionMessage(e));
    return nullptr;
  }
}

void TWebBrowserHost::Create(HWND parent, const TComCreator& create) {
  const HRESULT hr = OleInitialize(nullptr);
  // Recorded before the throw, so the destructor balances exactly the successful calls; S_FALSE,
  // for OLE already initialized on this thread, counts as one of them.
  oleInitialized_ = SUCCEEDED(hr);
  ThrowIfFailed(hr, L"OleInitialize");
  // Stored before Open, so that the destructor can still close and release the site if Open
  // throws.
  site_ = new Site(parent, *this);
  site_->Open(create);
}

// OleUninitialize comes last because the control's interfaces have to be released while OLE is
// still up. Without a site, only that last step applies.
TWebBrowserHost::~TWebBrowserHost() {
  if (site_) {
    site_->Close();
    site_->Release();
  }
  if (oleInitialized_) OleUninitialize();
}

void TWebBrowserHost::Navigate(const std::wstring& url) {
  // Starting from a failure code means a missing browser is reported through the callback like a
  // refused navigation.
  HRESULT hr = E_FAIL;
  if (site_ && site_->browser) {
    BSTR address = SysAllocString(url.c_str());
    VARIANT empty;
    // VT_EMPTY stands for each optional argument left out: flags, target frame, post data and
    // headers.
    VariantInit(&empty);
    hr = address ? site_->browser->Navigate(address, &empty, &empty, &empty, &empty) : E_OUTOFMEMORY;
    SysFreeString(address);
  }
  // Covers only calls that fail at once; a failure found later arrives through the Site's Invoke.
  if (FAILED(hr) && onNavigateError) onNavigateError();
}
