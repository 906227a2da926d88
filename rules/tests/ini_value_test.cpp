/*
 * Fixes how the text of an INI value becomes an integer, flag, float, colour, time or string,
 * mostly through tables of text and expected result. The functions work on plain text, with no
 * section or file involved. The retail, Onyx and Helios rules differ on the same input: "$12" is
 * 18 for one integer reader and 12 for another. Readers that can refuse a text return an empty
 * optional, which leaves the choice of default to the caller. The tests share no state and can run
 * in any order.
 */
#include "rules/ini_value.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

namespace {

using namespace rules::ini_value;

// Comparing bits shows a difference in the last place and tells -0.0 from 0.0, which == treats as
// equal.
std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(IniValueIntegers, CrtAtoiFollowsTheRuntime) {
  struct Case {
    std::string_view text;
    std::int32_t expected;
  };
  // One sign is accepted, so "+-5" has no digits and gives 0. Values past 32 bits wrap: 2147483648
  // becomes the lowest integer and 4294967296 becomes 0. That lowest integer is written as a
  // subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {{"", 0},
                        {"   ", 0},
                        {"-", 0},
                        {"+-5", 0},
                        {"\v12", 12},
                        {"12abc", 12},
                        {"2147483648", -2147483647 - 1},
                        {"4294967296", 0},
                        {"-2147483648", -2147483647 - 1},
                        {" -7", -7},
                        {"+8", 8}};
  for (const Case& c : cases) EXPECT_EQ(crt_atoi(c.text), c.expected) << c.text;
}

TEST(IniValueIntegers, RetailIntegerKeysReadHexadecimalForms) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> expected;
  };
  // A $ in front or an h at the end selects hexadecimal; "0x10" has neither, so the decimal scan
  // stops at the x with 0. A hexadecimal form without digits has no value, while empty or blank
  // text is 0. "$ffffffff" fills all 32 bits and so reads as -1.
  const Case cases[] = {
      {"$ff", 255}, {"$", std::nullopt},   {"$-10", -16}, {"12h", 18}, {"0x1Fh", 31}, {"h", std::nullopt}, {"0x10", 0},
      {"FFH", 255}, {"zzh", std::nullopt}, {"", 0},       {"   ", 0},  {"-5", -5},    {"$ffffffff", -1}};
  for (const Case& c : cases) EXPECT_EQ(parse_read_int_value(c.text), c.expected) << c.text;
  // The default is used where the text has no value. "abc" does have one, 0, so the 42 is not used
  // there.
  EXPECT_EQ(parse_read_int("$", 42), 42);
  EXPECT_EQ(parse_read_int("zzh", 42), 42);
  EXPECT_EQ(parse_read_int("abc", 42), 0);
  EXPECT_EQ(scan_hex_u32("  0x"), std::nullopt);
  EXPECT_EQ(scan_hex_u32("-"), std::nullopt);
  // The sign is applied in 32 bits, so -1 sets every bit.
  EXPECT_EQ(scan_hex_u32("-1"), 0xFFFFFFFFu);
  EXPECT_EQ(scan_hex_u32("1FFFFFFFF"), 0xFFFFFFFFu);
}

TEST(IniValueIntegers, OnyxIntegersReadDollarAsDecimal) {
  struct Case {
    std::string_view text;
    std::optional<std::int32_t> expected;
  };
  // The $ is skipped along with blanks after it, and decimal digits must follow. A trailing h
  // still means hexadecimal, so "12h" is 18. Text without digits is refused, where the retail
  // reader gives 0.
  const Case cases[] = {{"$12", 12},           {"$", std::nullopt}, {"$ -", std::nullopt}, {"12h", 18},
                        {"abc", std::nullopt}, {" -7", -7},         {"", std::nullopt},    {"$ 9", 9}};
  for (const Case& c : cases) EXPECT_EQ(parse_onyx_int(c.text), c.expected) << c.text;
}

TEST(IniValueIntegers, DecimalCursorStopsWhereTheRuntimeStops) {
  std::string_view cursor = " 12 34";
  // The cursor ends right after the last digit. The blank before 34 is left for the next scan,
  // which skips it.
  EXPECT_EQ(scan_decimal_i32(cursor), 12);
  EXPECT_EQ(cursor, " 34");
  cursor = "- 5";
  // A failed scan can still move the cursor: the sign is consumed here, and blanks are consumed
  // below, but "abc" stays whole. A caller that wants to try the text another way must keep its
  // own copy.
  EXPECT_EQ(scan_decimal_i32(cursor), std::nullopt);
  EXPECT_EQ(cursor, " 5");
  cursor = "abc";
  EXPECT_EQ(scan_decimal_i32(cursor), std::nullopt);
  EXPECT_EQ(cursor, "abc");
  cursor = "   ";
  EXPECT_EQ(scan_decimal_i32(cursor), std::nullopt);
  EXPECT_EQ(cursor, "");
}

