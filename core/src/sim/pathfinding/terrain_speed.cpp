/*
 * Speeds are handled as stored 64-bit patterns and go through the masked x87 helpers, which chop,
 * instead of plain double arithmetic. fresh_track_speed_fraction picks a base speed, compares the
 * heights that track_grade_height finds at both ends, and multiplies the base by one slope factor.
 * An unusable product is replaced first, and only then is the slowed reduction applied. Nothing is
 * kept between calls.
 */
#include "sim/pathfinding/terrain_speed.h"

#include "sim/game_entity/motion/ground_pose.h"
#include "util/native_x87/masked.h"

namespace sim::pathfinding::terrain_speed {

namespace {

using util::native_x87::MaskedX87Chop53;
using util::native_x87::MaskedX87Ordering;
using util::native_x87::MaskedX87Value;

constexpr std::uint64_t kOne = 0x3FF0000000000000;
constexpr std::uint64_t kHalf = 0x3FE0000000000000;
constexpr std::uint64_t kThreeQuarters = 0x3FE8000000000000;
constexpr std::uint32_t kBridgeDeckBit = 0x100;

MaskedX87Value load(NativeF64Bits bits) { return MaskedX87Chop53::load_f64(bits.bits()); }

// Only a value that compares above 1.0 is cut to it.
MaskedX87Value at_most_one(NativeF64Bits value) {
  const MaskedX87Value one = MaskedX87Chop53::load_f64(kOne);
  const MaskedX87Value loaded = load(value);
  // A NaN compares as unordered, so it passes through here and is left to the check on the
  // finished product.
  return MaskedX87Chop53::compare(loaded, one) == MaskedX87Ordering::Greater ? one : loaded;
}

}  // namespace

std::int32_t track_grade_height(const NativeCellQuery& query, std::int32_t x, std::int32_t y, bool on_bridge) {
  // The flag alone does not select a deck: without a real cell, or without the deck bit on it, the
  // ground height is used.
  if (on_bridge) {
    if (const auto index = query.lookup_world(x, y).real_index()) {
      const auto cell = static_cast<std::size_t>(*index);
      const auto hot = query.terrain().cells.hot_cell(cell);
      if ((hot.raw_flags & kBridgeDeckBit) != 0) {
        if (const auto deck = query.terrain().corrected_high_bridge_deck_at(cell)) return *deck * 104;
        // The level is signed and counts steps of 104, with the deck four steps above it: level 3
        // gives 3 * 104 + 416 = 728.
        return std::int32_t{static_cast<std::int8_t>(hot.level)} * 104 + 416;
      }
    }
  }
  return movement::ground_pose::query_ground_height(query, {x, y}).value_or(0);
}

NativeF64Bits fresh_track_speed_fraction(SpeedType speed_type, std::int32_t from_x, std::int32_t from_y,
                                         std::uint16_t to_x, std::uint16_t to_y, std::uint32_t layer_flags,
                                         std::optional<NativeF64Bits> speed_override,
                                         const ResolvedTerrainGrid& terrain, const TerrainSpeedConfig& config,
                                         bool slowed) {
  MaskedX87Value base = MaskedX87Chop53::load_f64(kOne);
  // An override wins over the cell, and a destination outside the grid keeps 1.0.
  if (speed_override) {
    base = at_most_one(*speed_override);
  } else if (const auto* cell = terrain.cell(to_x, to_y)) {
    base = at_most_one(cell->speed_costs.native_speed_multiplier_for(speed_type));
  }
  const auto query = NativeCellQuery::canonical(terrain);
  const std::int32_t from_height = track_grade_height(query, from_x, from_y, (layer_flags & kSourceOnBridge) != 0);
  // The destination comes as a cell and is measured at its centre: cell 10 gives 10 * 256 + 128 =
  // 2688.
  const std::int32_t to_height = track_grade_height(
      query, std::int32_t{to_x} * 256 + 128, std::int32_t{to_y} * 256 + 128, (layer_flags & kDestinationOnBridge) != 0);
  const bool tracked = speed_type == SpeedType::Track;
  // Equal heights keep 1.0. The factor is not capped, so a base of 1.0 and a factor of 1.25 give
  // 1.25.
  MaskedX87Value slope = MaskedX87Chop53::load_f64(kOne);
  if (from_height < to_height) slope = load(tracked ? config.tracked_uphill : config.wheeled_uphill);
  if (to_height < from_height) slope = load(tracked ? config.tracked_downhill : config.wheeled_downhill);
  std::uint64_t fraction = MaskedX87Chop53::store_f64_masked_chop(MaskedX87Chop53::mul(base, slope));
  const auto zero_or_unordered =
      MaskedX87Chop53::compare(MaskedX87Chop53::load_f64(fraction), MaskedX87Chop53::load_i32(0));
  if (zero_or_unordered == MaskedX87Ordering::Equal || zero_or_unordered == MaskedX87Ordering::Unordered) {
    fraction = kHalf;
  }
  // This follows the replacement, so a zero product ends as 0.5 * 0.75 = 0.375.
  if (slowed) {
    fraction = MaskedX87Chop53::store_f64_masked_chop(
        MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(fraction), MaskedX87Chop53::load_f64(kThreeQuarters)));
  }
  return NativeF64Bits::from_bits(fraction);
}

}  // namespace sim::pathfinding::terrain_speed
