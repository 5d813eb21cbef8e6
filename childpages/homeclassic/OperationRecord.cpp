/*
 * Puts a recorder between each recordable control of a form and its click handler, so that a click
 * is logged and reported before the handler runs. The manager keeps one TOpRecordForm per
 * registered form, which walks the form's child windows and keeps one recorder per control. A
 * recorder moves the control's onClick into itself and leaves its own lambda there; destroying the
 * recorder moves it back. Recorders refer to control and form by reference, so both must outlive
 * the registration.
 */
#include "OperationRecord.h"

#include "DataReport.h"
#include "HomeImages.h"
#include "base/Error.h"
#include "ui/Button.h"

namespace {

// Handed out by reference so that Instance can fill the pointer and Finalize can empty it.
std::unique_ptr<TOperationRecordManager>& Manager() {
  static std::unique_ptr<TOperationRecordManager> manager;
  return manager;
}

// Push buttons: recorded by their caption.
class TControlOR : public TOpRecord {
 public:
  TControlOR(TOpRecordForm& form, ui::Button& button) : TOpRecord(form, button), button_(button) {}
  ~TControlOR() override {
    // Done in each derived destructor because Unhook is virtual and no longer reachable from the
    // base destructor. Without the check, an unhooked recorder would move its empty FControlClick
    // over the control's handler.
    if (Hooked()) Unhook();
  }

 protected:
  const wchar_t* ClassName() const override { return L"TButton"; }
  bool Hook() override {
    // The caption is copied once here, so a later change of it does not reach the log.
    FText = button_.Text();
    FControlClick = std::move(button_.onClick);
    button_.onClick = [this] { ControlClick(); };
    return true;
  }
  void Unhook() override { button_.onClick = std::move(FControlClick); }

 private:
  ui::Button& button_;
};

// Labels with a click handler: recorded by their text.
class TLabelOR : public TOpRecord {
 public:
  TLabelOR(TOpRecordForm& form, TLinkLabel& label) : TOpRecord(form, label), label_(label) {}
  ~TLabelOR() override {
    if (Hooked()) Unhook();
  }

 protected:
  const wchar_t* ClassName() const override { return L"TLabel"; }
  bool Hook() override {
    // Tested before anything is moved: a label without a handler stays as it is and gets no
    // recorder.
    if (!label_.onClick) return false;
    FText = label_.Text();
    FControlClick = std::move(label_.onClick);
    label_.onClick = [this] { ControlClick(); };
    return true;
  }
  void Unhook() override { label_.onClick = std::move(FControlClick); }

 private:
  TLinkLabel& label_;
};

// Check boxes: their caption, and whether the click checked them.
class TCheckBoxOR : public TOpRecord {
 public:
  TCheckBoxOR(TOpRecordForm& form, ui::CheckBox& box) : TOpRecord(form, box), box_(box) {}
  ~TCheckBoxOR() override {
    if (Hooked()) Unhook();
  }

 protected:
  const wchar_t* ClassName() const override { return L"TCheckBox"; }
  bool Hook() override {
    FText = box_.Text();
    FControlClick = std::move(box_.onClick);
    box_.onClick = [this] {
      // Read at each click, so the log has the state of that moment.
      FInfo = box_.Checked() ? L"打勾" : L"不勾";
      ControlClick();
    };
    return true;
  }
  void Unhook() override { box_.onClick = std::move(FControlClick); }

 private:
  ui::CheckBox& box_;
};

// The first cast that fits decides, so a class derived from another one tested here would have to
// come before it. Other controls give null and are passed over by AddComponent.
std::unique_ptr<TOpRecord> NewRecorder(TOpRecordForm& form, ui::Control& control) {
  if (auto* button = dynamic_cast<ui::Button*>(&control)) return std::make_unique<TControlOR>(form, *button);
  if (auto* box = dynamic_cast<ui::CheckBox*>(&control)) return std::make_unique<TCheckBoxOR>(form, *box);
  if (auto* label = dynamic_cast<TLinkLabel*>(&control)) return std::make_unique<TLabelOR>(form, *label);
  return nullptr;
}

// EnumChildWindows also reaches nested children. Windows without a ui::Control are skipped, and
// TRUE keeps the enumeration going.
BOOL CALLBACK AddChild(HWND hwnd, LPARAM lp) {
  if (ui::Control* control = ui::Control::FromHandle(hwnd))
    reinterpret_cast<TOpRecordForm*>(lp)->AddComponent(*control);
  return TRUE;
}

}  // namespace

TOpRecord::TOpRecord(TOpRecordForm& form, ui::Control& control) : FForm(form), FControl(control) {}

TOpRecord::~TOpRecord() = default;

