#pragma once

// The option randomizer of the random-map setup page: random choices of a
// map's options drawn from an outside source, never from the generator's
// own random numbers. The order of draws is fixed: one source state gives
// one set of options.

#include <cstdint>
#include <span>
#include <string_view>

#include "map/mapgen_rng_continuation.h"
#include "map/rmg/forward.h"

namespace map::rmg::options {
struct RmgOptions;
}
namespace map::rmg::settings {
struct RmgSettings;
}

namespace map::rmg::randomize {

// A source of random integers. Contract: each call advances the source by
// exactly one draw; `ranged` answers a value in lo..=hi for lo <= hi.
class RandomRanged {
 public:
  virtual ~RandomRanged() = default;
  virtual std::int32_t ranged(std::int32_t lo, std::int32_t hi) = 0;
  virtual std::uint32_t next_u32() = 0;
};

// Map type and theater from the offered lists (neither may be empty), the
// urban-areas flag and the time of day, then randomize_rest.
void randomize_from_combos(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source,
                           std::string_view description, std::span<const std::int32_t> map_types,
                           std::span<const std::int32_t> theaters);
// Resources, size, the map-type sliders, description and seed; normalised.
void randomize_rest(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source,
                    std::string_view description);
// The sliders whose bounds depend on the map type; not normalised.
void derive_from_map_type(options::RmgOptions& options, const settings::RmgSettings& settings, RandomRanged& source);

// The generator's final state for the world that plays the map: its words,
// its two cursors (below 250) and mode 0.
mapgen_rng_continuation::MapGenRngContinuation continuation_of(const rng::RmgRng& rng);

}  // namespace map::rmg::randomize
