#include "rules/particle_system_type.h"

#include "util/panic.h"

namespace rules::particle_system_type {

std::string_view name(ParticleSystemBehavesLike behaves_like) {
  const auto index = util::save_codec::enum_index(behaves_like);
  if (!index) util::invariant_failed("a particle system behaviour is one of its declared values");
  return util::save_codec::EnumForm<ParticleSystemBehavesLike>::kVariants[*index];
}

ParticleSystemType from_read_state(std::string_view, const ini_parser::IniSection&, ParticleSystemBehavesLike,
                                   std::optional<std::size_t>) {
  util::invariant_failed("ParticleSystemType::from_read_state is not built yet");
}

}  // namespace rules::particle_system_type
