#pragma once

// The main generator: one SimRng behind a lock, shared by the presentation,
// the audio theme player and the shell through reference-counted handles.
// Each operation takes the lock for exactly that operation, so single draws
// are atomic while draws from several threads interleave in lock order.

#include <cstdint>
#include <memory>

#include "sim/rng/sim_rng.h"

namespace sim::rng {

namespace detail {
struct MainRngCell;
}

// A handle for code that only draws.
class MainRngDraws {
 public:
  // Under the lock, SimRng::next_u32.
  std::uint32_t next_u32() const;
  // Under the lock, SimRng::next_range_i32_inclusive(a, b).
  std::int32_t ranged(std::int32_t a, std::int32_t b) const;

 private:
  friend class MainRng;
  explicit MainRngDraws(std::shared_ptr<detail::MainRngCell> cell) : cell_(std::move(cell)) {}
  std::shared_ptr<detail::MainRngCell> cell_;
};

// Copying a MainRng gives another handle to the same generator; the
// generator lives as long as its last handle.
class MainRng {
 public:
  explicit MainRng(std::uint32_t seed);

  // A further handle to the same generator; takes no lock.
  MainRngDraws draws() const { return MainRngDraws(cell_); }
  // A full copy of the generator, side-stream values included.
  SimRng checkpoint() const;
  // Replaces the whole generator.
  void install(const SimRng& rng) const;

 private:
  std::shared_ptr<detail::MainRngCell> cell_;
};

}  // namespace sim::rng
