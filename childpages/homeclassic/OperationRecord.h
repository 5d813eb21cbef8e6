#pragma once
// The operation record: hooks the click events of a registered form's controls and writes one
// line per user action to the operation log ("OpLog\" beside the host program), reporting each
// action as a click report too. Controls recorded: push buttons, check boxes and clickable labels.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "LogDebug.h"
#include "ui/Control.h"

class TOpRecordForm;

// One hooked control: what it is (FText), the detail of its last action (FInfo), and the click
// handler it had before.
class TOpRecord {
 public:
  TOpRecord(TOpRecordForm& form, ui::Control& control);
  virtual ~TOpRecord();
  TOpRecord(const TOpRecord&) = delete;
  TOpRecord& operator=(const TOpRecord&) = delete;

  bool Hooked() const noexcept { return FHooked; }
  const std::wstring& Text() const noexcept { return FText; }
  const std::wstring& ControlName() const noexcept { return FControlName; }
  // Hooks the control; false when it has nothing to record.
  bool Start();

 protected:
  virtual bool Hook() = 0;
  virtual void Unhook() = 0;
  virtual const wchar_t* ClassName() const = 0;
  // Logs FText and FInfo, then runs the saved handler.
  void ControlClick();

  TOpRecordForm& FForm;
  ui::Control& FControl;
  std::wstring FControlName;
  std::wstring FText;
  std::wstring FInfo;
  std::function<void()> FControlClick;

 private:
  void SetHooked(bool value);
  bool FHooked = false;
};

// The recorders of one registered form.
class TOpRecordForm {
 public:
  TOpRecordForm(ui::Control& form, std::wstring module);
  ~TOpRecordForm();
  const std::wstring& Module() const noexcept { return FModule; }
  ui::Control& Form() const noexcept { return FForm; }
  // Adds a recorder for each control of the form, once.
  void EnumComponent();
  void AddComponent(ui::Control& control);
  void DelComponent(ui::Control& control);
  TOpRecord* GetOpRecord(const ui::Control& control) const;

 private:
  ui::Control& FForm;
  std::wstring FModule;
  std::map<const ui::Control*, std::unique_ptr<TOpRecord>> FOpRecordDict;
};

class TOperationRecordManager {
 public:
  static TOperationRecordManager& Instance();

  // Registers a form once under module; its controls' actions are logged from here on.
  void StartOpRecord(ui::Control& form, const std::wstring& module);
  // The form goes: logs "关闭" for its module and restores its controls' handlers.
  void StopOpRecord(ui::Control& form);
  TOpRecordForm* FindForm(const ui::Control& form) const;
  // One action: module-text-info to the operation log, and a click report.
  void OpLogWrite(const std::wstring& module, const std::wstring& text, const std::wstring& info);
  TLogDebug& LogWrite() noexcept { return FLogWrite; }

 private:
  TOperationRecordManager();
  std::map<const ui::Control*, std::unique_ptr<TOpRecordForm>> FFormDict;
  TLogDebug FLogWrite;
};

namespace OperationRecordUnit {
void Initialize();
// Unregisters every form.
void Finalize();
}  // namespace OperationRecordUnit
