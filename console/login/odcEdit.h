#pragma once
// The segmented edit: a frame holding a row of small borderless edit sections with fixed
// separator labels between them; the caret moves between sections as the operator types.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/UniqueHandle.h"
#include "ui/Control.h"
#include "ui/Label.h"

class TodcCustomEdit;

// One section: a native edit without border or tab stop, inside the frame.
class TodcInputSection : public ui::Control {
 public:
  void Create(TodcCustomEdit& frame);

  virtual std::wstring GetContent() const { return Text(); }
  virtual void SetContent(std::wstring_view value) { SetText(value); }
  void SetMaxLength(int length);
  int MaxLength() const noexcept { return maxLength_; }
  void SetReadOnly(bool readOnly);
  void SetSelection(int start, int end);
  void GetSelection(int& start, int& end) const;

  TodcInputSection* FPrev = nullptr;
  TodcInputSection* FNext = nullptr;
  wchar_t FJumpChar = L'.';

  bool OnCommand(WORD code, WORD id) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  // The IP section's key filter.
  virtual bool DigitsOnly() const { return false; }
  // Runs after every change of the text, before the frame hears of it.
  virtual void AfterChange() {}
  void FocusEnd();
  void FocusStart();
  void FocusSelectAll();

 private:
  TodcCustomEdit* frame_ = nullptr;
  int maxLength_ = 0;
};

class TodcCustomEdit : public ui::Control {
 public:
  struct CreateArgs {
    HWND parent = nullptr;
    RECT bounds{0, 0, 121, 21};
    bool tabStop = false;
  };
  TodcCustomEdit();
  ~TodcCustomEdit() override;
  void Create(const CreateArgs& args);

  // AMount: the number of sections; a change rebuilds and lays them out.
  void SetAMount(int count);
  int AMount() const noexcept { return FSectionCount; }
  // Delimiter: the separator shown between sections and the character that jumps to the next.
  void SetDelimiter(wchar_t ch);
  wchar_t Delimiter() const noexcept { return FSeparateChar; }
  void SetMaxLength(int length);
  void SetReadOnly(bool readOnly);
  void SetEnabled(bool enabled);

  // The sections' contents joined by the separator.
  std::wstring GetText() const;
  // Piece i of the text (split at the separator or blanks), cut to section i's maximum length,
  // becomes section i's content; missing pieces leave their sections as they are.
  void SetText(std::wstring_view value);
  std::wstring GetInputField(int index) const;
  void SetInputField(int index, std::wstring_view value);
  void Clear();
  // Focuses the first section.
  void SetFocus();

  int SectionCount() const noexcept { return static_cast<int>(FInputSectionList.size()); }
  TodcInputSection* Section(int index) const;
  const ui::Label* Separator(int index) const;

  // Fires on every change of a section's text.
  std::function<void()> onChange;
  void NotifyChange();

  HBRUSH BackgroundBrush() const override { return brush_.get(); }

 protected:
  // The section class to create (GetInputSectionClass).
  virtual std::unique_ptr<TodcInputSection> NewInputSection();
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void ReCreateComponents();
  void ReLayoutComponents();
  void PaintFrame();
  void FocusFirstSection();

  std::vector<std::unique_ptr<TodcInputSection>> FInputSectionList;
  std::vector<std::unique_ptr<ui::Label>> FSeparatorList;
  int FSectionCount = 0;
  wchar_t FSeparateChar = L'.';
  int maxLength_ = 0;
  bool readOnly_ = false;
  base::UniqueBrush brush_;
};
