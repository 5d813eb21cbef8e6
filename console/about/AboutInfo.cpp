/*
 * Turns the cafe information string into the About window's texts and builds the signed address of
 * the information page. GetNetbarInfo supplies the string that MakeAboutTexts splits into fields;
 * its user and service ids are of the kind BuildInfoPageUrl takes, together with the settings from
 * the configuration file.
 */
#include "AboutInfo.h"

#include <cstdint>

#include "KSGlobalParams.h"
#include "MD5.h"
#include "NetUtils.h"
#include "ServiceMethods.h"
#include "base/IniFiles.h"
#include "base/StringList.h"
#include "base/Text.h"

namespace {

// Nothing leaves the machine until a deployment names the information server.
constexpr const wchar_t* kDefaultInfoHost = L"info.example.invalid";
constexpr const wchar_t* kDefaultSignPrefix = L"Vn8qT3wz";

std::vector<std::wstring> Split(const std::wstring& text, wchar_t delimiter, bool strict) {
  TStringList list;
  list.SetDelimiter(delimiter);
  list.SetStrictDelimiter(strict);
  list.SetDelimitedText(text);
  return list.Items();
}

}  // namespace

int ConvertVersionToInteger(const std::wstring& versionstr) {
  std::uint32_t result = 0;  // wraps like the 32-bit integer it stands for
  // Unsigned arithmetic makes overflow from many or large parts wrap instead of being undefined.
  for (const std::wstring& part : Split(versionstr, L'.', true))
    result = result * 100u + static_cast<std::uint32_t>(base::TryStrToInt(part).value_or(0));
  return static_cast<int>(result);
}

TAboutTexts MakeAboutTexts(const std::wstring& netbarInfo) {
  TStringList info;
  info.SetDelimiter(L'&');
  info.SetStrictDelimiter(false);
  info.SetDelimitedText(netbarInfo);

  TAboutTexts t;
  if (netbarInfo.empty()) {
    t.title = L"Velora网娱平台";
    // No contact is made up: the operator asks whoever looks after the cafe's system.
    t.comments = L"技术支持：请联系为本网吧提供服务的技术人员。";
    t.copyright = L"Larkspur Network。";
  } else {
    t.title = info.Values(L"AppTitle");
    const std::wstring ver = info.Values(L"ver");
    t.version = L"版本：" + ver;
    if (ConvertVersionToInteger(ver) >= 2010000) t.version += L" SP2";
    t.comments = info.Values(L"LComments") + L"\r\n" + info.Values(L"Lemail") + L"\r\n" + info.Values(L"Ltelphone") +
                 L"\r\n" + info.Values(L"LQQ");
    t.copyright = info.Values(L"OwerLtd") + L"。";
  }
  // Also runs for empty information, where the lookups find nothing and these fields stay empty.
  t.fuStr = Split(info.Values(L"ggdata"), L'|', false);
  t.ServiceId = info.Values(L"sid");
  t.UserID = info.Values(L"uid");
  t.HelpUrl = info.Values(L"helpUrl");
  return t;
}

TAboutSettings TAboutSettings::Load() {
  TMemIniFile ini(KSGlobalParams::DeploymentConfigFile(GlobalParams().AppPath()));
  // The host is trimmed but the prefix is not, since blanks in it are part of the signed text.
  return {base::Trim(ini.ReadString(L"about", L"InfoHost", kDefaultInfoHost)),
          ini.ReadString(L"about", L"SignPrefix", kDefaultSignPrefix)};
}

std::wstring MakeInfoPageSign(const std::wstring& prefix, const std::wstring& time, const std::wstring& userId) {
  return base::AnsiToWide(ViewMD5(StrToMD5(base::WideToAnsi(prefix + L"netbartime=" + time + L"&u=" + userId))));
}

std::wstring BuildInfoPageUrl(const TAboutSettings& settings, const std::wstring& userId, const std::wstring& serviceId,
                              const std::wstring& time) {
  // The service id is put in upper case before it is encoded; time and user id go into the
  // signature unescaped.
  return L"http://" + settings.infoHost + L":9895/about/new_info.php?u=" + UrlEncodeValueGBK(userId) + L"&s=" +
         UrlEncodeValueGBK(base::UpperCase(serviceId)) + L"&time=" + UrlEncodeValueGBK(time) + L"&sign=" +
         MakeInfoPageSign(settings.signPrefix, time, userId);
}

std::wstring GetNetbarInfo() {
  try {
    return GrobalServiceMethodsModule()->GetNetBarInfo(true);
  } catch (...) {
    // An empty result makes MakeAboutTexts fall back to its fixed texts.
    return {};
  }
}
