#pragma once
// The two JSON object models of the system: ISuperObject (shared, in which remote replies are
// handled) and TJSONObject (owned, as the remote-method layer passes it). Both hold
// nlohmann::json; these routines convert between them.
#include <memory>

#include <nlohmann/json.hpp>

using ISuperObject = std::shared_ptr<nlohmann::json>;
using TJSONObject = nlohmann::json;
using TJSONObjectPtr = std::unique_ptr<TJSONObject>;

// Null in, null out; otherwise a shared copy.
ISuperObject TJsonObject2SuperObject(const TJSONObject* json);
// Null in, null out; null also when the value is not an object. The caller owns the result.
TJSONObjectPtr TSuperObject2JsonObject(const ISuperObject& super);

// Parses JSON text into a shared object; null when the text does not parse or nests too deep.
ISuperObject SO(std::string_view utf8Text);
