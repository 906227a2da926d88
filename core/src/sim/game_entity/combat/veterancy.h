#pragma once

// Experience as a 32-bit float kept as bits, with a cached rank.

#include <cstdint>
#include <string_view>

#include "util/native_x87.h"

namespace sim::combat::veterancy {

inline constexpr std::uint32_t kRawVeteran = 0x3F800000;  // 1.0
inline constexpr std::uint32_t kRawElite = 0x40000000;    // 2.0

struct Veterancy {
  util::native_x87::NativeF32Bits raw;
  // −1 until computed.
  std::int8_t rank_cache = -1;
  friend bool operator==(const Veterancy&, const Veterancy&) = default;

  static constexpr std::string_view kSavedName = "Veterancy";
  template <class V>
  void fields(V& v) {
    v.field("raw", raw);
    v.field("rank_cache", rank_cache);
  }
};

}  // namespace sim::combat::veterancy
