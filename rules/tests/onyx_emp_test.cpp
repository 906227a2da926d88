/*
 * Checks the EMP settings of a type, from INI passes over a record to its saved bytes. Sparkles
 * are handed to read_pass apart from the section, as an optional inside an optional that can keep,
 * clear or replace the stored name. The second test carries one record through all its passes, so
 * the order of its steps matters.
 */
#include "rules/onyx_emp.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_emp::EmpTypeRules;
using rules::onyx_emp::Sparkles;
using rules::saved_real::Real64;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(EmpTypeRules, Thresholds) {
  struct Case {
    std::string_view value;
    std::int32_t threshold;  // starting from 7
  };
  // InAir matches in either letter case and gives -1, yes and no words give 1 and 0, and numbers
  // are taken with their sign. A word that is none of these gives 0 and does not keep the old
  // value; an empty value does.
  for (const Case& c : std::vector<Case>{{"InAir", -1},
                                         {"inair", -1},
                                         {"yes", 1},
                                         {"True", 1},
                                         {"no", 0},
                                         {"maybe", 0},
                                         {"25", 25},
                                         {"-4", -4},
                                         {"", 7}}) {
    EmpTypeRules emp;
    // 7 is a result no readable case expects, so a kept value cannot be mistaken for a written
    // one.
    emp.threshold = 7;
    EmpTypeRules::read_pass(emp, section("EMP.Threshold=" + std::string(c.value) + "\n"), std::nullopt);
    EXPECT_EQ(emp.threshold, c.threshold) << c.value;
  }
}

TEST(EmpTypeRules, APassOverTheCurrentValues) {
  EmpTypeRules emp;
  EmpTypeRules::read_pass(emp, section(""), std::nullopt);
  EXPECT_EQ(emp, EmpTypeRules{});

  const auto reads = rules::onyx_switch::record([&] {
    EmpTypeRules::read_pass(emp, section("ImmuneToEMP=yes\nEMP.Modifier=150%\n"),
                            Sparkles(std::optional<std::string>("SPARK")));
  });
  EXPECT_EQ(emp.immune, true);
  // 150% is stored as the factor 1.5.
  EXPECT_EQ(emp.modifier, Real64::from_bits(std::bit_cast<std::uint64_t>(1.5)));
  EXPECT_EQ(emp.sparkles, Sparkles(std::optional<std::string>("SPARK")));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "EMP.Modifier"));

  // Not given keeps the sparkles, none clears them; no key sets the
  // veterancy immunities.
  EmpTypeRules::read_pass(emp, section("EMP.Modifier=x\nImmuneToEMP=\n"), std::nullopt);
  EXPECT_EQ(emp.sparkles, Sparkles(std::optional<std::string>("SPARK")));
  // An empty value does not switch the immunity off.
  EXPECT_EQ(emp.immune, true);
  EmpTypeRules::read_pass(emp, section("VeteranImmune=yes\n"), Sparkles(std::optional<std::string>()));
  EXPECT_EQ(emp.sparkles, Sparkles(std::optional<std::string>()));
  EXPECT_FALSE(emp.veteran_immune);

  auto read = sc::deserialize<EmpTypeRules>(saved_test::bytes_of(emp));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, emp);
  // A NaN, so the round trip is judged by bytes and not by equality of the records.
  emp.modifier = Real64::from_bits(0x7FF8000000000000ull);
  expect_kept<EmpTypeRules>(emp);
}

}  // namespace
