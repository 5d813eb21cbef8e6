// Replies of the download and main services as the move and profile dialogs read them: the text
// of the game-disk list, and the custom-profile ini text with the texts each profile shows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ReplyTexts.h"
#include "base/IniText.h"
#include "base/Stream.h"
#include "base/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  TStringList lines;
  lines.LoadFromStream(stream);

  const std::vector<wchar_t> letters = ParseGameDiskList(lines.Text());
  for (size_t i = 0; i < letters.size(); ++i) {
    if (letters[i] < L'A' || letters[i] > L'Z') std::abort();
    for (size_t j = 0; j < i; ++j)
      if (letters[j] == letters[i]) std::abort();
  }

  IniText text;
  text.Parse(lines.Items());
  const std::vector<TGameProfile> profiles = ReadGameProfiles(text);
  for (const TGameProfile& p : profiles) {
    const std::wstring time = ProfileTimeText(p.TimeStr);
    if (!time.empty() && time.size() != 19) std::abort();
    if (ProfileComputer(p.ProfileName, p.TimeStr).size() > p.ProfileName.size()) std::abort();
  }
  return 0;
}
