/*
 * Checks how `format_csf` fills a format from a list of typed arguments: a directive takes the
 * next argument if its kind fits, and otherwise is copied as it stands.
 */
#include <gtest/gtest.h>

#include "assets/csf_file.h"

namespace {

using assets::csf_file::CsfArg;
using assets::csf_file::format_csf;

TEST(FormatCsf, FillsAndCopiesDirectives) {
  struct Case {
    std::string_view format;
    std::vector<CsfArg> args;
    std::string result;
  };
  // A directive that is copied uses up no argument: with {3, "Ann"}, `%s` stays and `%d` still
  // takes the 3. In "50% done" the space counts as a flag, so `% d` is a directive and 7 gives
  // "507one".
  const Case cases[] = {
      {"Score: %d", {42}, "Score: 42"},
      {"%5d", {42}, "   42"},
      {"%05d", {42}, "00042"},
      {"%05d", {-42}, "-0042"},
      {"%5d", {-42}, "  -42"},
      {"%3d", {12345}, "12345"},
      {"%-5d", {42}, "42"},
      {"% 5d", {42}, "42"},
      {"%+d", {42}, "42"},
      {"%ld %hd %Ld %lld %i %u", {1, 2, 3, 4, 5, -6}, "1 2 3 4 5 -6"},
      {"%d", {std::int64_t{INT64_MIN}}, "-9223372036854775808"},
      {"%s joined", {"Ann"}, "Ann joined"},
      {"%S %ls %hs %20s", {"a", "b", "c", "d"}, "a b c d"},
      {"%d%%", {50}, "50%"},
      {"%5%", {}, "%"},
      {"%s has %d units", {"Ann"}, "Ann has %d units"},
      {"%s has %d units", {3, "Ann"}, "%s has 3 units"},
      {"%x %d", {255}, "%x 255"},
      {"50%", {}, "50%"},
      {"50% done", {}, "50% done"},
      {"50% done", {7}, "507one"},
      {"100%l", {1}, "100%l"},
      {"caf\xC3\xA9 %s \xE2\x82\xAC", {"\xC3\xBC"}, "caf\xC3\xA9 \xC3\xBC \xE2\x82\xAC"},
      {"%0d", {7}, "7"},
      {"%c%f", {1}, "%c%f"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_csf(c.format, c.args), c.result) << c.format;
}

TEST(FormatCsf, WidthIsCappedAt64) {
  const std::string out = format_csf("%99999d", std::vector<CsfArg>{1});
  EXPECT_EQ(out.size(), 64u);
  EXPECT_EQ(out.back(), '1');
  // The sign counts towards the 64 characters: a minus, 62 zeros and the digit.
  EXPECT_EQ(format_csf("%099d", std::vector<CsfArg>{-1}), "-" + std::string(62, '0') + "1");
}

}  // namespace
