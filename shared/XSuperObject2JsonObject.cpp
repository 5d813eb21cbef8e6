/*
 * Copies JSON values between shared and owned holders; the copies are deep, so later changes to
 * one side do not reach the other.
 */
#include "XSuperObject2JsonObject.h"

#include "base/Json.h"

ISuperObject TJsonObject2SuperObject(const TJSONObject* json) {
  if (!json) return nullptr;
  return std::make_shared<nlohmann::json>(*json);
}

TJSONObjectPtr TSuperObject2JsonObject(const ISuperObject& super) {
  if (!super || !super->is_object()) return nullptr;
  return std::make_unique<TJSONObject>(*super);
}

ISuperObject SO(std::string_view utf8Text) {
  auto parsed = base::TryParseJson(utf8Text);
  if (!parsed) return nullptr;
  return std::make_shared<nlohmann::json>(std::move(*parsed));
}
