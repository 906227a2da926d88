#include "rules/particle_system_type.h"

#include "util/panic.h"

namespace rules::particle_system_type {

ParticleSystemType from_read_state(std::string_view, const ini_parser::IniSection&, ParticleSystemBehavesLike,
                                   std::optional<std::size_t>) {
  util::invariant_failed("ParticleSystemType::from_read_state is not built yet");
}

}  // namespace rules::particle_system_type
