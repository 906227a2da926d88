/*
 * Fills the map options from a random source handed in by the caller. The entry points nest: the
 * combo version picks map type, theater, urban flag and time, then calls the version for the rest,
 * which in turn calls the one for the sliders tied to the map type. The map type must therefore be
 * set before the inner two run, and adding, dropping or moving a draw changes each option drawn
 * after it. A separate function copies a generator's state into a form that can be continued.
 */
#include "map/rmg/randomize.h"

#include <algorithm>
#include <array>

#include "map/rmg/options.h"
#include "map/rmg/rng.h"
#include "map/rmg/seed_description.h"
#include "map/rmg/settings.h"
#include "util/panic.h"

namespace map::rmg::randomize {

namespace {

// Inclusive slider ranges; the two sliders without a low field start at 0.
struct Bounds {
  std::int32_t water_lo, water_hi, urban_hi, accessibility_hi, region_lo, region_hi;
};
// By map type: Archipelago, Continent, Team Continents, Inland, Mountainous.
constexpr std::array<Bounds, 5> kBounds = {{{75, 100, 50, 100, 50, 100},
                                            {0, 25, 100, 100, 0, 100},
                                            {50, 100, 100, 100, 35, 100},
                                            {0, 100, 100, 100, 0, 100},
                                            {0, 100, 0, 20, 0, 50}}};

// Takes one draw even for a list of one, and returns the entry, not its position. Three entries
// draw from 0 to 2. An empty list has to stop here because the range 0 to -1 would break the
// source's contract.
std::int32_t pick(std::span<const std::int32_t> list, RandomRanged& source, const char* sentence) {
  if (list.empty()) util::invariant_failed(sentence);
  const std::int32_t at = source.ranged(0, static_cast<std::int32_t>(list.size()) - 1);
  if (at < 0 || static_cast<std::size_t>(at) >= list.size()) util::invariant_failed(sentence);
  return list[static_cast<std::size_t>(at)];
}

}  // namespace

void randomize_from_combos(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source,
                           std::string_view description, std::span<const std::int32_t> map_types,
                           std::span<const std::int32_t> theaters) {
  options.map_type = pick(map_types, source, "the randomizer's map type lies in the offered list");
  options.theater = pick(theaters, source, "the randomizer's theater lies in the offered list");
  options.urban_areas = (source.next_u32() & 1u) != 0;
  options.time = source.ranged(0, 3);
  randomize_rest(options, settings, source, description);
}

void randomize_rest(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source,
                    std::string_view description) {
  options.resources = source.ranged(0, 3);
  // One draw serves both sides, so the size choice is square.
  const std::int32_t size = source.ranged(0, 3);
  options.width = size;
  options.height = size;
  // Has to follow the resources draw, because tiberium is computed from it.
  derive_from_map_type(options, settings, source);
  options.description = seed_description::SeedDescription::from(description).units();
  // Replaces the seed that derive_from_map_type has just drawn. Both draws belong to the sequence,
  // eleven in this function altogether.
  options.seed = source.ranged(0, 65535);
  options.normalize();
}

void derive_from_map_type(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source) {
  // Only the table index is clamped; options.map_type keeps its value.
  const auto k = static_cast<std::size_t>(std::clamp(options.map_type, 0, 4));
  const Bounds& b = kBounds[k];
  options.water_amount = source.ranged(b.water_lo, b.water_hi);
  options.ruggedness = source.ranged(20, 100);
  options.urban_presence = source.ranged(0, b.urban_hi);
  options.accessibility = source.ranged(0, b.accessibility_hi);
  options.region_size = source.ranged(b.region_lo, b.region_hi);
  // Wrapping: the driver normalises any resources value it gets.
  options.tiberium = static_cast<std::int32_t>(static_cast<std::uint32_t>(options.resources) * 20u);
  options.tiberium_layout = source.ranged(0, 100);
  const std::int32_t hi = std::clamp(settings.vegetation_maximums[k], 0, 100);
  // Holds the pair within 0 to 100 with the low end never above the high one, as ranged requires.
  // A minimum of 70 with a maximum of 40 gives 40 for both.
  const std::int32_t lo = std::min(std::max(settings.vegetation_minimums[k], 0), hi);
  options.vegetation = source.ranged(lo, hi);
  options.seed = source.ranged(0, 65535);
}

// Takes no draw from the generator, so the copy is its final state only if made after the last
// draw.
mapgen_rng_continuation::MapGenRngContinuation continuation_of(const rng::RmgRng& rng) {
  mapgen_rng_continuation::NativeParts parts;
  parts.words = rng.words;
  parts.cursor_a = rng.current;
  parts.cursor_b = rng.tap;
  parts.flag = 0;
  return mapgen_rng_continuation::MapGenRngContinuation::from_native_parts(parts);
}

}  // namespace map::rmg::randomize
