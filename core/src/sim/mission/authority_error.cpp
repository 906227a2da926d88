/*
 * Turns a mission authority error into text in two forms, a sentence for display and a nested tag
 * form. Both switch on the kind alone and print just the field that kind fills, the receiver id or
 * the refused value. Neither switch has a default, so a new kind needs a case in both.
 */
#include "sim/mission/authority_error.h"

#include <fmt/format.h>

namespace sim::mission::authority {

std::string MissionAuthorityError::message() const {
  switch (kind) {
    case Kind::MissingReceiver:
      return fmt::format("Mission receiver {} does not exist", id);
    case Kind::TargetSetter:
      return fmt::format("exact concrete Target setter is unavailable for Mission receiver {}", id);
    case Kind::DestinationSetter:
      return fmt::format("exact destination setter is unavailable for Mission receiver {}", id);
    case Kind::Locomotor:
      return "exact locomotor readiness input is unavailable";
    case Kind::InvalidDoing:
      return fmt::format("Infantry Doing value is outside the verified writer domain: {}", value);
    case Kind::WorldLookup:
      return "required entity/type/occupancy lookup is unavailable";
  }
  // Reached when `kind` holds a number that is none of the enumerators; the text is then empty.
  return {};
}

std::string MissionAuthorityError::debug() const {
  switch (kind) {
    case Kind::MissingReceiver:
      return fmt::format("MissingReceiver({})", id);
    case Kind::TargetSetter:
      return fmt::format("AuthorityUnavailable(TargetSetter({}))", id);
    case Kind::DestinationSetter:
      return fmt::format("AuthorityUnavailable(DestinationSetter({}))", id);
    case Kind::Locomotor:
      return "Readiness(Locomotor)";
    case Kind::InvalidDoing:
      return fmt::format("Readiness(InvalidDoing({}))", value);
    case Kind::WorldLookup:
      return "Readiness(WorldLookup)";
  }
  return {};
}

}  // namespace sim::mission::authority
