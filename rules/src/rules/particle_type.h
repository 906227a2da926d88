#pragma once

// Particle types: the values a rules pass reads for one, and the type record.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::particle_type {

// A particle type's read values.
struct ParticleReadState {
  static constexpr std::string_view kSavedName = "ParticleReadState";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const ParticleReadState&, const ParticleReadState&) = default;
};

// One particle type of the rule set.
struct ParticleType {};

ParticleType from_read_state(std::string_view name, const ini_parser::IniSection& section,
                             const ParticleReadState& read, std::optional<std::size_t> next,
                             std::optional<std::string> warhead);

}  // namespace rules::particle_type
