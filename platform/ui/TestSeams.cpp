#include "TestSeams.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "Button.h"
#include "Form.h"
#include "base/Error.h"

namespace ui {
namespace {

TestSeams* gActive = nullptr;

TDateTime ClockNow() {
  const TestSeams* seams = TestSeams::Active();
  return seams ? seams->Now() : 0;
}

// The texts of a form's child windows (labels, buttons, edits), one a line.
std::wstring ChildTexts(HWND form) {
  std::wstring texts;
  EnumChildWindows(
      form,
      [](HWND child, LPARAM lp) WINAPI -> BOOL {
        auto* out = reinterpret_cast<std::wstring*>(lp);
        wchar_t text[1024] = {};
        if (GetWindowTextW(child, text, 1024) > 0) {
          if (!out->empty()) *out += L'\n';
          *out += text;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

Button* ButtonWithResult(HWND form, int result) {
  struct Ctx {
    int result;
    Button* found;
  } ctx{result, nullptr};
  EnumChildWindows(
      form,
      [](HWND child, LPARAM lp) WINAPI -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        auto* button = dynamic_cast<Button*>(Control::FromHandle(child));
        if (button && button->ModalResultValue() == c->result && button->Enabled()) {
          c->found = button;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// What Esc does: the cancel button when the form has an enabled one, else a plain cancel.
void PressCancel(Form& form) {
  if (Button* cancel = form.CancelButton(); cancel && cancel->Handle() && cancel->Enabled()) cancel->Click();
  if (form.GetModalResult() == mrNone) form.SetModalResult(mrCancel);
}

// The answer of the system box to Esc or its close box; a box without Cancel answers its last way out.
int SystemCancelAnswer(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

}  // namespace

TestSeams::TestSeams() {
  if (gActive) throw base::Error(L"TestSeams: already active");
  gActive = this;
}

TestSeams::~TestSeams() {
  gActive = nullptr;
  if (!clockRunning_) return;
  ::SetNowSource(nullptr);
  clockRunning_ = false;
  // Timers that ran from the clock go back to system timers.
  std::vector<ClockTimer> timers = std::move(timers_);
  for (ClockTimer& t : timers) {
    try {
      t.resume();
    } catch (...) {
      // A timer that cannot restart stays stopped; the test is over.
    }
  }
}

TestSeams* TestSeams::Active() noexcept { return gActive; }

void TestSeams::Answer(std::wstring key, int result) { answers_.push_back({std::move(key), nullptr, result}); }

void TestSeams::Answer(std::wstring key, std::function<void(Form&)> action) {
  answers_.push_back({std::move(key), std::move(action), std::nullopt});
}

void TestSeams::AnswerFile(FileDialogKind kind, std::optional<std::wstring> path) {
  fileAnswers_.emplace_back(kind, std::move(path));
}

std::optional<TestSeams::Pending> TestSeams::Take(const std::wstring& caption, const std::wstring& kind,
                                                  bool resultOnly) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if ((it->key != caption && it->key != kind) || (resultOnly && !it->result)) continue;
    Pending p = std::move(*it);
    answers_.erase(it);
    return p;
  }
  return std::nullopt;
}

bool TestSeams::ModalIdle(Form& form) {
  if (modals_.empty() || modals_.back().form != &form) {
    modals_.push_back({&form, shown_.size()});
    shown_.push_back({FormKind(form), form.Text(), ChildTexts(form.Handle())});
  }
  // An index, not a reference: an answer may open further boxes, which grow the record.
  const size_t record = modals_.back().record;
  std::optional<Pending> answer = Take(shown_[record].caption, shown_[record].kind, false);
  if (answer) shown_[record].answered = true;
  try {
    if (!answer) {
      PressCancel(form);
    } else if (answer->action) {
      answer->action(form);
    } else if (Button* button = ButtonWithResult(form.Handle(), *answer->result)) {
      button->Click();
    } else {
      form.SetModalResult(*answer->result);
    }
  } catch (...) {
    // The modal loop must still end and give its owner back; the test reads what went wrong.
    shown_[record].error = base::CurrentExceptionMessage();
    if (form.GetModalResult() == mrNone) form.SetModalResult(mrCancel);
  }
  return true;
}

void TestSeams::ModalEnded(Form& form, int result) {
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it) {
    if (it->form != &form) continue;
    shown_[it->record].result = result;
    modals_.erase(std::next(it).base());
    return;
  }
}

int TestSeams::AnswerMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
  ShownModal record{L"MessageBox", caption, text};
  // An action needs a form; a system box takes result answers only.
  const std::optional<Pending> answer = Take(caption, record.kind, true);
  record.answered = answer.has_value();
  record.result = answer ? *answer->result : SystemCancelAnswer(flags);
  shown_.push_back(record);
  return record.result;
}

std::optional<std::wstring> TestSeams::AnswerFileDialog(FileDialogKind kind, const std::wstring& title) {
  ShownFileDialog record{kind, title};
  for (auto it = fileAnswers_.begin(); it != fileAnswers_.end(); ++it) {
    if (it->first != kind) continue;
    record.result = std::move(it->second);
    record.answered = true;
    fileAnswers_.erase(it);
    break;
  }
  fileDialogs_.push_back(record);
  return record.result;
}

void TestSeams::StartClock(TDateTime now) {
  clockStart_ = now;
  clockMs_ = 0;
  clockRunning_ = true;
  ::SetNowSource(&ClockNow);
}

TDateTime TestSeams::Now() const noexcept {
  return clockStart_ + static_cast<double>(clockMs_.load()) / static_cast<double>(kMSecsPerDay);
}

void TestSeams::ScheduleTimer(const void* key, UINT interval, std::function<void()> fire,
                              std::function<void()> resume) {
  std::erase_if(timers_, [key](const ClockTimer& t) { return t.key == key; });
  if (interval > 0) timers_.push_back({key, interval, clockMs_.load() + interval, std::move(fire), std::move(resume)});
}

void TestSeams::Advance(unsigned ms) {
  const unsigned long long target = clockMs_.load() + ms;
  for (;;) {
    ClockTimer* next = nullptr;
    for (ClockTimer& t : timers_)
      if (t.due <= target && (!next || t.due < next->due)) next = &t;
    if (!next) break;
    clockMs_ = next->due;
    next->due += next->interval;
    // The handler may stop, restart or destroy its own or another timer.
    const std::function<void()> fire = next->fire;
    fire();
  }
  clockMs_ = target;
}

int SystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  if (TestSeams* seams = TestSeams::Active()) return seams->AnswerMessageBox(text, caption, flags);
  return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

std::wstring FormKind(const Form& form) {
  const char* mangled = typeid(form).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  if (const size_t colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return std::wstring(name.begin(), name.end());  // C++ identifiers are ASCII
}

}  // namespace ui
