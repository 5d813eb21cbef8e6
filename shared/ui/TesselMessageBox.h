#pragma once
// The house message box: Chinese captions, right-aligned buttons, generous line spacing, and
// answers equal to the system message box's, so a call with message-box flags replaces a
// system message box one for one.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/Label.h"

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn {
  mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6, mbAll = 7,
  mbNoToAll = 8, mbYesToAll = 9, mbHelp = 10, mbClose = 11,
};

// A set of buttons: bit n stands for TMsgDlgBtn n.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons Btn(TMsgDlgBtn b) { return 1u << b; }
constexpr TMsgDlgButtons operator|(TMsgDlgBtn a, TMsgDlgBtn b) { return Btn(a) | Btn(b); }

// Width of the text block for a message whose widest line is `widest` pixels.
int MessageTextWidth(int widest);

// The dialog, built at run time.
class TMessageForm : public ui::Form {
 public:
  TMessageForm();
  ~TMessageForm() override;

  ui::Button* FindButton(const std::wstring& name) const;
  std::vector<ui::Button*> Buttons() const;
  const std::wstring& MessageText() const noexcept { return text_; }
  RECT TextBounds() const;
  bool HasIcon() const noexcept { return icon_ != nullptr; }
  LPCWSTR IconId() const noexcept { return iconId_; }
  // What Ctrl+C puts on the clipboard.
  std::wstring CopyText() const;

  void SetTesselMenu();
  void SetTesselStyle();
  void SetTesselStyle2(bool ownerDraw);

 private:
  friend std::unique_ptr<TMessageForm> CreateTesselMessageDlg(const std::wstring&, TMsgDlgType, TMsgDlgButtons,
                                                              TMsgDlgBtn);
  class TextImage;
  class IconImage;
  void OnFormKeyDown(ui::KeyEvent& e);

  std::wstring text_;
  HICON icon_ = nullptr;
  LPCWSTR iconId_ = nullptr;
  std::unique_ptr<ui::Label> message_;
  std::unique_ptr<TextImage> msgImage_;
  std::unique_ptr<IconImage> image_;
  std::vector<std::pair<std::wstring, std::unique_ptr<ui::Button>>> buttons_;
  HFONT font_ = nullptr;
};

// Builds the dialog; the caller frees it.
std::unique_ptr<TMessageForm> CreateTesselMessageDlg(const std::wstring& msg, TMsgDlgType dlgType,
                                                     TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
// Default button: OK when among the buttons, else Yes when present, else Retry.
std::unique_ptr<TMessageForm> CreateTesselMessageDlg(const std::wstring& msg, TMsgDlgType dlgType,
                                                     TMsgDlgButtons buttons);

// Shows a built dialog modally over ownerWnd, with caption as window caption when not empty.
int TesselMessageBox(TMessageForm& form, HWND ownerWnd, const std::wstring& caption);
int TesselMessageBox(HWND ownerWnd, const std::wstring& text, const std::wstring& caption, TMsgDlgType dlgType,
                     TMsgDlgButtons buttons);
int TesselMessageBox(const std::wstring& text, const std::wstring& caption, TMsgDlgType dlgType,
                     TMsgDlgButtons buttons);
int TesselMessageBox(const std::wstring& text, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// With the system message box's flags (MB_*); a null caption keeps the type's caption.
int TesselMessageBox(HWND ownerWnd, const wchar_t* text, const wchar_t* caption, UINT flags);
// ownerWnd -1 stands for the active window.
int TesselMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags,
                     HWND ownerWnd = reinterpret_cast<HWND>(-1));