TEST(IniValueFields, RetailFieldsNeedTheCommaRightAfterTheDigits) {
  struct Case {
    std::string_view text;
    std::size_t count;
  };
  // Blanks may stand before a number but not between it and its comma, so "1 ,2" stops after one
  // field. The count is of fields stored, and a fourth number has no slot to go to.
  const Case cases[] = {{"1,2,3", 3}, {"1, 2,3", 3}, {"1 ,2", 1}, {"1,,3", 1}, {"1,", 1}, {"", 0}, {"1,2,3,4", 3}};
  for (const Case& c : cases) {
    std::array<std::int32_t, 3> slots{9, 9, 9};
    EXPECT_EQ(scan_int_fields(c.text, slots), c.count) << c.text;
  }
  std::array<std::int32_t, 3> slots{9, 9, 9};
  // Slots past the last field read are left as they were, which is how callers keep their
  // defaults.
  scan_int_fields("1, -2", slots);
  EXPECT_EQ(slots, (std::array<std::int32_t, 3>{1, -2, 9}));
  EXPECT_EQ(scan_int_fields("1", std::span<std::int32_t>()), 0u);
}

TEST(IniValueFields, PartialFieldsReadOnyxIntegersBetweenCommas) {
  struct Case {
    std::string_view text;
    std::size_t count;
    std::array<std::int32_t, 2> values;
  };
  // Here the text is split at commas first, so blanks on both sides are fine and "1h " is
  // hexadecimal 1. Scanning stops at the first empty or unreadable piece: "5,,6" gives 5 and does
  // not reach the 6.
  const Case cases[] = {{"5", 1, {5, 0}},     {"5,,6", 1, {5, 0}},  {" 5 , 6 ", 2, {5, 6}}, {"5,x", 1, {5, 0}},
                        {"1h ,2", 2, {1, 2}}, {"$7, 8", 2, {7, 8}}, {",5", 0, {0, 0}},      {"", 0, {0, 0}}};
  for (const Case& c : cases) {
    std::array<std::int32_t, 2> slots{0, 0};
    EXPECT_EQ(scan_partial_int_fields(c.text, slots), c.count) << c.text;
    EXPECT_EQ(slots, c.values) << c.text;
  }
}

