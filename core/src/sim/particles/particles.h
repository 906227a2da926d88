/*
 * Holds the optional id of one particle system and gives it a saved form; an empty id means that
 * no system is attached.
 */
#pragma once

// Particle systems attached to an object.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::particles {

struct AttachedParticleSystem {
  std::optional<std::uint64_t> id;
  friend bool operator==(const AttachedParticleSystem&, const AttachedParticleSystem&) = default;

  static constexpr std::string_view kSavedName = "AttachedParticleSystem";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
  }
};

}  // namespace sim::particles
