#pragma once
// Test seams: while a test holds a TestSeams object, the module's modal forms (message boxes and
// dialogs) and system message boxes are answered by the test, the system file dialogs return the
// path it chose, and timers and Now() run from its clock. Without that object every seam point
// does exactly what it did before, so the product keeps its behaviour.
#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"

namespace ui {

class Form;

enum class FileDialogKind { Open, Save, Folder };

// A box or dialog that was shown while the seams were on.
struct ShownModal {
  std::wstring kind;     // the form's class name ("TMessageForm"), or "MessageBox" for the system box
  std::wstring caption;  // the window caption
  std::wstring text;     // the system box's text; for a form, the texts of its child windows, one a line
  int result = 0;
  bool answered = false;  // false: no answer matched, and it got the cancel key's answer
  std::wstring error;     // what the test's action threw; the form then got the cancel key's answer
};

struct ShownFileDialog {
  FileDialogKind kind = FileDialogKind::Open;
  std::wstring title;
  std::optional<std::wstring> result;  // nullopt: cancelled
  bool answered = false;
};

class TestSeams {
 public:
  TestSeams();
  ~TestSeams();
  TestSeams(const TestSeams&) = delete;
  TestSeams& operator=(const TestSeams&) = delete;

  // Answers the next box or dialog whose caption or kind (class name) is `key`, in the order the
  // answers were given. A result presses the form's button that gives it (as a user would), else
  // it becomes the modal result.
  void Answer(std::wstring key, int result);
  // Runs `action` on the shown form inside its modal loop: fill fields in, press a button. A form
  // that stays open gets the next matching answer, or the cancel key's answer.
  void Answer(std::wstring key, std::function<void(Form&)> action);
  // The next file dialog of that kind returns `path` (nullopt: the user cancelled).
  void AnswerFile(FileDialogKind kind, std::optional<std::wstring> path);

  const std::vector<ShownModal>& Shown() const noexcept { return shown_; }
  const std::vector<ShownFileDialog>& FileDialogs() const noexcept { return fileDialogs_; }

  // From here on Now() answers the test clock and timers tick only through Advance. Timers
  // started before keep their system timer.
  void StartClock(TDateTime now);
  // Moves the clock on by ms, firing every timer that falls due on the way, in time order.
  void Advance(unsigned ms);
  TDateTime Now() const noexcept;

  // The seam points' side, for the product code of this layer.
  static TestSeams* Active() noexcept;
  // Runs the next answer for a modal form that waits for input; false when there was nothing to do.
  bool ModalIdle(Form& form);
  void ModalEnded(Form& form, int result);
  int AnswerMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);
  std::optional<std::wstring> AnswerFileDialog(FileDialogKind kind, const std::wstring& title);
  // Timers under the clock: `fire` runs at each due time; interval 0 removes the timer.
  bool ClockRunning() const noexcept { return clockRunning_; }
  void ScheduleTimer(const void* key, UINT interval, std::function<void()> fire, std::function<void()> resume);

 private:
  struct Pending {
    std::wstring key;
    std::function<void(Form&)> action;
    std::optional<int> result;
  };
  struct Modal {
    Form* form;
    size_t record;
  };
  struct ClockTimer {
    const void* key;
    UINT interval;
    unsigned long long due;
    std::function<void()> fire;
    std::function<void()> resume;
  };
  // The first answer given for the caption or the kind; resultOnly skips action answers.
  std::optional<Pending> Take(const std::wstring& caption, const std::wstring& kind, bool resultOnly);

  std::deque<Pending> answers_;
  std::deque<std::pair<FileDialogKind, std::optional<std::wstring>>> fileAnswers_;
  std::vector<ShownModal> shown_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::vector<Modal> modals_;
  bool clockRunning_ = false;
  TDateTime clockStart_ = 0;
  std::atomic<unsigned long long> clockMs_{0};  // read by Now() on any thread
  std::vector<ClockTimer> timers_;
};

// The system message box, through the seam.
int SystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);

// The unqualified class name of a form, as the seams match it ("TMessageForm").
std::wstring FormKind(const Form& form);

}  // namespace ui
