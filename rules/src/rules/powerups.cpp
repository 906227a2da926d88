/*
 * Reads the crate powerups of one rules pass into a PowerupTable. apply_pass splits each value
 * into weight, animation, water flag and magnitude, and writes the pieces it finds over what
 * earlier passes left.
 */
#include "rules/powerups.h"

#include <bit>
#include <string>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/ini_value.h"
#include "util/ascii.h"
#include "util/native_x87/masked.h"

namespace rules::powerups {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::NativeF64Bits;

constexpr std::uint64_t kHundredthBits = 0x3F847AE147AE147Bull;  // the double 0.01

// A piece without a leading number counts as 0. A "%" anywhere scales by 0.01, so "50%" means
// about 0.5; the x87 helpers do the multiplication so that its bits follow their rounding.
NativeF64Bits magnitude_of(std::string_view piece) {
  const std::optional<double> leading = ini_value::try_parse_leading_f64(piece, false);
  const std::uint64_t value = std::bit_cast<std::uint64_t>(leading.value_or(0.0));
  if (piece.find('%') == std::string_view::npos) return NativeF64Bits::from_bits(value);
  return NativeF64Bits::from_bits(MaskedX87Chop53::store_f64_masked_chop(
      MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(value), MaskedX87Chop53::load_f64(kHundredthBits))));
}

}  // namespace

std::size_t powerup_from_name(std::string_view text) {
  for (std::size_t i = 0; i < kPowerupNames.size(); ++i) {
    if (util::ascii::equals_ignore_case(kPowerupNames[i], text)) return i;
  }
  return 0;
}

void PowerupTable::apply_pass(const ini_parser::IniFile& pass, const AnimationFinder& find_animation) {
  const ini_parser::IniSection* section = pass.section("Powerups");
  if (section == nullptr) return;
  for (std::size_t i = 0; i < kPowerupCount; ++i) {
    // With the section present, a missing key still resets the weight to 0 and looks up "NONE" as
    // the animation, while water flag and magnitude keep their values.
    const std::string value = section->read_string(kPowerupNames[i], "0,NONE", 128);
    std::vector<std::string_view> pieces;
    // Dropping empty pieces shifts the later ones: in "10,,yes" the "yes" is taken as the
    // animation.
    auto tokens = ini_value::strtok(value, ",");
    // Empty pieces are dropped by the split, before the trim.
    while (auto piece = tokens.next()) pieces.push_back(util::ascii::trim(*piece));
    if (!pieces.empty()) weights[i] = ini_value::crt_atoi(pieces[0]);
    if (pieces.size() > 1) {
      if (util::ascii::equals_ignore_case(pieces[1], "<none>")) {
        anim_indices[i] = -1;
      } else {
        const std::optional<std::size_t> found = find_animation(pieces[1]);
        anim_indices[i] = found ? static_cast<std::int32_t>(*found) : -1;
      }
    }
    if (pieces.size() > 2) {
      // Any other word keeps the earlier flag.
      if (util::ascii::equals_ignore_case(pieces[2], "no")) over_water[i] = false;
      if (util::ascii::equals_ignore_case(pieces[2], "yes")) over_water[i] = true;
    }
    if (pieces.size() > 3) magnitudes[i] = magnitude_of(pieces[3]);
  }
}

}  // namespace rules::powerups
