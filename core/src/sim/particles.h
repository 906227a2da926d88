#pragma once

// Particle systems attached to an object.

#include <cstdint>
#include <optional>

namespace sim::particles {

struct AttachedParticleSystem {
  std::optional<std::uint64_t> id;
  friend bool operator==(const AttachedParticleSystem&, const AttachedParticleSystem&) = default;
};

}  // namespace sim::particles