// An exception from Hook is logged and counts as not hooked, so it cannot break off the
// enumeration. Call it once per recorder: a second Hook would save the recorder's own lambda as
// the handler to run.
bool TOpRecord::Start() {
  try {
    SetHooked(Hook());
  } catch (const std::exception& e) {
    Trace2File(L"Error! %s Exception: %s.", std::wstring(L"TOpRecord.Hook"), base::ExceptionMessage(e));
    SetHooked(false);
  }
  if (FHooked) FControlName = FControl.Text();
  return FHooked;
}

void TOpRecord::SetHooked(bool value) {
  if (value && FHooked) {
    Trace2File(L"Error: Rehook! %s %s", std::wstring(ClassName()), FControlName);
    return;
  }
  if (value == FHooked) return;
  FHooked = value;
  Trace(value ? L"Hook: %s %s" : L"Unhook: %s %s", std::wstring(ClassName()), FControl.Text());
}

// The log comes first, so the action is on record even if the handler throws. A button without a
// handler is still logged.
void TOpRecord::ControlClick() {
  try {
    TOperationRecordManager::Instance().OpLogWrite(FForm.Module(), FText, FInfo);
    if (FControlClick) FControlClick();
  } catch (const std::exception& e) {
    Trace2File(L"%s>>%s>>%s Click Exception! %s", FForm.Module(), FText, FInfo, base::ExceptionMessage(e));
  }
}

TOpRecordForm::TOpRecordForm(ui::Control& form, std::wstring module) : FForm(form), FModule(std::move(module)) {
  EnumComponent();
}

TOpRecordForm::~TOpRecordForm() = default;

// A form without a window handle gets no recorders; a later call can add them, as AddComponent
// skips controls already recorded.
void TOpRecordForm::EnumComponent() {
  if (FForm.Handle()) EnumChildWindows(FForm.Handle(), AddChild, reinterpret_cast<LPARAM>(this));
}

void TOpRecordForm::AddComponent(ui::Control& control) {
  if (FOpRecordDict.count(&control)) return;
  std::unique_ptr<TOpRecord> recorder = NewRecorder(*this, control);
  // A refused control is not stored, so it can be tried again later.
  if (!recorder || !recorder->Start()) return;
  FOpRecordDict.emplace(&control, std::move(recorder));
}

// Erasing destroys the recorder, which writes to the control; call this while the control still
// exists.
void TOpRecordForm::DelComponent(ui::Control& control) { FOpRecordDict.erase(&control); }

TOpRecord* TOpRecordForm::GetOpRecord(const ui::Control& control) const {
  const auto it = FOpRecordDict.find(&control);
  return it == FOpRecordDict.end() ? nullptr : it->second.get();
}

TOperationRecordManager::TOperationRecordManager() {
  FLogWrite.SetLogPath(FLogWrite.AppPath() + L"OpLog\\");
}

TOperationRecordManager& TOperationRecordManager::Instance() {
  auto& manager = Manager();
  if (!manager) manager.reset(new TOperationRecordManager());
  return *manager;
}

void TOperationRecordManager::StartOpRecord(ui::Control& form, const std::wstring& module) {
  // A second registration is ignored, its module name included.
  if (FFormDict.count(&form)) return;
  FFormDict.emplace(&form, std::make_unique<TOpRecordForm>(form, module));
}

void TOperationRecordManager::StopOpRecord(ui::Control& form) {
  const auto it = FFormDict.find(&form);
  if (it == FFormDict.end()) return;
  // Logged before the erase, since the module name belongs to the entry.
  OpLogWrite(it->second->Module(), L"关闭", L"");
  FFormDict.erase(it);
}

TOpRecordForm* TOperationRecordManager::FindForm(const ui::Control& form) const {
  const auto it = FFormDict.find(&form);
  return it == FFormDict.end() ? nullptr : it->second.get();
}

// Empty parts drop out with their dash: module 控制台首页 with text 关于 and no info gives "控制台首页-关于".
void TOperationRecordManager::OpLogWrite(const std::wstring& module, const std::wstring& text,
                                         const std::wstring& info) {
  std::wstring line = module;
  if (!text.empty()) line += L"-" + text;
  if (!info.empty()) line += L"-" + info;
  DataReport::Click(module, text, info);
  Trace(L"[OR]%s", line);
  FLogWrite.Output(line, {}, static_cast<TOutputTargets>(TOutputTarget::otDebugFile));
}

namespace OperationRecordUnit {
void Initialize() { TOperationRecordManager::Instance(); }
// Destroys the remaining form entries without a "关闭" line; their recorders still restore the
// handlers, so the controls must exist.
void Finalize() { Manager().reset(); }
}  // namespace OperationRecordUnit
