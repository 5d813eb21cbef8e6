#pragma once
// What the About window shows: the texts taken from the cafe information of the main service,
// and the address of the maker's information page with its signature.
#include <string>
#include <vector>

// "2.1.0.0" -> 2010000: the "."-separated parts folded left to right as result * 100 + part; a
// part that is not a number counts 0.
int ConvertVersionToInteger(const std::wstring& versionstr);

struct TAboutTexts {
  std::wstring title;      // LbTit
  std::wstring version;    // Version
  std::wstring comments;   // Comments
  std::wstring copyright;  // Copyright
  std::vector<std::wstring> fuStr;  // "ggdata" items: one page attempt each
  std::wstring ServiceId;
  std::wstring UserID;
  std::wstring HelpUrl;
};

// The texts for the cafe information ("name=value" items joined by "&"; a blank separates items
// too). Empty information gives the fixed texts and no page attempt.
TAboutTexts MakeAboutTexts(const std::wstring& netbarInfo);

// Where the information page comes from: [about] "InfoHost" and "SignPrefix" of the console's
// "Config\Config.ini". The prefix is agreed with that server.
struct TAboutSettings {
  std::wstring infoHost;
  std::wstring signPrefix;
  static TAboutSettings Load();
};

// Lower-case hex MD5 of the ANSI text prefix + "netbartime=" + time + "&u=" + userId.
std::wstring MakeInfoPageSign(const std::wstring& prefix, const std::wstring& time, const std::wstring& userId);

// "http://<host>:9895/about/new_info.php?u=..&s=..&time=..&sign=..", each value URL-encoded so
// that "&" or "=" inside it cannot add parameters; s is the service id in upper case.
std::wstring BuildInfoPageUrl(const TAboutSettings& settings, const std::wstring& userId, const std::wstring& serviceId,
                              const std::wstring& time);

// GetNetBarInfo(true) of the module-wide main-service connection; empty on failure.
std::wstring GetNetbarInfo();
