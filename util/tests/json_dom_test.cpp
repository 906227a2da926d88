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

// Both levels of a two-level stream: the ticks of the root and the
// commands of each tick.
std::vector<json_dom::StreamLevel<Json>> levels(std::vector<std::string>& seen, bool refuse_second = false) {
  return {{"ticks",
           [&seen](Json&& tick) {
             seen.push_back("tick " + tick.dump());
             return true;
           }},
          {"c", [&seen, refuse_second](Json&& command) {
             seen.push_back("command " + command.dump());
             return !(refuse_second && seen.size() == 2);
           }}};
}

TEST(JsonDom, ANulByteIsRefusedWhereverItStands) {
  // The library's lexer would end the text at the NUL and read {"a":1}.
  for (const std::string& text :
       {std::string("{\"a\":1}\0{\"b\":2}", 15), std::string("{\"a\":\"x\0y\"}", 11), std::string("\0", 1)}) {
    auto parsed = json_dom::parse<Json>(text, {});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(syntax_text(parsed.error()), "the JSON text holds a NUL byte at byte " + std::to_string(text.find('\0')));
    std::vector<std::string> seen;
    auto streamed = json_dom::parse_streaming<Json>(text, {}, levels(seen));
    ASSERT_FALSE(streamed);
  }
  EXPECT_EQ(json_dom::nul_byte_refusal("{}"), std::nullopt);
}

TEST(JsonDom, StreamedArraysHandOutTheirItemsAndHoldOneAtATime) {
  const std::string text =
      R"({"head":{"v":1},"ticks":[{"t":1,"c":[{"m":[1,2]},3]},7,[{"c":[5]}],{"t":2,"c":[],"x":{"c":[6]}}],"tail":true})";
  std::vector<std::string> seen;
  // Eleven values are held at most (the root, "head" and its value,
  // "ticks", the first tick's three and the four of its first command)
  // while the whole text has twenty-four.
  auto streamed = json_dom::parse_streaming<Json>(text, {.max_depth = 8, .max_values = 11}, levels(seen));
  ASSERT_TRUE(streamed);
  EXPECT_EQ(streamed->dump(), R"({"head":{"v":1},"ticks":[],"tail":true})");
  // Only a tick's own "c" streams: not one in an array tick, nor one deeper.
  EXPECT_EQ(seen, (std::vector<std::string>{R"(command {"m":[1,2]})", "command 3", R"(tick {"t":1,"c":[]})", "tick 7",
                                            R"(tick [{"c":[5]}])", R"(tick {"t":2,"c":[],"x":{"c":[6]}})"}));
  EXPECT_FALSE(json_dom::parse<Json>(text, {.max_depth = 8, .max_values = 11}));

  // A refusal at either level stops the parse.
  seen.clear();
  auto refused = json_dom::parse_streaming<Json>(text, {}, levels(seen, true));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<json_dom::StreamStopped>(refused.error()));
  EXPECT_EQ(seen.size(), 2u);
  // A repeated key is refused as in a whole tree.
  seen.clear();
  EXPECT_FALSE(json_dom::parse_streaming<Json>(R"({"ticks":[1],"ticks":[2]})", {}, levels(seen)));
  EXPECT_FALSE(json_dom::parse_streaming<Json>(R"({"ticks":[{"c":[1],"c":[2]}]})", {}, levels(seen)));
}

}  // namespace
