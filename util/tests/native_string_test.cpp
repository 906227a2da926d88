/*
 * Checks text conversions between bytes, UTF-8 and UTF-16, along with C-runtime style number
 * parsing, comparison, trimming and upper-casing. Widening turns each byte into the code point of
 * the same value, stored as UTF-8, and the decoding calls then decide whether those bytes were
 * really UTF-8. Several tests compare data pointers, because some calls must hand back the
 * caller's own storage when nothing changes. Case folding touches only ASCII letters throughout.
 */
#include "util/native_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf8.h"

namespace {

namespace ns = util::native_string;
using Bytes = std::vector<std::uint8_t>;

std::string decode(const Bytes& bytes) { return ns::acp_decode(bytes); }

TEST(NativeString, WideningAndNarrowingRoundTripEveryByte) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string widened = ns::widen_bytes(all);
  EXPECT_TRUE(util::utf8::is_valid(widened));
  // The lower 128 bytes take one UTF-8 byte each and the upper 128 take two, 384 in all.
  EXPECT_EQ(widened.size(), 128u + 2u * 128u);
  EXPECT_EQ(ns::narrow_widened(widened), all);
  EXPECT_EQ(ns::widen_bytes(Bytes{0x41, 0x00, 0x42}), std::string("A\0B", 3));
  EXPECT_EQ(ns::widen_bytes(Bytes{0xE9}), "\u00E9");
  // A code point above 0xFF has no single byte and becomes a question mark.
  EXPECT_EQ(ns::narrow_widened("\u20AC"), Bytes{0x3F});
  EXPECT_EQ(ns::narrow_widened("\u00FF"), Bytes{0xFF});
}

TEST(NativeString, AsciiTextIsWhatWideningLeavesAlone) {
  const std::string plain(20, 'a');
  EXPECT_TRUE(ns::is_ascii(plain));
  EXPECT_TRUE(ns::is_ascii(std::string("A\0\x7f", 3)));
  // With 20 characters, positions 0 to 15 fill two eight-byte words and 16 to 19 are the tail.
  for (std::size_t at : {0u, 7u, 8u, 15u, 16u, 19u}) {  // in a whole word and in the tail
    std::string text = plain;
    text[at] = '\x80';
    EXPECT_FALSE(ns::is_ascii(text)) << at;
  }
}

