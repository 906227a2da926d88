#include "rules/particle_type.h"

#include "util/panic.h"

namespace rules::particle_type {

std::string ParticleTypeId::debug() const { return "ParticleTypeId(" + std::to_string(value) + ")"; }

ParticleType from_read_state(std::string_view, const ini_parser::IniSection&, const ParticleReadState&,
                             std::optional<std::size_t>, std::optional<std::string>) {
  util::invariant_failed("ParticleType::from_read_state is not built yet");
}

}  // namespace rules::particle_type
