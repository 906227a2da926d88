/*
 * Checks how errors gather context on their way up and how the TRY macros pass them on. parse
 * fails with its own error type, load adds the path and load_twice adds one more layer, so the
 * tests can follow one failure through nested calls and compare the joined message, the root and
 * the list of contexts.
 */
#include "util/error.h"

#include <gtest/gtest.h>

namespace {

enum class ParseFault { Empty, Garbage };

struct ParseError {
  ParseFault fault;
  std::string_view message() const { return fault == ParseFault::Empty ? "empty input" : "garbage"; }
};

std::expected<int, ParseError> parse(std::string_view text) {
  if (text.empty()) return std::unexpected(ParseError{ParseFault::Empty});
  if (text != "42") return std::unexpected(ParseError{ParseFault::Garbage});
  return 42;
}

util::Result<int> load(std::string_view path, std::string_view text) {
  // On failure this returns from load at once with the context added; otherwise value is declared
  // for the lines below.
  TILMARK_TRY(int value, util::with_context(parse(text), "read {}", path));
  return value + 1;
}

util::Result<void> load_twice(std::string_view text) {
  // The int held by a successful load is dropped, and only an error leaves the function early.
  TILMARK_TRY_VOID(util::with_context(load("a.ini", text), "load rules"));
  return {};
}

TEST(Error, ChainPrintsOutermostFirst) {
  auto result = util::with_context(load("rules.ini", ""), "cannot start {}", "match");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "cannot start match: read rules.ini: empty input");
  EXPECT_EQ(result.error().root(), "empty input");
  // The contexts run from outermost to innermost and leave out the root text.
  EXPECT_EQ(result.error().contexts(), (std::vector<std::string>{"cannot start match", "read rules.ini"}));
}

TEST(Error, SuccessPassesThroughWithoutContext) {
  auto result = load("rules.ini", "42");
  ASSERT_TRUE(result);
  // 42 + 1 shows that load went on past the macro with the parsed value.
  EXPECT_EQ(*result, 43);
  EXPECT_TRUE(load_twice("42"));
}

TEST(Error, VoidResultsPropagate) {
  auto result = load_twice("x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "load rules: read a.ini: garbage");
}

TEST(Error, FailFormatsRoot) {
  util::Result<int> r = util::fail("index {} out of range 0..{}", 7, 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "index 7 out of range 0..5");
  EXPECT_EQ(fmt::format("{}", r.error()), "index 7 out of range 0..5");
}

}  // namespace
