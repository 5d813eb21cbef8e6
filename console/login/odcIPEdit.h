#pragma once
// The four-section IP-address edit: digits only, at most 3 per section, each section 0-255, so
// that its text is always four decimal numbers joined by ".".
#include "odcEdit.h"

class TodcIPInputSection : public TodcInputSection {
 public:
  std::wstring GetContent() const override;
  void SetContent(std::wstring_view value) override;

 protected:
  bool DigitsOnly() const override { return true; }
  void AfterChange() override;
  void OnCreated() override;
};

class TodcIPEdit : public TodcCustomEdit {
 public:
  void Create(const CreateArgs& args);

 protected:
  std::unique_ptr<TodcInputSection> NewInputSection() override;
};
