/*
 * Checks the conversion between the two JSON object types in both directions, including null
 * pointers, and the limit on nesting that SO sets for the text it parses.
 */
#include "XSuperObject2JsonObject.h"

#include <gtest/gtest.h>

TEST(JsonConverter, NullStaysNull) {
  EXPECT_EQ(TJsonObject2SuperObject(nullptr), nullptr);
  EXPECT_EQ(TSuperObject2JsonObject(nullptr), nullptr);
}

TEST(JsonConverter, RoundTripKeepsNamesAndValues) {
  const TJSONObject original = {{"name", "英雄联盟"}, {"size", 123456789012LL}, {"ok", true},
                                {"list", {1, 2, 3}},   {"nested", {{"a", nullptr}}}};
  const ISuperObject super = TJsonObject2SuperObject(&original);
  ASSERT_NE(super, nullptr);
  EXPECT_EQ((*super)["name"], "英雄联盟");
  const TJSONObjectPtr back = TSuperObject2JsonObject(super);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, original);
}

TEST(JsonConverter, OnlyObjectsBecomeJsonObjects) {
  // SO accepts an array, but the converter returns null for anything that is not an object.
  EXPECT_EQ(TSuperObject2JsonObject(SO("[1,2]")), nullptr);
  EXPECT_EQ(SO("{not json"), nullptr);
  EXPECT_NE(TSuperObject2JsonObject(SO(R"({"a":1})")), nullptr);
}

TEST(JsonConverter, NestingPastTheCapIsRefused) {
  // Alternates arrays and objects and closes them in reverse order: a depth of 3 gives
  // [{"k":[0]}].
  const auto nested = [](int depth, const std::string& inner = {}) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\":" : "[";
    text += inner.empty() ? "0" : inner;
    for (int i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
    return text;
  };
  // 64 levels pass and 65 do not. The row with 63 levels holds 200 brackets inside a string, which
  // must not count.
  const struct { std::string text; bool parses; } cases[] = {
      {nested(64), true},
      {nested(65), false},
      {nested(10000), false},
      // Brackets inside strings, also after an escaped quote, are text, not nesting.
      {nested(63, "\"" + std::string(100, '[') + "\\\"" + std::string(100, '{') + "\""), true},
      {"[\"\\\\\"" + nested(64) + "]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SO(c.text) != nullptr, c.parses) << c.text.substr(0, 80);
}