TEST(IniValueFields, OnyxFieldsStopBeforeAFieldOf128Bytes) {
  std::array<std::int32_t, 3> slots{0, 0, 0};
  // A field may have up to 127 bytes. Leading blanks are not counted, so five blanks and 127
  // digits still pass. The digits overflow an integer, but the count alone is checked here.
  EXPECT_EQ(scan_onyx_fields(std::string(128, '1'), slots), 0u);
  EXPECT_EQ(scan_onyx_fields(std::string(127, '1'), slots), 1u);
  EXPECT_EQ(scan_onyx_fields("     " + std::string(127, '2'), slots), 1u);
  // The overlong second field ends the scan, so the 3 after it is not read and the count stays 1.
  EXPECT_EQ(scan_onyx_fields("1," + std::string(130, 'a') + ",3", slots), 1u);
  EXPECT_EQ(parse_onyx_coord3("1,2,3"), (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(parse_onyx_coord3("1,2"), std::nullopt);
}

TEST(IniValueFields, PartialPairIsSingleWithoutAProperRange) {
  // The third number is the count of values given. The pair is a range when that count is 2 and
  // the first value is below the second; {5, 3} and {4, 4} therefore count as single.
  EXPECT_TRUE((PartialIntPair{5, 3, 2}.is_single()));
  EXPECT_FALSE((PartialIntPair{3, 5, 2}.is_single()));
  EXPECT_TRUE((PartialIntPair{3, 5, 1}.is_single()));
  EXPECT_TRUE((PartialIntPair{4, 4, 2}.is_single()));
}

TEST(IniValueBooleans, OnlyTheFirstByteDecides) {
  struct Case {
    std::string_view text;
    std::uint8_t decision;
  };
  // The letters y, t and 1 mean true, and n, f and 0 mean false, in either case. "on" starts with
  // o and " yes" with a blank, so neither decides and the caller's default stands.
  const Case cases[] = {{"yes", kDecidesTrue}, {"Yes", kDecidesTrue},    {"TRUE", kDecidesTrue}, {"1", kDecidesTrue},
                        {"no", kDecidesFalse}, {"False", kDecidesFalse}, {"0", kDecidesFalse},   {" yes", kNoDecision},
                        {"on", kNoDecision},   {"2", kNoDecision},       {"", kNoDecision}};
  for (const Case& c : cases) EXPECT_EQ(read_bool_decision(c.text), c.decision) << c.text;
  EXPECT_TRUE(parse_read_bool("on", true));
  EXPECT_FALSE(parse_read_bool("on", false));
  EXPECT_FALSE(parse_read_bool("n", true));
}

TEST(IniValueText, TrimKeepsTheEnginesTrailingBlanks) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // With two leading blanks the trailing trim stops when two characters are left: "  a   " gives
  // "a ", while "  abc  " reaches the c first. Three leading blanks with the two characters "a "
  // after them lose the last blank as well. Control characters such as \x01 count as blanks.
  const Case cases[] = {{"  abc  ", "abc"},
                        {"  a   ", "a "},
                        {"  a ", "a "},
                        {"   a ", "a"},
                        {"abc\t", "abc"},
                        {"   ", ""},
                        {"", ""},
                        {"\x01x\x1f", "x"},
                        // Characters, not bytes, are counted: two blanks keep two characters.
                        {"  \xC3\xA9   ", "\xC3\xA9 "}};
  for (const Case& c : cases) EXPECT_EQ(strtrim_ascii(c.text), c.expected) << c.text;
}

TEST(IniValueText, TruncationCountsCharacters) {
  // The limit is in characters: three of these take six bytes, and no two-byte sequence is split.
  EXPECT_EQ(truncate_native_bytes("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(truncate_native_bytes("abcdef", 3), "abc");
  EXPECT_EQ(truncate_native_bytes("ab", 3), "ab");
  EXPECT_EQ(truncate_native_bytes("ab", 0), "");
  // A byte that continues no sequence is a character of its own, so a run of
  // them is cut like ASCII; a cut-off lead byte counts once.
  EXPECT_EQ(truncate_native_bytes(std::string(200, '\xB3'), 127), std::string(127, '\xB3'));
  // The accented letter is one character and each \xB3 another, which makes three, so the cut
  // falls before the lone \xC3.
  EXPECT_EQ(truncate_native_bytes("\xC3\xA9\xB3\xB3\xC3z", 3), "\xC3\xA9\xB3\xB3");
}

TEST(IniValueFloats, LeadingTokenGrammar) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> token;
  };
  // The token is the longest prefix that forms a number. An exponent without digits is left off,
  // so "1e+" gives "1". A point needs a digit on at least one side. Leading blanks and words such
  // as "inf" are refused, so callers that allow blanks must skip them first.
  const Case cases[] = {{"1.2.3", "1.2"},     {"1e", "1"},  {"1e+", "1"},   {"1E-5x", "1E-5"}, {".", std::nullopt},
                        {"-", std::nullopt},  {".5", ".5"}, {"5.", "5."},   {"+.5", "+.5"},    {"inf", std::nullopt},
                        {" 1", std::nullopt}, {"1,5", "1"}, {"1e5x", "1e5"}};
  for (const Case& c : cases) EXPECT_EQ(leading_float_token(c.text), c.token) << c.text;
}

TEST(IniValueFloats, RetailDoublesAreReadInSinglePrecision) {
  EXPECT_EQ(parse_read_double("1.5"), 1.5);
  EXPECT_EQ(parse_read_double("0.1"), 0.100000001490116119384765625);
  EXPECT_EQ(parse_read_double("abc"), 0.0);
  // A percent sign after the number divides by 100. In front of it, the sign leaves no leading
  // number and the result is 0.
  EXPECT_EQ(parse_read_double("50%"), 0.5);
  EXPECT_EQ(parse_read_double("%50"), 0.0);
  // 1e39 is beyond the largest single, about 3.4e38, so it becomes infinity although a double
  // could hold it. At the other end 1e-50 becomes zero, and its sign is kept.
  EXPECT_TRUE(std::isinf(parse_read_double("1e39")));
  EXPECT_EQ(parse_read_double("1e-50"), 0.0);
  EXPECT_EQ(parse_read_double("  2  "), 2.0);
  EXPECT_EQ(bits_of(parse_read_double("-1e-50")), bits_of(-0.0));
  // 10 times the double 0.01 is chopped below the double nearest 0.1.
  EXPECT_EQ(bits_of(parse_read_double("10%")), 0x3FB9999999999999ull);
}

TEST(IniValueFloats, ChoppedConversionRoundsTowardZero) {
  struct Case {
    std::string_view text;
    bool chop;
    std::uint64_t bits;
  };
  // Chopping takes the double at or next below the text in magnitude. The nearest double to 0.1
  // ends in 9A and lies above it, so the chopped one ends in 99, and -0.1 moves toward zero in the
  // same way. Exact values such as 0.5 do not change. 1e400 still gives infinity, and 4.9e-324,
  // just under the smallest subnormal, gives 0.
  const Case cases[] = {
      {"0.1", true, 0x3FB9999999999999ull},
      {"0.5", true, bits_of(0.5)},
      {"0.25", true, bits_of(0.25)},
      {"-0.1", true, 0xBFB9999999999999ull},
      {"0.1", false, 0x3FB999999999999Aull},
      {"1e400", true, bits_of(INFINITY)},
      {"  0.3", true, 0x3FD3333333333333ull},  // nearest is ...33, below the text: kept
      {"0.3", false, 0x3FD3333333333333ull},
      {"0.7", true, 0x3FE6666666666666ull},
      {"1e-400", true, 0},
      {"123456789012345678901234567890", true, 0x45F8EE90FF6C373Eull},
      {"7e22", true, 0x44ADA56A4B0835BFull},
      {"7e22", false, 0x44ADA56A4B0835C0ull},
      {"1.7976931348623157e308", true, 0x7FEFFFFFFFFFFFFEull},
      {"4.9e-324", true, 0},
      {"1.1e-315", true, 0x000000000D45412Eull},
      {"5e-320", true, 0x2788},
  };
  for (const Case& c : cases) {
    const auto value = try_parse_leading_f64(c.text, c.chop);
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(bits_of(*value), c.bits) << c.text << " chop " << c.chop;
  }
  EXPECT_EQ(try_parse_leading_f64("x", true), std::nullopt);
  // A value that is exact stays whatever the digits after it.
  EXPECT_EQ(bits_of(*try_parse_leading_f64("1." + std::string(900, '0'), true)), bits_of(1.0));
  // The text is above 1 by a digit 901 places down. Cut toward zero, it is still exactly 1.0.
  EXPECT_EQ(bits_of(*try_parse_leading_f64("1." + std::string(900, '0') + "1", true)), bits_of(1.0));
}

TEST(IniValueFloats, OnyxDoublesChopAndTakePercent) {
  EXPECT_EQ(parse_onyx_double_bits("0.1")->bits(), 0x3FB9999999999999ull);
  EXPECT_EQ(std::bit_cast<double>(parse_onyx_double_bits("50%")->bits()), 0.5);
  // A percent sign with no number is refused here, while the retail reader gives 0 for such text.
  EXPECT_EQ(parse_onyx_double_bits("%"), std::nullopt);
}

TEST(IniValueFloats, HeliosDoublesPassThroughSinglePrecision) {
  EXPECT_EQ(parse_helios_double(" 1.5"), std::nullopt);
  // Subnormal doubles are refused, and so is 1e-400, which underflows although its digits are not
  // zero. "0e-400" is a true zero and is accepted.
  EXPECT_EQ(parse_helios_double("1e-320"), std::nullopt);
  EXPECT_EQ(parse_helios_double("1e-400"), std::nullopt);
  EXPECT_EQ(parse_helios_double("0e-400"), 0.0);
  EXPECT_EQ(parse_helios_double("0.1"), 0.100000001490116119384765625);
  EXPECT_EQ(parse_helios_double("50%"), 0.5);
  // 1e300 is an ordinary double, so it passes the check, and narrowing to single then makes it
  // infinite.
  EXPECT_TRUE(std::isinf(*parse_helios_double("1e300")));
  EXPECT_EQ(parse_helios_double("1e-50"), 0.0);  // finite, not subnormal, rounds to zero in single
}

TEST(IniValueColours, HeliosColoursNeedThreeBytes) {
  EXPECT_EQ(parse_helios_color("255,128,0"), (Rgb{255, 128, 0}));
  // The refusals cover a value outside 0 to 255, a missing third number and a blank before a
  // comma.
  for (std::string_view refused : {"256,0,0", "-1,0,0", "1,2", "1,2,", " 1 ,2,3"}) {
    EXPECT_EQ(parse_helios_color(refused), std::nullopt) << refused;
  }
  // Blanks after a comma are allowed, and text after the third number is ignored.
  EXPECT_EQ(parse_helios_color("1, 2, 3xyz"), (Rgb{1, 2, 3}));
  EXPECT_EQ(parse_helios_color("-0,0,0"), (Rgb{0, 0, 0}));
}

TEST(IniValueTimes, ScoreTimesAreSixtiethsOfASecond) {
  struct Case {
    std::string_view text;
    std::int32_t expected;
  };
  // An hour is 216000, a minute 3600 and a second 60, so "1:30:15" is 216000 + 108000 + 900 =
  // 324900. The first field takes at most two digits: "123" counts as 12 hours, 2592000. A blank
  // before the colon ends the reading, so " 1 : 2" is one hour, and a fourth field is ignored.
  const Case cases[] = {{"1:30:15", 324900},   {"1:30", 324000}, {"123", 2592000},   {"", 0},
                        {"-1:00:00", -216000}, {"1: 2", 223200}, {" 1 : 2", 216000}, {"1:2:3:4", 223380},
                        {"+5", 1080000},       {"-", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_campaign_score_time(c.text), c.expected) << c.text;
}

TEST(IniValueUtf16, CommaHexUnitsRepeatThePreviousOnBadPieces) {
  EXPECT_EQ(read_comma_hex_utf16("4f,6e,65", u"", 10, u'F'), u"One");
  // A bad piece repeats the unit before it. On the next line there is none before "zz", so the
  // fallback F is used.
  EXPECT_EQ(read_comma_hex_utf16("4f,zz,65", u"", 10, u'F'), u"OOe");
  EXPECT_EQ(read_comma_hex_utf16("zz,6e", u"", 10, u'F'), u"Fn");
  // A zero unit ends the text, and the 65 after it is lost.
  EXPECT_EQ(read_comma_hex_utf16("4f,0,65", u"", 10, u'F'), u"O");
  // Empty text takes the default, which is also cut at its first zero unit and, as the next line
  // shows, at the given size.
  EXPECT_EQ(read_comma_hex_utf16("", u"Ab\0c", 10, u'F'), u"Ab");
  EXPECT_EQ(read_comma_hex_utf16(std::nullopt, u"Abc", 2, u'F'), u"Ab");
  EXPECT_EQ(read_comma_hex_utf16("4f,6e", u"", 0, u'F'), u"");
  // The literal is split because "\04" would be read as a single octal escape. The explicit length
  // 3 is needed since a view made from the bare literal would end at the zero byte. Text that
  // starts with that byte counts as empty, so the default is returned.
  EXPECT_EQ(read_comma_hex_utf16(std::string_view("\0"
                                                  "4f",
                                                  3),
                                 u"D", 10, u'F'),
            u"D");
  // Each unit is followed by a comma, including the last. Encoding stops at a zero unit.
  EXPECT_EQ(encode_comma_hex_utf16(u"One", 3), "4f,6e,65,");
  EXPECT_EQ(encode_comma_hex_utf16(u"", 3), "");
  EXPECT_EQ(encode_comma_hex_utf16(u"O\0e", 3), "4f,");
}

TEST(IniValueTokens, StrtokSkipsEmptyPieces) {
  // The qualified name keeps the C library's strtok out of the overload choice.
  EXPECT_EQ(rules::ini_value::strtok(",a,,b,", ",").collect_borrowed(), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(rules::ini_value::strtok(",,,", ",").collect_borrowed().empty());
  EXPECT_EQ(rules::ini_value::strtok("1, 2,x", ",").collect_integers(), (std::vector<std::int32_t>{1, 2, 0}));
  // The limit ends the splitting after two pieces, so the 3 is not returned.
  EXPECT_EQ(rules::ini_value::strtok("1,2,3", ",").collect_at_most_integers(2), (std::vector<std::int32_t>{1, 2}));
  // Each character of the second argument is a separator of its own, so this text has three
  // pieces: a, b and c.
  Strtok pieces("a b;c", " ;");
  // Positions count from zero. Taking b also moves past a and b, and advancing by more than the
  // one piece left just reaches the end, where next has nothing to give.
  EXPECT_EQ(pieces.nth(1), "b");
  pieces.advance(5);
  EXPECT_EQ(pieces.next(), std::nullopt);
}

}  // namespace
