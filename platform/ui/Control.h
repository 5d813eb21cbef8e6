#pragma once
// Event rules of the UI layer:
// - Every event is an `onXxx` std::function field; wire it with a one-line lambda that forwards
//   to a named method. An event struct carries the data, plus `handled` where the window
//   procedure needs an answer.
// - Notifications of native controls come back to the wrapper that sent them (WM_COMMAND,
//   WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*); forms never switch on control ids.
// - A wrapper, once created, is neither copied nor moved: its window holds its `this`. The
//   pointer is cut at WM_NCDESTROY, so late messages reach the default procedure, not a dead object.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace ui {

enum class MouseButton { Left, Right, Middle, None };

struct MouseEvent {
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::None;
  WPARAM keys = 0;  // MK_* flags
  bool handled = false;
};

struct KeyEvent {
  WPARAM key = 0;
  bool handled = false;
};

struct PaintEvent;

// The module (program or DLL) this layer is linked into; window classes are registered with it.
HINSTANCE ModuleInstance() noexcept;

class Control {
 public:
  Control() = default;
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  Control(Control&&) = delete;
  Control& operator=(Control&&) = delete;

  HWND Handle() const noexcept { return hwnd_; }
  explicit operator bool() const noexcept { return hwnd_ != nullptr; }
  HWND ParentHandle() const noexcept { return hwnd_ ? GetParent(hwnd_) : nullptr; }
  int Id() const noexcept { return hwnd_ ? GetDlgCtrlID(hwnd_) : 0; }

  // The wrapper of a window that this layer created in this module; nullptr for any other window.
  static Control* FromHandle(HWND hwnd) noexcept;

  void SetBounds(int x, int y, int width, int height);
  RECT Bounds() const;  // in the parent's client coordinates (screen for top-level windows)
  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const;
  int Height() const;
  int ClientWidth() const;
  int ClientHeight() const;

  void SetText(std::wstring_view text);
  std::wstring Text() const;
  void SetVisible(bool visible);
  bool Visible() const;
  void SetEnabled(bool enabled);
  bool Enabled() const;
  void SetFont(HFONT font);
  HFONT Font() const;
  void Invalidate(bool erase = false);
  void Repaint();
  void SetFocus();
  bool Focused() const;
  // Destroys the window now when it still exists.
  void Destroy();
  // Double buffering: list, tree and toolbar use their own buffered-paint styles, and windows this
  // layer paints itself paint into a memory bitmap that is copied in one step. Other native
  // controls have no such style and paint as they do.
  virtual void SetDoubleBuffered(bool on);
  bool DoubleBuffered() const noexcept { return doubleBuffered_; }

  std::function<void(MouseEvent&)> onMouseDown;
  std::function<void(MouseEvent&)> onMouseUp;
  std::function<void(MouseEvent&)> onMouseMove;
  std::function<void(MouseEvent&)> onDoubleClick;
  std::function<void(KeyEvent&)> onKeyDown;

  // Notifications reflected from the parent; true when the wrapper handled them.
  virtual bool OnCommand(WORD code, WORD id) { return false; }
  virtual bool OnNotify(NMHDR* hdr, LRESULT& result) { return false; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT* dis) { return false; }
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT* mis) { return false; }
  virtual HBRUSH OnCtlColor(HDC hdc) { return nullptr; }
  // The brush that children drawn transparently show through; null for native controls.
  virtual HBRUSH BackgroundBrush() const { return nullptr; }

  // Passes a message to the control's own procedure (the native one for native controls).
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

 protected:
  // A native control (BUTTON, EDIT, SysListView32, ...), subclassed to this wrapper.
  void CreateNative(const wchar_t* className, HWND parent, DWORD style, DWORD exStyle, const RECT& rc,
                    std::wstring_view text = {});
  // A window of this layer's own class: painted by the wrapper, or a container.
  void CreateCustom(HWND parent, DWORD style, DWORD exStyle, const RECT& rc, std::wstring_view text = {});

  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Runs after the window was created and attached.
  virtual void OnCreated() {}
  // Runs at WM_NCDESTROY, after the pointer was cut; Handle() is null by then.
  virtual void OnDestroyed() {}
  // Sends WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR* to the wrapper of the
  // child that they name.
  bool ReflectToChild(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
  bool HandleMouse(UINT msg, WPARAM wp, LPARAM lp);
  // What a container of the layer (form, panel) does with WM_PAINT (its paint handler, when set)
  // and with the colour requests of labels, check boxes and group boxes (they sit on its colour).
  bool HandleSurface(UINT msg, WPARAM wp, LPARAM lp, const std::function<void(PaintEvent&)>& onPaint,
                     COLORREF color, HBRUSH brush, LRESULT& result);
  // The background of a container (WM_ERASEBKGND); painted inside the buffer when double buffered.
  virtual void EraseBackground(HDC dc, const RECT& client) {}
  // Runs a WM_PAINT: paint gets the DC to draw on and the area to update, in client coordinates;
  // when double buffered that DC is a memory DC copied to the window at the end.
  void PaintWindow(const std::function<void(HDC dc, const RECT& area)>& paint);

 public:
  // The class procedure of the layer's own windows.
  static LRESULT CALLBACK CustomProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

 private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                       DWORD_PTR ref) noexcept;
  void Detach() noexcept;

  HWND hwnd_ = nullptr;
  bool native_ = false;
  bool doubleBuffered_ = false;
  HFONT font_ = nullptr;  // custom windows keep WM_SETFONT themselves
};

// A non-owning reference to a wrapper that may be destroyed first (helpers attached to a list or
// tree). It keeps the window handle and gives the wrapper back only while that window exists and
// still belongs to the same wrapper, so a helper never dereferences a destroyed control.
template <typename T>
class ControlRef {
 public:
  ControlRef() = default;
  explicit ControlRef(T* control) noexcept
      : hwnd_(control ? control->Handle() : nullptr), control_(control), base_(control) {}
  T* get() const noexcept {
    if (!hwnd_ || !IsWindow(hwnd_) || Control::FromHandle(hwnd_) != base_) return nullptr;
    return control_;
  }
  HWND Handle() const noexcept { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
  T* control_ = nullptr;
  const Control* base_ = nullptr;
};

// A fresh id for a child control (ids are never 0, IDOK or IDCANCEL).
int NextControlId() noexcept;

// Registers the layer's window classes and the common controls (v6 through the manifest).
// Unregistered again by Finalize; both are in the module's ordered unit list.
namespace UiUnit {
void Initialize();
void Finalize();
}  // namespace UiUnit

const wchar_t* CustomClassName() noexcept;
// A window-class name unique to this module: the prefix and the module's base address.
std::wstring ModuleClassName(std::wstring_view prefix);

}  // namespace ui
