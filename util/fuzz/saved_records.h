/*
 * Gathers value types of util and the simulation's random generator into one record, so that a
 * single read covers the saved form of each. Records is the root and hands its members to the
 * codec's visitor in declaration order. Component exists to give the sparse member a payload with
 * fields of its own.
 */
#pragma once

// The util records the saved-records fuzz target reads, shared with its seed
// writer.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "sim/rng/sim_rng_saved.h"
#include "util/extension_setting.h"
#include "util/native_heap.h"
#include "util/native_x87.h"
#include "util/pixel_conversion.h"
#include "util/save_codec/save_codec.h"
#include "util/sparse.h"
#include "util/synced.h"

namespace saved_records_fuzz {

namespace sc = util::save_codec;

struct Component {
  std::int32_t level = 3;
  std::array<util::native_x87::NativeF64Bits, 4> factors{};
  static constexpr std::string_view kSavedName = "Component";
  template <class V>
  void fields(V& v) {
    v.field("level", level);
    v.field("factors", factors);
  }
  // Factors are compared by their bits, not as numbers: a NaN equals another with the same bits,
  // while 0.0 and -0.0 differ. A plain floating-point comparison would get both the other way
  // round.
  friend bool operator==(const Component& a, const Component& b) {
    if (a.level != b.level) return false;
    for (std::size_t i = 0; i < a.factors.size(); ++i) {
      if (a.factors[i].bits() != b.factors[i].bits()) return false;
    }
    return true;
  }
};

struct Records {
  sim::rng::SimRng rng;
  util::pixel_conversion::PixelConversionBounds bounds;
  util::native_heap::NativeHeap<std::uint32_t> heap;
  util::extension_setting::ExtensionSetting setting = util::extension_setting::ExtensionSetting::Auto;
  util::sparse::Sparse<Component> part;
  util::synced::ChunkedVec<std::uint8_t> counts;
  util::synced::Synced<std::vector<std::string>> names;
  std::array<util::native_x87::NativeF32Bits, 5> plant{};
  static constexpr std::string_view kSavedName = "Records";
  template <class V>
  void fields(V& v) {
    // The order of these calls is the order in which the codec meets the fields, so moving one
    // changes what existing seeds mean.
    v.field("rng", rng);
    v.field("bounds", bounds);
    v.field("heap", heap);
    v.field("setting", setting);
    v.field("part", part);
    v.field("counts", counts);
    v.field("names", names);
    v.field("plant", plant);
  }
};

}  // namespace saved_records_fuzz
