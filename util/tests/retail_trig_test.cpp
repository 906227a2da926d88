/*
 * Pins table-based sines, arcsines, tangents and facing steps to exact bit patterns, so a change
 * of rounding in the last place fails. Inputs and results pass through X87Value, whose arithmetic
 * here keeps 53 bits and chops. The early tests check single table entries and how an angle
 * selects one; the later ones build on them, ending with a run over all 65536 facings that
 * recomputes each step from the sine table.
 */
#include "util/retail_trig.h"

#include <gtest/gtest.h>

#include <bit>

#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"

namespace {

using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;
using util::retail_trig::AcosTable;
using util::retail_trig::TrigTable;

// The load is dereferenced unchecked, so pass only values that load; the edge cases outside the
// double range build an X87Value directly.
X87Value d(double x) { return *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(x)); }
double as_double(const X87Value& v) { return std::bit_cast<double>(*X87Chop53::store_f64(v)); }
std::uint32_t f32(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(RetailTrig, SineTableTellingRows) {
  const auto& t = TrigTable::embedded().entries();
  // One turn takes 8192 entries. A further quarter turn of 2048 plus one end entry lets cosines be
  // read 2048 places on without wrapping.
  ASSERT_EQ(t.size(), 10241u);
  struct Row {
    std::size_t k;
    std::uint32_t bits;
  };
  // Entry 4096, half a turn, is a tiny positive number and not zero, and entry 8192 a tiny
  // negative one. Later results depend on these remainders.
  for (Row r : {Row{0, 0x00000000}, Row{1, 0x3A490FD9}, Row{2048, 0x3F800000}, Row{2560, 0x3F6C835E},
                Row{4096, 0x250D3000}, Row{6144, 0xBF800000}, Row{8191, 0xBA490FD9}, Row{8192, 0xA58D3000},
                Row{10239, 0x3F7FFFFB}, Row{10240, 0x3F800000}}) {
    EXPECT_EQ(t[r.k].bits(), r.bits) << r.k;
  }
}

TEST(RetailTrig, IndexAnglesReadTheRetailEntries) {
  const TrigTable& table = TrigTable::embedded();
  const auto& t = table.entries();
  struct Case {
    std::int32_t a;
    std::size_t entry;
  };
  // An index angle has 16384 units to the turn, two per entry: 4096 reads entry 2048, and -4 reads
  // 8192 - 2 = 8190. Odd and negative angles do not follow plain halving (3 reads 2, -1 reads 1,
  // -3 reads 8191), so they are listed one by one.
  for (Case c : {Case{3, 2}, Case{4096, 2048}, Case{16383, 8191}, Case{16385, 1}, Case{-1, 1}, Case{-3, 8191},
                 Case{-4, 8190}, Case{-4095, 6146}, Case{0, 0}}) {
    EXPECT_EQ(table.sin(c.a), t[c.entry]) << c.a;
    EXPECT_EQ(table.cos(c.a), t[c.entry + 2048]) << c.a;
  }
  EXPECT_EQ(table.cos(0).bits(), 0x3F800000u);
  EXPECT_EQ(table.cos(16383).bits(), 0x3F7FFFFBu);  // entry 10,239, not 10,240
  EXPECT_EQ(table.sin(-1).bits(), 0x3A490FD9u);
  EXPECT_EQ(table.sin(-3).bits(), 0xBA490FD9u);
}

TEST(RetailTrig, SinesOfRadians) {
  const TrigTable& table = TrigTable::embedded();
  double half_pi = std::bit_cast<double>(0x3FF921FB54442D18ull);
  EXPECT_EQ(as_double(table.sin_from_table(d(half_pi))), 1.0);
  EXPECT_EQ(as_double(table.cos_from_table(d(half_pi))), 1.2246063538223773e-16);
  // The negative quarter turn lands close to entry 6144, the table's -1, but not on it, so the
  // sine falls just short of -1 while the positive one is exact.
  EXPECT_EQ(as_double(table.sin_from_table(d(-half_pi))), -0.9999988079071045);
  EXPECT_EQ(as_double(table.sin_from_table(d(1e-9))), 0.0);
  EXPECT_EQ(as_double(table.sin_from_table(d(1e300))), 0.0);  // beyond the 64-bit range: index 0
  // A NaN entry is read as zero.
  EXPECT_EQ(util::retail_trig::table_value(NativeF32Bits::from_bits(0x7FC00000)), X87Value::zero());
}

TEST(RetailTrig, ArcSines) {
  const AcosTable& table = AcosTable::retail();
  const auto& e = table.entries();
  // Entry k holds the arcsine of k / 2048 - 1, so entry 2047 is that of -1/2048 and entry 2048 is
  // zero.
  EXPECT_EQ(e[0].bits(), 0xBFC90FDAu);
  EXPECT_EQ(e[2047].bits(), f32(-0.00048828125f));
  EXPECT_EQ(e[2048].bits(), 0u);
  EXPECT_EQ(e[4096].bits(), 0x3FC90FDAu);
  auto [i0, v0] = table.asin_lookup(d(-1));
  EXPECT_EQ(i0, 0u);
  EXPECT_EQ(as_double(v0), -1.570796251296997);
  auto [i1, v1] = table.asin_lookup(d(0));
  EXPECT_EQ(i1, 2048u);
  EXPECT_EQ(v1, X87Value::zero());
  auto [i2, v2] = table.asin_lookup(d(1));
  EXPECT_EQ(i2, 4096u);
  EXPECT_EQ(as_double(v2), 1.570796251296997);
  auto [i3, v3] = table.acos_lookup(d(1));
  EXPECT_EQ(i3, 4096u);
  // The arccosine is pi/2 minus the table entry. The last entry is a little below pi/2, so acos(1)
  // gives about 7.5e-08 instead of zero.
  EXPECT_EQ(as_double(v3), 7.549789948768648e-08);
  // The result for NaN equals pi/2 minus entry 0, the same as for -1.
  EXPECT_EQ(*X87Chop53::store_f64(table.acos_lookup_nan()), 0x400921FB4A22168Cu);
  // Just outside [-1, 1] still reads the end entries.
  EXPECT_EQ(table.asin_lookup(d(-1 - 1.0 / 4096)).first, 0u);
  EXPECT_EQ(table.asin_lookup(d(1 + 1.0 / 4096)).first, 4096u);
  // A value below the double range becomes -0 first, so 1 + x is exactly 1;
  // a tiny double below zero makes the chopped sum fall just under 1.
  EXPECT_EQ(table.asin_lookup(X87Value{1ull << 52, -2000, true}).first, 2048u);
  EXPECT_EQ(table.asin_lookup(X87Value{1ull << 52, -60, true}).first, 2047u);
}

TEST(RetailTrigDeathTest, ArcSineOutsideTheTableStops) {
  // For 1.5 the index would be 2.5 * 2048 = 5120, for -3 it would be -4096. Both stop the process
  // rather than read past the table.
  EXPECT_DEATH(AcosTable::retail().asin_lookup(d(1.5)), "an arcsine table index lies in 0..4096");
  EXPECT_DEATH(AcosTable::retail().asin_lookup(d(-3)), "an arcsine table index lies in 0..4096");
  EXPECT_DEATH(AcosTable::retail().asin_lookup(X87Value{1ull << 52, 1024, false}),
               "AsinFromTable takes a finite double");
}

TEST(NativeTrig, Tangents) {
  using util::native_trig::native_tan_from_table;
  double pi = std::bit_cast<double>(0x400921FB54442D18ull);
  // A quarter of pi gives the single just below 1, while its negative gives exactly -1, so the two
  // signs are not mirror images.
  EXPECT_EQ(*X87Chop53::store_f32(native_tan_from_table(d(pi / 4))), 0x3F7FFFFFu);
  EXPECT_EQ(*X87Chop53::store_f32(native_tan_from_table(d(pi / 2))), 0x5A6816AAu);
  EXPECT_EQ(*X87Chop53::store_f32(native_tan_from_table(d(-pi / 4))), 0xBF800000u);
  EXPECT_EQ(native_tan_from_table(d(0.001)), X87Value::zero());
  EXPECT_EQ(native_tan_from_table(d(1e300)), X87Value::zero());
  // Telling rows of the tangent table.
  auto tan_entry = [&](int k) { return as_double(native_tan_from_table(d((k + 0.5) * pi / 2048))); };
  // Rows are pi/2048 apart. The half added to k keeps the angle in the middle of its row, so
  // cutting the index can't slip to a neighbour.
  EXPECT_EQ(tan_entry(1), 0.001533981878310442);
  EXPECT_EQ(tan_entry(1023), 651.8981323242188);
  EXPECT_EQ(tan_entry(1025), -651.8981323242188);
  EXPECT_EQ(tan_entry(4095), -0.001533981878310442);
  // Row 2048 lies at pi and holds a tiny negative value, not zero.
  EXPECT_EQ(*X87Chop53::store_f32(native_tan_from_table(d(2048.5 * pi / 2048))), 0xA50D3000u);
  EXPECT_EQ(*X87Chop53::store_f32(native_tan_from_table(d(3072.5 * pi / 2048))), 0x599AB9C6u);
}

TEST(NativeTrig, StepTable) {
  using util::native_trig::native_sin_cos_by_step;
  struct Row {
    std::int32_t step;
    double sine, cosine;
  };
  // Eight steps make a quarter turn, so -31 and 1 point the same way, yet their sines differ
  // (-0.19509 and -0.19359). Replacing a negative step by its positive equivalent would change
  // results.
  for (Row r : {Row{-31, -0.19509030878543854, 0.9807852506637573}, Row{-8, 1.0, 1.2246063538223773e-16},
                Row{0, 0, 1.0}, Row{1, -0.1935855746269226, 0.981083333492279},
                Row{8, -0.9999988079071045, 0.0015339801320806146}, Row{31, 0.19659459590911865, 0.9804848432540894}}) {
    auto pair = native_sin_cos_by_step(r.step);
    ASSERT_TRUE(pair);
    EXPECT_EQ(static_cast<double>(std::bit_cast<float>(pair->first.bits())), r.sine) << r.step;
    EXPECT_EQ(static_cast<double>(std::bit_cast<float>(pair->second.bits())), r.cosine) << r.step;
  }
  // Steps beyond 31 either way yield no value instead of wrapping.
  EXPECT_FALSE(native_sin_cos_by_step(-32));
  EXPECT_FALSE(native_sin_cos_by_step(32));
}

TEST(NativeTrig, StepsAlongFacings) {
  using util::native_trig::facing_step_world_xy;
  using P = util::native_trig::Point;
  EXPECT_EQ(facing_step_world_xy({100, 100}, 0, 256), (P{100, -156}));
  // Facing 0 moves toward smaller y. The new coordinate is cut toward zero after the addition, so
  // the tiny cosine turns -5 into -4; for the same reason 100 can become 99 in the cases below.
  EXPECT_EQ(facing_step_world_xy({-5, 0}, 0, 256), (P{-4, -256}));
  EXPECT_EQ(facing_step_world_xy({100, 100}, 16383, 256), (P{356, 100}));
  EXPECT_EQ(facing_step_world_xy({100, 100}, 32768, 256), (P{99, 356}));
  EXPECT_EQ(facing_step_world_xy({100, 100}, 49152, 256), (P{-156, 99}));
  EXPECT_EQ(facing_step_world_xy({100, 100}, 8192, 256), (P{281, -81}));
  EXPECT_EQ(facing_step_world_xy({7, -9}, 12345, 0), (P{7, -9}));
}

// The exact index angle equals the truncation of the 53-bit chain that
// multiplies the facing's radians by the single nearest 8192/pi.
TEST(NativeTrig, FacingIndexAnglesMatchTheX87ChainForEveryFacing) {
  using namespace util::direction_tables::native_angle;
  const TrigTable& table = TrigTable::embedded();
  X87Value scale = *X87Chop53::load_f32(0x4522F983);
  for (std::uint32_t f = 0; f < 65536; f += 1) {
    auto facing = static_cast<std::uint16_t>(f);
    // Facings from 32768 up count as negative, so 49152 enters the chain as -16384.
    std::int32_t s = static_cast<std::int16_t>(facing);
    X87Value radians = X87Chop53::mul(X87Chop53::load_i32(16383 - s), load_f64(kRadiansPerFacing));
    std::int32_t a = static_cast<std::int32_t>(*X87Chop53::ftol_i64(X87Chop53::mul(radians, scale)));
    // Starting at the origin leaves no addition to disturb the product, and the large distance
    // makes small differences between table entries visible in whole units.
    auto stepped = util::native_trig::facing_step_world_xy({0, 0}, facing, 1 << 20);
    // x' = trunc(2^20 cos), y' = -trunc(2^20 sin): both exact in the singles.
    auto expect_x =
        X87Chop53::ftol_i64(X87Chop53::mul(X87Chop53::load_i32(1 << 20), util::retail_trig::table_value(table.cos(a))));
    auto expect_y =
        X87Chop53::ftol_i64(X87Chop53::mul(X87Chop53::load_i32(1 << 20), util::retail_trig::table_value(table.sin(a))));
    ASSERT_EQ(stepped[0], *expect_x) << f;
    // The sign is turned because a positive sine moves toward smaller y.
    ASSERT_EQ(stepped[1], -*expect_y) << f;
  }
}

}  // namespace
