#pragma once

// Whether the issuer of a command may command what the command acts on:
// the issuer's control scope over each house the command touches must allow
// the command's access class. Answers only; a refusal changes nothing.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/command/command.h"
#include "sim/session/control_authority.h"

namespace sim::world {
class Simulation;
}

namespace sim::command::admission {

// Access classes, in saved order.
enum class CommandAccess : std::uint8_t { OwnerOnly = 0, Management = 1, Units = 2 };

struct ControlScope {
  enum class Kind : std::uint8_t { None, Primary, Delegated };
  Kind kind = Kind::None;
  session::ControlGrantLevel level = session::ControlGrantLevel::FullControl;
  friend bool operator==(const ControlScope&, const ControlScope&) = default;
};

bool scope_allows(const ControlScope& scope, CommandAccess access);

// The scope of a source, whose primary house the caller supplies, over the
// target house; without a grant table, primary over its own house only.
ControlScope scope(const world::Simulation& world, std::int32_t source, std::uint32_t primary, std::uint32_t target);
// The grant part of the scope alone: None or Delegated.
ControlScope delegated_scope(const world::Simulation& world, std::size_t source, std::uint32_t target);

// What a command acts on.
struct SubjectUnsupported {};
struct SubjectUnscoped {};
struct SubjectHouseCommand {
  CommandAccess access;
};
struct SubjectHouse {
  std::uint32_t house;
  CommandAccess access;
};
struct SubjectTargetHouse {
  std::optional<std::uint32_t> house;
};
struct SubjectObject {
  std::uint64_t id;
  CommandAccess access;
};
struct SubjectObjects {
  std::vector<std::uint64_t> ids;
  CommandAccess access;
};
struct SubjectBunker {
  std::uint64_t id;
};
struct SubjectTrenchRedirect {
  std::uint64_t id;
};
using CommandSubject =
    std::variant<SubjectUnsupported, SubjectUnscoped, SubjectHouseCommand, SubjectHouse, SubjectTargetHouse,
                 SubjectObject, SubjectObjects, SubjectBunker, SubjectTrenchRedirect>;

// `onyx_plays`: whether the Onyx extension rules play (its trench redirect
// records are unsupported otherwise).
CommandSubject resolve_command_subject(const world::Simulation& world, const Command& command, bool onyx_plays);

// The source the issuer acts as, with its primary house.
struct GrantSource {
  std::int8_t source = 0;
  std::uint32_t owner = 0;
  friend bool operator==(const GrantSource&, const GrantSource&) = default;
};

// The primary house of an admitted source of a lockstep match with grants.
std::optional<std::uint32_t> admitted_grant_source_owner(const world::Simulation& world, std::int32_t source);
// The grant the local player acts under.
std::optional<GrantSource> local_grant_source(const world::Simulation& world);

bool command_house_allowed(const world::Simulation& world, std::uint32_t owner, const std::optional<GrantSource>& grant,
                           std::uint32_t house, CommandAccess access);
// False for a missing object.
bool command_entity_allowed(const world::Simulation& world, std::uint32_t owner,
                            const std::optional<GrantSource>& grant, std::uint64_t id, CommandAccess access);
// A missing object is not outside the scope.
bool command_actor_outside_scope(const world::Simulation& world, std::uint32_t owner,
                                 const std::optional<GrantSource>& grant, std::uint64_t id, CommandAccess access);

// The local player's grant, when the local road asks: its source and its
// primary house.
struct ProjectionGrant {
  std::optional<GrantSource> grant;
};

// Whether the local player may select the house's objects: through the
// local grant with a grant table; else the view's house, or in a campaign
// every house under player control.
bool local_can_select(const world::Simulation& world, std::uint32_t house);

// True when the command must be refused: a network game's command acting on
// a house its issuer may not command for the command's class.
bool network_command_actor_foreign(const world::Simulation& world, const CommandEnvelope& envelope,
                                   const std::optional<ProjectionGrant>& projection,
                                   const std::optional<GrantSource>& grant, bool house_order, bool onyx_plays);
// False when an object the command orders is enslaved.
bool command_subject_can_receive_order(const world::Simulation& world, const Command& command, bool onyx_plays);

// The local road: whether the local player may stage the command.
bool can_issue_local_command_with(const world::Simulation& world, const CommandEnvelope& envelope,
                                  const ProjectionGrant& projection, bool onyx_plays);
bool can_issue_local_command(const world::Simulation& world, const CommandEnvelope& envelope, bool onyx_plays);

}  // namespace sim::command::admission
