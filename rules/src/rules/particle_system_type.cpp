#include "rules/particle_system_type.h"

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::particle_system_type {

std::optional<ParticleSystemBehavesLike> parse_behaves_like(std::string_view word) {
  using B = ParticleSystemBehavesLike;
  constexpr std::array<std::pair<std::string_view, B>, 6> kWords = {{{"Smoke", B::Smoke},
                                                                     {"Gas", B::Gas},
                                                                     {"Fire", B::Fire},
                                                                     {"Spark", B::Spark},
                                                                     {"Railgun", B::Railgun},
                                                                     {"Web", B::Web}}};
  for (const auto& [text, value] : kWords) {
    if (util::ascii::equals_ignore_case(word, text)) return value;
  }
  return std::nullopt;
}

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
