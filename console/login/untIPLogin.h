#pragma once
// The modal login dialog shown before the main window: the main server's address and the
// console password; it probes the server, logs in to the main service, refuses a second
// console in the same LAN and remembers the address and, on request, the password.
#include <memory>
#include <string>

#include "LoginConfig.h"
#include "odcIPEdit.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Label.h"

// The banner across the top of the dialog.
class TLoginBanner : public ui::Control {
 public:
  void Create(HWND parent, const RECT& bounds);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

class TFrmIPLogin : public ui::Form {
 public:
  explicit TFrmIPLogin(TLoginConfig config);
  ~TFrmIPLogin() override;
  // Owner null: the application window.
  void Create(HWND owner = nullptr);

  // The address taken from IPEdit1 at the last click on "确定".
  const std::wstring& ServerIP() const noexcept { return ServerIP_; }
  void SetLastErrorMessage(const std::wstring& value);
  std::wstring GetLastErrorMessage() const;
  const TLoginConfig& Config() const noexcept { return config_; }

  TLoginBanner imgLogo;
  ui::Label Label1;
  TodcIPEdit IPEdit1;
  ui::Label Label2;
  ui::Edit edtPassword;
  ui::CheckBox chkPasswordSaved;
  ui::Label lblErrorMessage;
  ui::Button btnOK;
  ui::Button btnCancel;

  // The click on "确定" (public so that the program can be driven like the operator does).
  void btnOKClick();

 private:
  static LRESULT CALLBACK PasswordWatchProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                            DWORD_PTR ref) noexcept;
  void FormShow();
  void edtPasswordEnter(HWND previousFocus);
  bool CheckOneConsolePerLan();
  // True once the dialog was closed or cancelled (while a remote step ran).
  bool Closing() const;

  TLoginConfig config_;
  std::wstring ServerIP_;
  bool loginRunning_ = false;
  base::UniqueFont font_;
};
