#pragma once
// The content of an ini text as the platform's in-memory ini reader keeps it: sections in file
// order, each a list of lines; names of sections and keys compare without regard to case.
// Plain C++ without the Windows headers: it parses files that come from outside.
#include <string>
#include <string_view>
#include <vector>

class IniText {
 public:
  struct Line {
    std::wstring key;    // the whole line when it has no '='
    std::wstring value;
    bool hasValue = false;
  };
  struct Section {
    std::wstring name;
    std::vector<Line> lines;
  };

  // Blank lines and lines starting with ';' are skipped, keys and values are trimmed, lines
  // before the first section are dropped, and a section that appears again continues the first.
  void Parse(const std::vector<std::wstring>& lines);
  // Each section as "[name]", its lines and one empty line.
  std::vector<std::wstring> Lines() const;

  const std::vector<Section>& Sections() const { return sections_; }
  const Section* FindSection(std::wstring_view name) const;
  const Line* FindLine(std::wstring_view section, std::wstring_view key) const;

  void Write(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  void EraseSection(std::wstring_view section);
  void DeleteKey(std::wstring_view section, std::wstring_view key);
  void Clear() { sections_.clear(); }

 private:
  Section* FindSectionMutable(std::wstring_view name);
  Section& AddSection(std::wstring_view name);

  std::vector<Section> sections_;
};
