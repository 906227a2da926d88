#pragma once

// The random map generator's generator state, handed to the world that plays
// the generated map: the 250 table words, the two cursors and the off flag.

#include <array>
#include <cstdint>

namespace map::mapgen_rng_continuation {

inline constexpr std::size_t kWords = 250;

struct NativeParts {
  std::array<std::uint32_t, kWords> words{};
  std::int64_t cursor_a = 0;
  std::int64_t cursor_b = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const NativeParts&, const NativeParts&) = default;
};

class MapGenRngContinuation {
 public:
  static MapGenRngContinuation from_native_parts(NativeParts parts) { return MapGenRngContinuation(parts); }
  NativeParts into_native_parts() const { return parts_; }
  friend bool operator==(const MapGenRngContinuation&, const MapGenRngContinuation&) = default;

 private:
  explicit MapGenRngContinuation(NativeParts parts) : parts_(parts) {}
  NativeParts parts_;
};

}  // namespace map::mapgen_rng_continuation
