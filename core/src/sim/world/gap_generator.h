/*
 * Keeps viewers as an ordered map from interned id to a 32-bit number beside one flag; equality
 * compares both.
 */
#pragma once

// A gap generator's runtime.

#include <cstdint>
#include <map>

#include "sim/intern.h"

namespace sim::world::gap_generator {

struct GapGeneratorRuntime {
  std::map<intern::InternedId, std::uint32_t> viewers;
  bool supercharged = false;
  friend bool operator==(const GapGeneratorRuntime&, const GapGeneratorRuntime&) = default;
};

}  // namespace sim::world::gap_generator
