#include "util/json_dom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace json_dom = util::json_dom;
using Json = nlohmann::ordered_json;

std::string syntax_text(const json_dom::Error& error) {
  const auto* syntax = std::get_if<json_dom::SyntaxError>(&error);
  return syntax ? syntax->text : std::string("not a syntax error");
}

TEST(JsonDom, ANulByteIsRefusedWhereverItStands) {
  // The library's lexer would end the text at the NUL and read {"a":1}.
  for (const std::string& text :
       {std::string("{\"a\":1}\0{\"b\":2}", 15), std::string("{\"a\":\"x\0y\"}", 11), std::string("\0", 1)}) {
    auto parsed = json_dom::parse<Json>(text, {});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(syntax_text(parsed.error()), "the JSON text holds a NUL byte at byte " + std::to_string(text.find('\0')));
    auto streamed = json_dom::parse_streaming<Json>(text, {}, "a", [](Json&&) { return true; });
    ASSERT_FALSE(streamed);
  }
  EXPECT_EQ(json_dom::nul_byte_refusal("{}"), std::nullopt);
}

TEST(JsonDom, AStreamedArrayHandsOutItsItemsAndHoldsOneAtATime) {
  const std::string text = R"({"head":{"v":1},"ticks":[{"t":1,"c":[1,2]},7,[3],{"t":2,"c":[]}],"tail":true})";
  std::vector<std::string> items;
  // Nine values are held at most (the root, "head" and its value, "ticks"
  // and the five of the first item) while the whole text has sixteen.
  auto streamed = json_dom::parse_streaming<Json>(text, {.max_depth = 8, .max_values = 9}, "ticks", [&](Json&& item) {
    items.push_back(item.dump());
    return true;
  });
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->dump(), R"({"head":{"v":1},"ticks":[],"tail":true})");
  EXPECT_EQ(items, (std::vector<std::string>{R"({"t":1,"c":[1,2]})", "7", "[3]", R"({"t":2,"c":[]})"}));
  EXPECT_FALSE(json_dom::parse<Json>(text, {.max_depth = 8, .max_values = 9}));

  // Only the root's own key streams; a refusal stops the parse.
  int handed = 0;
  auto stopped = json_dom::parse_streaming<Json>(text, {}, "c", [&](Json&&) { return ++handed, false; });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(handed, 0);
  auto refused = json_dom::parse_streaming<Json>(text, {}, "ticks", [&](Json&&) { return ++handed, false; });
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<json_dom::StreamStopped>(refused.error()));
  EXPECT_EQ(handed, 1);
  // A repeated key is refused as in a whole tree.
  auto repeated =
      json_dom::parse_streaming<Json>(R"({"ticks":[1],"ticks":[2]})", {}, "ticks", [](Json&&) { return true; });
  ASSERT_FALSE(repeated);
}

}  // namespace
