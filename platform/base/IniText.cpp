/*
 * Holds ini content as an ordered list of sections, each with its ordered lines. Parse fills it
 * from raw lines and Lines turns it back into text; lookups and edits in between work on the same
 * list. Names are compared through SameText, and a line without "=" is kept but does not count as
 * a key.
 */
#include "base/IniText.h"

#include <algorithm>

#include "base/Text.h"

void IniText::Parse(const std::vector<std::wstring>& lines) {
  sections_.clear();
  Section* current = nullptr;
  for (const auto& raw : lines) {
    const std::wstring s = base::Trim(raw);
    // Comments and blank lines are not stored, so they do not come back from Lines.
    if (s.empty() || s[0] == L';') continue;
    if (s.front() == L'[' && s.back() == L']' && s.size() >= 2) {
      const std::wstring name = base::Trim(std::wstring_view(s).substr(1, s.size() - 2));
      // A repeated heading continues the earlier section instead of starting a second one. current
      // is set anew at each heading, so it does not outlast a growth of the list.
      current = FindSectionMutable(name);
      if (!current) current = &AddSection(name);
      continue;
    }
    // Lines before the first heading belong to no section and are dropped.
    if (!current) continue;
    Line line;
    // The first "=" splits the line, so "a=b=c" has the key a and the value "b=c".
    const size_t eq = s.find(L'=');
    if (eq == std::wstring::npos) {
      line.key = s;
    } else {
      line.key = base::Trim(std::wstring_view(s).substr(0, eq));
      line.value = base::Trim(std::wstring_view(s).substr(eq + 1));
      line.hasValue = true;
    }
    current->lines.push_back(std::move(line));
  }
}

std::vector<std::wstring> IniText::Lines() const {
  std::vector<std::wstring> out;
  for (const auto& section : sections_) {
    out.push_back(L"[" + section.name + L"]");
    for (const auto& line : section.lines) out.push_back(line.hasValue ? line.key + L"=" + line.value : line.key);
    // A blank line closes each section; Parse skips it when the text is read again.
    out.emplace_back();
  }
  return out;
}

IniText::Section* IniText::FindSectionMutable(std::wstring_view name) {
  for (auto& section : sections_) {
    if (base::SameText(section.name, name)) return &section;
  }
  return nullptr;
}

const IniText::Section* IniText::FindSection(std::wstring_view name) const {
  // The cast lets both lookups share one search, which changes nothing; the result is const again.
  return const_cast<IniText*>(this)->FindSectionMutable(name);
}

IniText::Section& IniText::AddSection(std::wstring_view name) {
  sections_.push_back(Section{std::wstring(name), {}});
  return sections_.back();
}

const IniText::Line* IniText::FindLine(std::wstring_view section, std::wstring_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const auto& line : s->lines) {
    // With duplicate keys the first one wins.
    if (line.hasValue && base::SameText(line.key, key)) return &line;
  }
  return nullptr;
}

// Changes the first matching key in place, keeping its position and spelling; otherwise the key
// goes to the end of the section, which is created if needed.
void IniText::Write(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  Section* s = FindSectionMutable(section);
  if (!s) s = &AddSection(section);
  for (auto& line : s->lines) {
    if (line.hasValue && base::SameText(line.key, key)) {
      line.value = value;
      return;
    }
  }
  s->lines.push_back(Line{std::wstring(key), std::wstring(value), true});
}

void IniText::EraseSection(std::wstring_view section) {
  std::erase_if(sections_, [&](const Section& s) { return base::SameText(s.name, section); });
}

void IniText::DeleteKey(std::wstring_view section, std::wstring_view key) {
  if (Section* s = FindSectionMutable(section)) {
    // Removes every duplicate of the key, so a later one cannot show up in its place. The section
    // stays even when it becomes empty.
    std::erase_if(s->lines, [&](const Line& l) { return l.hasValue && base::SameText(l.key, key); });
  }
}
