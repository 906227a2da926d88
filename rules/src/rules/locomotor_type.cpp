#include "rules/locomotor_type.h"

#include "util/panic.h"

namespace rules::locomotor_type {

namespace {

template <class E>
std::string_view name_of(E value) {
  const auto index = util::save_codec::enum_index(value);
  if (!index) util::invariant_failed("a movement enumeration holds one of its declared values");
  return util::save_codec::EnumForm<E>::kVariants[*index];
}

}  // namespace

std::string_view name(LocomotorKind kind) { return name_of(kind); }
std::string_view name(SpeedType speed_type) { return name_of(speed_type); }
std::string_view name(MovementZone zone) { return name_of(zone); }

}  // namespace rules::locomotor_type
