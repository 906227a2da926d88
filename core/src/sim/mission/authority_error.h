#pragma once

// The error of the mission authority. Never saved.

#include <cstdint>
#include <string>

namespace sim::mission::authority {

struct MissionAuthorityError {
  enum class Kind : std::uint8_t {
    MissingReceiver,
    // AuthorityUnavailable: the concrete setters cannot take the change.
    TargetSetter,
    DestinationSetter,
    // Readiness: the readiness inputs are not there.
    Locomotor,
    InvalidDoing,
    WorldLookup,
  };
  Kind kind = Kind::MissingReceiver;
  // The receiver of MissingReceiver, TargetSetter and DestinationSetter.
  std::uint64_t id = 0;
  // The value of InvalidDoing.
  std::int32_t value = 0;

  static MissionAuthorityError missing_receiver(std::uint64_t id) { return {Kind::MissingReceiver, id, 0}; }
  static MissionAuthorityError target_setter(std::uint64_t id) { return {Kind::TargetSetter, id, 0}; }
  static MissionAuthorityError destination_setter(std::uint64_t id) { return {Kind::DestinationSetter, id, 0}; }
  static MissionAuthorityError world_lookup() { return {Kind::WorldLookup, 0, 0}; }

  // The display text, e.g. "Mission receiver 17 does not exist".
  std::string message() const;
  // The derived form, e.g. "AuthorityUnavailable(TargetSetter(17))".
  std::string debug() const;
  friend bool operator==(const MissionAuthorityError&, const MissionAuthorityError&) = default;
};

}  // namespace sim::mission::authority
