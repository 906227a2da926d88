/*
 * Checks the quoting of text for debug output: a table pairs raw bytes with the expected quoted
 * form, covering escapes, printable UTF-8 and malformed sequences.
 */
#include "util/quoted.h"

#include <gtest/gtest.h>

namespace {

TEST(Quoted, EscapesQuotesBackslashesAndControlCharacters) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // The embedded NUL needs an explicit length, or the view would end at it. Some literals are
  // split because a hex escape would otherwise swallow the following "b" as another digit.
  const Case cases[] = {
      {"", "\"\""},
      {"rules.ini", "\"rules.ini\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"'single'", "\"'single'\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string_view("a\0b", 3), "\"a\\0b\""},
      {"\x01\x1F\x7F", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xC2\x80\xC2\x9F", "\"\\u{80}\\u{9f}\""},                            // C1 controls
      {"\xC2\xA0\xC3\xA9\xE2\x82\xAC", "\"\xC2\xA0\xC3\xA9\xE2\x82\xAC\""},  // printable UTF-8 stays
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},                                                       // a stray byte
      {"\xE2\x82", "\"\xEF\xBF\xBD\""},                              // a cut-off sequence is one U+FFFD
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate: one per byte
  };
  for (const Case& c : cases) EXPECT_EQ(util::quoted::debug(c.text), c.expected) << c.text;
}

}  // namespace
