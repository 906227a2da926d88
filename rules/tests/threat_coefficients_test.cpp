// Threat coefficients: general defaults and a type's fall-back to them.

#include "rules/threat_coefficients.h"

#include <gtest/gtest.h>

#include <bit>

#include "rules/ini_parser.h"

namespace {

using rules::ini_parser::IniFile;
using rules::threat_coefficients::ThreatCoefficients;
using util::native_x87::NativeF64Bits;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

IniFile parse(std::string_view text) { return IniFile::from_str(text).value(); }

TEST(ThreatCoefficients, DefaultsReplaceOnlyTheirKeys) {
  ThreatCoefficients general;
  general.values[0] = f64(7.0);
  // The second key lacks the Default ending, so it is a type's key and is ignored among the
  // general defaults; target strength stays 0.0.
  const IniFile ini = parse("[General]\nTargetDistanceCoefficientDefault=-0.25\nTargetStrengthCoefficient=9\n");
  general.read_defaults(ini.section_or_empty("General"));
  EXPECT_EQ(general.my_effectiveness(), f64(7.0));
  EXPECT_EQ(general.target_distance(), f64(-0.25));
  EXPECT_EQ(general.target_strength(), f64(0.0));
}

TEST(ThreatCoefficients, TypesFollowTheDefaultWhileUnsetOrZero) {
  ThreatCoefficients general;
  // The places matter to the checks below: 0 is my effectiveness, 3 target strength and 4 target
  // distance.
  general.values = {f64(1.0), f64(2.0), f64(3.0), f64(4.0), f64(5.0)};

  ThreatCoefficients type;
  const IniFile first = parse("[T]\nTargetStrengthCoefficient=0\nMyEffectivenessCoefficient=0.5\n");
  type.read_type(first.section_or_empty("T"), general);
  EXPECT_EQ(type.target_distance(), f64(5.0));
  // A zero written in the INI holds for the pass that reads it, although the default is 4.0. The
  // next pass without the key treats it as unset.
  EXPECT_EQ(type.target_strength(), f64(0.0));
  EXPECT_EQ(type.my_effectiveness(), f64(0.5));

  // A later pass without the keys: the zero takes the default as it now
  // stands, the type's own value stays.
  general.values[3] = f64(40.0);
  general.values[0] = f64(10.0);
  general.values[4] = f64(50.0);
  type.read_type(IniFile().section_or_empty("T"), general);
  EXPECT_EQ(type.target_strength(), f64(40.0));
  EXPECT_EQ(type.my_effectiveness(), f64(0.5));
  // The first pass stored the default 5.0 as the type's own value. It is not zero, so the later
  // default of 50.0 no longer reaches it.
  EXPECT_EQ(type.target_distance(), f64(5.0));
}

TEST(ThreatCoefficients, NonFiniteAndNegativeZeroCountAsUnset) {
  ThreatCoefficients general;
  general.values.fill(f64(2.0));
  ThreatCoefficients type;
  type.values = {f64(-0.0), NativeF64Bits::from_bits(0x7FF0000000000000ull),
                 NativeF64Bits::from_bits(0x7FF8000000000001ull), f64(-3.0), f64(0.0)};
  // With no keys to read, the result depends on the stored values alone: -3.0 is finite and not
  // zero, so it stays, and the other four take 2.0.
  type.read_type(rules::ini_parser::IniSection::empty(), general);
  EXPECT_EQ(type.values[0], f64(2.0));
  EXPECT_EQ(type.values[1], f64(2.0));
  EXPECT_EQ(type.values[2], f64(2.0));
  EXPECT_EQ(type.values[3], f64(-3.0));
  EXPECT_EQ(type.values[4], f64(2.0));
}

TEST(ThreatCoefficients, ANonNumberReadsAsZero) {
  ThreatCoefficients general;
  general.values.fill(f64(2.0));
  ThreatCoefficients type;
  const IniFile ini = parse("[T]\nTargetSpecialThreatCoefficient=abc\n");
  type.read_type(ini.section_or_empty("T"), general);
  // The key is present, so its zero wins over the default of 2.0 in this pass, just as a written 0
  // does.
  EXPECT_EQ(type.target_special_threat(), f64(0.0));
}

}  // namespace
