/*
 * Checks that filling and listing placeholders agree on what counts as a name. The case table
 * passes its texts through filled, fill and fill_all, whose results must agree; the other tests
 * cover a braced argument list, names in order with repeats, and a very long run of braces.
 */
#include "i18n/fill.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Fill, Cases) {
  // complete is false when an opening brace that has a closing brace somewhere after it stays
  // unfilled. In "{{a}}" the inner pair becomes 1, but the outer brace still counts, while the
  // last brace of "}{x}{" has nothing after it and does not.
  struct Case {
    const char* text;
    std::vector<i18n::Arg> args;
    const char* expected;
    bool complete;
  };
  // Inserted values are not searched again, so the value "{a}" stays as it is, and of two
  // arguments with one name the first is used.
  const Case cases[] = {
      {"{a} and {b}", {{"a", 1}}, "1 and {b}", false},
      {"{{a}}", {{"a", 1}}, "{1}", false},
      {"50% {", {}, "50% {", true},
      {"{}", {}, "{}", false},
      {"{a}", {{"a", "{a}"}}, "{a}", true},
      {"{a}{a}", {{"a", "x"}, {"a", "y"}}, "xx", true},
      {"{A}", {{"a", 1}}, "{A}", false},
      {"{ a}", {{"a", 1}}, "{ a}", false},
      {"no braces", {}, "no braces", true},
      {"{n} {m} {f}",
       {{"n", -3}, {"m", std::uint64_t{18446744073709551615u}}, {"f", 2.5}},
       "-3 18446744073709551615 2.5",
       true},
      {"}{x}{", {{"x", "X"}}, "}X{", true},
      {"{{{a}}{b}", {{"a", 1}, {"b", 2}}, "{{1}2", false},
  };
  for (const Case& c : cases) {
    i18n::Filled f = i18n::filled(c.text, c.args);
    EXPECT_EQ(f.text, c.expected) << c.text;
    EXPECT_EQ(f.complete, c.complete) << c.text;
    EXPECT_EQ(i18n::fill(c.text, c.args), c.expected);
    EXPECT_EQ(i18n::fill_all(c.text, c.args).has_value(), c.complete);
  }
}

TEST(Fill, BracedListOfArguments) {
  std::string name = "Marta";
  EXPECT_EQ(i18n::fill("{name} has {count}", {{"name", name}, {"count", 3}}), "Marta has 3");
}

TEST(Placeholders, NamesInOrderWithRepeats) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(i18n::placeholders("{a} {b_2} {a}"), (V{"a", "b_2", "a"}));
  EXPECT_EQ(i18n::placeholders("{{a}}"), (V{"a"}));
  EXPECT_EQ(i18n::placeholders("{} { a} {a-b} {é} {open"), V{});
  EXPECT_EQ(i18n::placeholders("{percent}% ({width}x{height})"), (V{"percent", "width", "height"}));
  EXPECT_EQ(i18n::placeholders("{{{a}}{b}{"), (V{"a", "b"}));
}

TEST(Fill, ManyOpeningBracesBeforeOneClosingBrace) {
  // Searched again from every brace, this text takes minutes.
  const std::string text = std::string(1000000, '{') + "}";
  const i18n::Filled f = i18n::filled(text, {{"a", 1}});
  EXPECT_EQ(f.text, text);
  EXPECT_FALSE(f.complete);
  EXPECT_TRUE(i18n::placeholders(text).empty());
}

}  // namespace
