#include "odcIPEdit.h"

#include <imm.h>

#include "IPEditRules.h"

std::wstring TodcIPInputSection::GetContent() const { return odc::IPSectionContent(Text()); }

void TodcIPInputSection::SetContent(std::wstring_view value) { SetText(odc::IPSectionSetContent(value)); }

// Pasted or otherwise unfiltered text that is no section value becomes the highest one.
void TodcIPInputSection::AfterChange() {
  const std::wstring text = Text();
  const std::wstring fixed = odc::IPSectionAfterChange(text);
  if (fixed == text) return;
  SetText(fixed);
  const int n = static_cast<int>(fixed.size());
  SetSelection(n, n);
}

// Digits only: the input method would only get in the way.
void TodcIPInputSection::OnCreated() { ImmAssociateContext(Handle(), nullptr); }

void TodcIPEdit::Create(const CreateArgs& args) {
  TodcCustomEdit::Create(args);
  SetDelimiter(L'.');
  SetMaxLength(3);
  SetAMount(4);
}

std::unique_ptr<TodcInputSection> TodcIPEdit::NewInputSection() { return std::make_unique<TodcIPInputSection>(); }