TEST(NativeString, CodePageDecodingPrefersUtf8AndFallsBackToLatin1) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  // Fully valid UTF-8 is decoded as such. If only the end is cut off and the part before it holds
  // a non-ASCII character, the tail is dropped. Otherwise the whole input is read as Latin-1, even
  // its valid parts, as C3 A9 FF shows.
  const Case cases[] = {
      {{}, ""},
      {{0x00}, std::string(1, '\0')},
      {{0x80}, "\u0080"},  // not the euro sign
      {{0xC3, 0xA9}, "\u00E9"},
      {{0xE9}, "\u00E9"},
      {{0xE2, 0x82, 0xAC}, "\u20AC"},
      {{0xC3, 0xA9, 0xFF}, "\u00C3\u00A9\u00FF"},
      {{0xC3, 0xA9, 0xC3}, "\u00E9"},                          // the cut-off tail is dropped
      {{0x61, 0xC3}, "a\u00C3"},                               // the valid part is ASCII: all Latin-1
      {{0xC0, 0xAF}, "\u00C0\u00AF"},                          // overlong
      {{0xED, 0xA0, 0x80}, "\u00ED\u00A0\u0080"},              // surrogate
      {{0xF4, 0x90, 0x80, 0x80}, "\u00F4\u0090\u0080\u0080"},  // above U+10FFFF
      {{0x41, 0x42}, "AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(NativeString, DecodingHandsBackItsArgumentWhenNothingChanges) {
  const std::string ascii = "plain";
  ns::MaybeNewText same = ns::decode_widened_utf8(ascii);
  EXPECT_FALSE(same.is_new());
  // The same pointer shows the result refers to the argument, which must therefore outlive it.
  EXPECT_EQ(same.view().data(), ascii.data());
  const std::string latin = ns::widen_bytes(Bytes{0x61, 0xC3});
  // Here the fallback to Latin-1 yields exactly the widened text, so nothing new is built.
  EXPECT_FALSE(ns::decode_widened_utf8(latin).is_new());
  const std::string utf8 = ns::widen_bytes(Bytes{0xC3, 0xA9});
  ns::MaybeNewText fresh = ns::decode_widened_utf8(utf8);
  EXPECT_TRUE(fresh.is_new());
  EXPECT_EQ(std::move(fresh).take(), "\u00E9");
}

TEST(NativeString, EncodingIsUtf8AndRoundTripsUnchanged) {
  EXPECT_EQ(ns::acp_encode("\u00E9"), (Bytes{0xC3, 0xA9}));
  for (const char* text : {"", "abc", "\u00E9t\u00E9", "\u20AC\U0001F600"}) {
    EXPECT_EQ(ns::acp_round_trip(text), text);
    EXPECT_EQ(decode(ns::acp_encode(text)), text);
  }
}

TEST(NativeString, Utf16CStringsKeepLowBytesUpToTheFirstZero) {
  EXPECT_EQ(ns::narrow_utf16_c_string(u"ABC", 2), (Bytes{0x41, 0x42}));
  // U+0100 has a low byte of 0, so it ends the string and the B is lost.
  EXPECT_EQ(ns::narrow_utf16_c_string(u"A\u0100B", 10), Bytes{0x41});
  EXPECT_EQ(ns::narrow_utf16_c_string(u"A\u00E9", 10), (Bytes{0x41, 0xE9}));
  EXPECT_EQ(ns::narrow_utf16_c_string(u"", 10), Bytes{});
}

TEST(NativeString, WideNumbersFollowTheRetailRuntime) {
  struct Case {
    std::u16string text;
    std::uint32_t base;
    std::int32_t as_long;
    std::uint32_t as_ulong;
  };
  // Base 0 reads the base from the prefix, so "08" is octal and stops before the 8. The signed
  // parser clamps at both ends of its range. The unsigned one negates modulo 2^32, so -4294967295
  // gives 1, but a magnitude above 32 bits gives 0xFFFFFFFF whatever the sign. The bases 1 and 37
  // give 0. The split literals keep the digit after \0 from joining the octal escape.
  const Case cases[] = {
      {u"  -42", 10, -42, 0xFFFFFFD6u},
      {u"\t\n\v\f\r 7", 10, 7, 7},
      {u"0x1A", 0, 26, 26},
      {u"0x1A", 16, 26, 26},
      {u"0X1a", 16, 26, 26},
      {u"1A", 16, 26, 26},
      {u"0x1A", 10, 0, 0},
      {u"017", 0, 15, 15},
      {u"08", 0, 0, 0},
      {u"2147483647", 10, 0x7FFFFFFF, 0x7FFFFFFF},
      {u"2147483648", 10, 0x7FFFFFFF, 0x80000000u},
      {u"-2147483648", 10, INT32_MIN, 0x80000000u},
      {u"-2147483649", 10, INT32_MIN, 0x7FFFFFFFu},
      {u"99999999999", 10, 0x7FFFFFFF, 0xFFFFFFFFu},
      {u"-99999999999", 10, INT32_MIN, 0xFFFFFFFFu},
      {u"+ 5", 10, 0, 0},
      {u"+-5", 10, 0, 0},
      {u"12", 1, 0, 0},
      {u"12", 37, 0, 0},
      {u"z", 36, 35, 35},
      {u"-1", 10, -1, 0xFFFFFFFFu},
      {u"4294967295", 10, 0x7FFFFFFF, 0xFFFFFFFFu},
      {u"4294967296", 10, 0x7FFFFFFF, 0xFFFFFFFFu},
      {u"-4294967295", 10, INT32_MIN, 1},
      {u"3000000000", 10, 0x7FFFFFFF, 3000000000u},
      {u"12\u00B34", 10, 12, 12},  // a non-ASCII unit stops the digits
      {u"\u00A012", 10, 0, 0},     // and is no blank
      {std::u16string(u"1\0"
                      u"2",
                      3),
       10, 1, 1},  // a zero unit is neither blank nor digit
      {std::u16string(u"\0"
                      u"5",
                      2),
       10, 0, 0},
      {u"", 10, 0, 0},
      {u"-", 10, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ns::crt_wcstol(c.text, c.base), c.as_long) << c.base;
    EXPECT_EQ(ns::crt_wcstoul(c.text, c.base), c.as_ulong) << c.base;
  }
}

TEST(NativeString, CaseInsensitiveComparisonsFoldOnlyAsciiLetters) {
  struct Case {
    std::string a;
    std::string b;
    std::strong_ordering order;
  };
  // Letters fold to lower case, which settles the order against the signs between Z and a: "_"
  // (0x5F) sorts before "a" (0x61), whereas folding to upper case would put it after "A" (0x41).
  const Case cases[] = {
      {"abc", "ABD", std::strong_ordering::less},
      {"ABC", "abc", std::strong_ordering::equal},
      {"ab", "abc", std::strong_ordering::less},
      {"abc", "ab", std::strong_ordering::greater},
      {"_", "a", std::strong_ordering::less},
      {"[", "Z", std::strong_ordering::less},
      {"", "", std::strong_ordering::equal},
      {"\u00C9", "\u00E9", std::strong_ordering::less},  // 0xC9 against 0xE9
      {"\u0141", "A", std::strong_ordering::equal},      // U+0141 reduces to 0x41, then lowers
  };
  for (const Case& c : cases) EXPECT_EQ(ns::crt_strcmpi(c.a, c.b), c.order) << c.a << " " << c.b;

  EXPECT_TRUE(ns::wcs_eq_ignore_case(u"Ab", u"aB"));
  EXPECT_FALSE(ns::wcs_eq_ignore_case(u"\u00C4", u"\u00E4"));
  EXPECT_FALSE(ns::wcs_eq_ignore_case(u"ab", u"abc"));
  // These differ only by 0x20 but are not letters, so they must stay distinct.
  EXPECT_FALSE(ns::wcs_eq_ignore_case(u"@", u"`"));
  EXPECT_TRUE(ns::wcs_starts_with_ignore_case(u"/Quit now", u"/QUIT"));
  EXPECT_TRUE(ns::wcs_starts_with_ignore_case(u"x", u""));
  EXPECT_FALSE(ns::wcs_starts_with_ignore_case(u"/qu", u"/quit"));
}

TEST(NativeString, TrimStopsAtTheLengthOfTheLeadingBlanks) {
  struct Case {
    std::u16string text;
    std::u16string trimmed;
  };
  // With n leading blanks removed, trailing blanks go only while more than n characters remain.
  // For "  a  " n is 2: "a  " loses one blank, reaches length 2 and stops as "a ". In "  ab  " the
  // same limit of 2 happens to remove them all. Control characters and zero units count as blanks
  // too.
  const Case cases[] = {
      {u"  a  ", u"a "},
      {u"  a ", u"a "},
      {u"   a   ", u"a  "},
      {u"   a", u"a"},
      {u" a  ", u"a"},
      {u"  ab  ", u"ab"},
      {u"a  ", u"a"},
      {u"    ", u""},
      {u"", u""},
      {u"\t\x01x\x1F", u"x\x1F"},
      {std::u16string(3, u'\0'), u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ns::wcstrim(c.text), c.trimmed) << testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end()));
  }
  const std::u16string text = u" ab ";
  EXPECT_EQ(ns::wcstrim(text).data(), text.data() + 1);  // a view, no copy
}

TEST(AsciiUppercase, LookupsSeeTheUpperCasedNameWithoutCopyingWhenNeedless) {
  const std::string upper = "ABC1";
  // A name with nothing to change reaches the lookup in the caller's own buffer.
  EXPECT_TRUE(ns::with_ascii_uppercase(upper, [&](std::string_view key) { return key.data() == upper.data(); }));

  struct Case {
    std::string name;
    std::string key;
  };
  // Bytes outside a to z pass through, so a two-byte UTF-8 letter stays intact, and the long names
  // must arrive whole.
  const Case cases[] = {
      {"", ""},
      {"abc1", "ABC1"},
      {"AbC1", "ABC1"},
      {"stra\u00DFe", "STRA\u00DFE"},
      {"\u00E9", "\u00E9"},
      {"[a]_b", "[A]_B"},
      {std::string(64, 'x'), std::string(64, 'X')},
      {std::string(65, 'q'), std::string(65, 'Q')},
      {"a" + std::string(99, 'Z'), "A" + std::string(99, 'Z')},
  };
  for (const Case& c : cases) {
    // The lookup must run exactly once, as a caller's function may have side effects.
    int calls = 0;
    // Returns a copy, so the result does not depend on how long the storage behind key lives.
    const std::string seen = ns::with_ascii_uppercase(c.name, [&](std::string_view key) {
      ++calls;
      return std::string(key);
    });
    EXPECT_EQ(seen, c.key);
    EXPECT_EQ(calls, 1);
  }
  // The result of the lookup comes back unchanged, whatever its type.
  std::optional<int> found = ns::with_ascii_uppercase("unit", [](std::string_view key) -> std::optional<int> {
    if (key == "UNIT") return 7;
    return std::nullopt;
  });
  EXPECT_EQ(found, 7);
}

}  // namespace
