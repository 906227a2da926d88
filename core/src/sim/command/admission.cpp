/*
 * Decides whether the issuer of a command may give it, and whether its subject can take it. A
 * command is first resolved to a subject: an object, several objects, a house, a bunker, or
 * nothing to check. The subject's house is then compared with the issuer's scope, which is primary
 * for its own house, delegated through the session's grant table, or none. Network commands go
 * through the foreign test alone; local ones combine it with a check that the subject is not
 * enslaved. Without a grant table, scope falls back to plain house equality.
 */
#include "sim/command/admission.h"

#include <algorithm>
#include <type_traits>

#include "sim/command/native_decode.h"
#include "sim/command/native_records.h"
#include "sim/session/scenario_session.h"
#include "sim/world/simulation.h"

namespace sim::command::admission {
namespace {

using Kind = ControlScope::Kind;
using session::ControlGrantLevel;

constexpr ControlScope kNone{};
constexpr ControlScope primary() { return {Kind::Primary, ControlGrantLevel::FullControl}; }

bool network_game(const world::Simulation& world) { return scenario_session::is_network_mode(world.session.game_mode); }

// Null means the session delegates nothing, and callers then take their simpler ownership path.
const session::ControlGrantTable* grant_table(const world::Simulation& world) {
  const auto& table = world.session.control_authority.delegated;
  return table ? &*table : nullptr;
}

// A house's slot is its position in the house order. Grants name houses by this slot, not by
// interned id, so reordering the houses would redirect existing grants.
std::optional<std::size_t> house_slot(const world::Simulation& world, std::uint32_t house) {
  const auto order = world.houses.order();
  const auto found = std::ranges::find(order, intern::InternedId{house});
  if (found == order.end()) return std::nullopt;
  return static_cast<std::size_t>(found - order.begin());
}

// The primary house slot of a source: its roster entry, or the source.
std::optional<std::size_t> primary_slot(const world::Simulation& world, std::int32_t source) {
  if (source < 0) return std::nullopt;
  const auto s = static_cast<std::size_t>(source);
  const auto& roster = world.session.shared_house_sources;
  std::size_t slot = s;
  // With a roster of {2, 0}, source 1 maps to slot 0 and source 2 has no house. With an empty
  // roster, source 2 is simply slot 2, provided that many houses exist.
  if (!roster.empty()) {
    if (s >= roster.size()) return std::nullopt;
    slot = roster[s];
  }
  if (slot >= world.houses.order().size()) return std::nullopt;
  return slot;
}

ControlScope grant_lookup(const session::ControlGrantTable& table, std::int32_t source, std::size_t slot) {
  const auto key = [](const session::ControlGrant& g) {
    return std::pair<std::int32_t, std::uint32_t>{g.source, g.house};
  };
  const std::pair<std::int32_t, std::uint32_t> wanted{source, static_cast<std::uint32_t>(slot)};
  // The binary search needs the entries sorted by source, then house slot. With entries (0,1),
  // (0,3) and (2,1), looking for (0,2) lands on (0,3), and the key comparison below turns that
  // into no grant.
  const auto found = std::ranges::lower_bound(table.entries, wanted, {}, key);
  if (found == table.entries.end() || key(*found) != wanted) return kNone;
  return {Kind::Delegated, found->level};
}

// The issuer's scope over a house: through its grant, or by its own name.
ControlScope issuer_scope(const world::Simulation& world, std::uint32_t owner, const std::optional<GrantSource>& grant,
                          std::uint32_t house) {
  // With no grant the issuer is known only by its owner name, so it reaches that one house and
  // nothing delegated.
  if (!grant) return owner == house ? primary() : kNone;
  const auto slot = primary_slot(world, grant->source);
  if (!slot) return kNone;
  // The primary house is derived again from the grant's source; the owner stored in the grant and
  // the envelope's owner are not consulted here.
  return scope(world, grant->source, world.houses.order()[*slot].value, house);
}

const entity_store::GameEntity* entity(const world::Simulation& world, std::uint64_t id) {
  return world.substrate.store.get(id);
}

// Having the slave component is not enough; it must also name an owner.
bool enslaved(const entity_store::GameEntity& e) { return e.seldom->slave.is_present() && e.seldom->slave->owner; }

std::optional<std::uint64_t> bunker_occupant(const world::Simulation& world, std::uint64_t bunker) {
  const auto* e = entity(world, bunker);
  if (e == nullptr || !e->bunker.is_present()) return std::nullopt;
  return e->bunker->occupant;
}

std::optional<std::uint64_t> object_of(const MegaMissionTarget& target) {
  const auto* object = std::get_if<TargetObject>(&target);
  // Negative ids are rejected before the cast, which would otherwise turn them into huge unsigned
  // ids.
  if (object == nullptr || object->id < 0) return std::nullopt;
  return static_cast<std::uint64_t>(object->id);
}

std::int32_t read_i32(const native_decode::RecordBytes& b, std::size_t at) {
  // Little-endian: bytes 44, 1, 0, 0 read as 300. The shifts work on unsigned values so that a
  // high top byte never shifts into a sign bit. The caller must leave four bytes from the offset
  // on.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
                                   static_cast<std::uint32_t>(b[at + 2]) << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

CommandSubject planning_subject(const native_decode::RecordBytes& b) {
  // A record that names no usable actor falls through to a house command with unit access, so it
  // is still checked against the issuer rather than passed as unscoped.
  if (b[0] == 4) {
    // Takes just the records whose planning value is 1; the synchronized path takes those with 0.
    const auto record = MegaMissionRecord::decode_planned(b);
    if (record && record->planning == 1 && record->actor >= 0) {
      return SubjectObject{static_cast<std::uint64_t>(record->actor), CommandAccess::Units};
    }
  } else if (b[0] == 42 && b[11] == 52 && read_i32(b, 7) >= 0) {
    return SubjectObject{static_cast<std::uint64_t>(read_i32(b, 7)), CommandAccess::Units};
  }
  return SubjectHouseCommand{CommandAccess::Units};
}

CommandSubject synchronized_subject(const world::Simulation& world, const native_decode::RecordBytes& b,
                                    bool onyx_plays) {
  // The first byte selects the record type. A type that is not listed ends as unsupported, which
  // the foreign test always refuses in a network game, so a new record type needs its own case
  // here.
  switch (b[0]) {
    case 11:
    case 14:
    case 15:
    case 16:
    case 18:
    case 46:
    case 48:
    case 50:
      return SubjectHouseCommand{CommandAccess::Management};
    case 4: {
      const auto record = MegaMissionRecord::decode_planned(b);
      if (record && record->planning == 0 && record->actor >= 0) {
        return SubjectObject{static_cast<std::uint64_t>(record->actor), CommandAccess::Units};
      }
      // An undecodable record, a negative actor or a nonzero planning value leaves nothing to
      // check, so the foreign test lets it pass.
      return SubjectUnscoped{};
    }
    case 10: {
      const std::int32_t id = read_i32(b, 7);
      if (b[11] != 52 || id < 0) return SubjectUnscoped{};
      const auto object = static_cast<std::uint64_t>(id);
      const auto* e = entity(world, object);
      if (e == nullptr) return SubjectUnscoped{};
      // A bomb on the object moves the question from the object's owner to the house that planted
      // it, and unit access is then enough.
      if (const auto bomb = world.bombs.find(object); bomb != world.bombs.end()) {
        return SubjectHouse{bomb->second.planter_house.value, CommandAccess::Units};
      }
      // Without a bomb the command needs owner-only access, which even a full-control grant does
      // not give.
      return SubjectHouse{e->owner.value, CommandAccess::OwnerOnly};
    }
    case 30: {
      const auto record = ArchiveRecord::decode(b);
      if (record && record->object >= 0) {
        return SubjectObject{static_cast<std::uint64_t>(record->object), CommandAccess::Units};
      }
      return SubjectUnscoped{};
    }
    case 51: {
      const auto record = TargetHouseRecord::decode(b);
      const auto order = world.houses.order();
      // The target is an index into the house order. One beyond its end yields an empty house,
      // which the foreign test counts as foreign.
      if (!record || record->target >= order.size()) return SubjectTargetHouse{std::nullopt};
      return SubjectTargetHouse{order[record->target].value};
    }
    case 96: {
      // The ruleset test precedes decoding: without Onyx this record is unsupported whatever it
      // contains.
      if (!onyx_plays) return SubjectUnsupported{};
      const auto record = OnyxTrenchRedirectRecord::decode(b);
      if (!record) return SubjectUnscoped{};
      const auto redirected = object_of(record->subject);
      if (!redirected) return SubjectUnscoped{};
      return SubjectTrenchRedirect{*redirected};
    }
    default:
      return SubjectUnsupported{};
  }
}

// The foreign test of one house for a class: the local road's projection,
// else the issuer's scope.
bool house_foreign(const world::Simulation& world, std::uint32_t owner,
                   const std::optional<ProjectionGrant>& projection, const std::optional<GrantSource>& grant,
                   std::uint32_t house, CommandAccess access) {
  // A projection takes effect only while a grant table exists; otherwise the issuer's scope below
  // decides. A projection with an empty grant makes every house foreign.
  if (projection && grant_table(world) != nullptr) {
    if (!projection->grant) return true;
    if (house == projection->grant->owner) return false;
    // A negative source can hold no delegation, and it must not reach the unsigned cast below.
    if (projection->grant->source < 0) return true;
    const ControlScope delegated = delegated_scope(world, static_cast<std::size_t>(projection->grant->source), house);
    return !scope_allows(delegated, access);
  }
  return !scope_allows(issuer_scope(world, owner, grant, house), access);
}

bool object_foreign(const world::Simulation& world, std::uint32_t owner,
                    const std::optional<ProjectionGrant>& projection, const std::optional<GrantSource>& grant,
                    std::uint64_t id, CommandAccess access) {
  const auto* e = entity(world, id);
  // An object that no longer exists is not foreign, so this test alone does not stop a command to
  // it.
  if (e == nullptr) return false;
  return house_foreign(world, owner, projection, grant, e->owner.value, access);
}

bool object_receives(const world::Simulation& world, std::uint64_t id) {
  const auto* e = entity(world, id);
  // A missing object counts as able to receive; being enslaved is the single reason for refusal.
  return e == nullptr || !enslaved(*e);
}

}  // namespace

bool scope_allows(const ControlScope& scope, CommandAccess access) {
  switch (scope.kind) {
    case Kind::None:
      return false;
    case Kind::Primary:
      return true;
    case Kind::Delegated:
      // Full control covers units and management but not owner-only commands; a lesser level
      // covers units alone. So a delegate without full control can move a tank but not sell a
      // building.
      if (scope.level == ControlGrantLevel::FullControl) return access != CommandAccess::OwnerOnly;
      return access == CommandAccess::Units;
  }
  // Reached just for a kind outside the enumeration, and it denies.
  return false;
}

ControlScope scope(const world::Simulation& world, std::int32_t source, std::uint32_t primary_house,
                   std::uint32_t target) {
  if (source < 0) return kNone;
  const session::ControlGrantTable* table = grant_table(world);
  // Without a table the source has no upper limit here; only the house comparison counts.
  if (table == nullptr) return primary_house == target ? primary() : kNone;
  if (static_cast<std::uint64_t>(source) >= table->source_count) return kNone;
  // The own house is answered before the slot lookup, so it is primary even when it has no slot in
  // the house order.
  if (primary_house == target) return primary();
  const auto slot = house_slot(world, target);
  if (!slot || *slot > 255) return kNone;
  return grant_lookup(*table, source, *slot);
}

// Unlike scope, this has no shortcut for the issuer's own house: the answer is a delegated grant
// or nothing. Callers that care about their own house compare it first.
ControlScope delegated_scope(const world::Simulation& world, std::size_t source, std::uint32_t target) {
  const session::ControlGrantTable* table = grant_table(world);
  if (table == nullptr || source >= table->source_count || source >= 128) return kNone;
  const auto slot = house_slot(world, target);
  if (!slot || *slot >= 256) return kNone;
  return grant_lookup(*table, static_cast<std::int32_t>(source), *slot);
}

// Which identifier names the subject depends on the command type, and so does the access it
// demands. Types not listed fall to the last branch and need owner-only access, the strictest
// level, so a new command stays closed to delegates until it gets a branch.
CommandSubject resolve_command_subject(const world::Simulation& world, const Command& command, bool onyx_plays) {
  return std::visit(
      [&](const auto& c) -> CommandSubject {
        using C = std::decay_t<decltype(c)>;
        constexpr auto units = CommandAccess::Units;
        constexpr auto management = CommandAccess::Management;
        constexpr auto owner_only = CommandAccess::OwnerOnly;
        if constexpr (std::is_same_v<C, Move> || std::is_same_v<C, MoveToObject> || std::is_same_v<C, Stop> ||
                      std::is_same_v<C, AttackMove> || std::is_same_v<C, Guard> || std::is_same_v<C, DeployMcv> ||
                      std::is_same_v<C, ToggleInfantryDeploy> || std::is_same_v<C, Scatter> ||
                      std::is_same_v<C, MegaMission> || std::is_same_v<C, ArchiveObject>) {
          return SubjectObject{c.entity_id, units};
        } else if constexpr (std::is_same_v<C, Attack> || std::is_same_v<C, PlantC4> ||
                             std::is_same_v<C, ForceAttackCell>) {
          return SubjectObject{c.attacker_id, units};
        } else if constexpr (std::is_same_v<C, UnloadPassengers>) {
          return SubjectObject{c.transport_id, units};
        } else if constexpr (std::is_same_v<C, CaptureBuilding>) {
          return SubjectObject{c.engineer_id, units};
        } else if constexpr (std::is_same_v<C, UndeployBuilding> || std::is_same_v<C, SellBuilding> ||
                             std::is_same_v<C, ToggleRepair> || std::is_same_v<C, TogglePrimaryFactory> ||
                             std::is_same_v<C, SetBuildingOnLine>) {
          return SubjectObject{c.entity_id, management};
        } else if constexpr (std::is_same_v<C, SetRally>) {
          // A rally order may name several producers. All of them must pass: one foreign or
          // enslaved producer refuses the whole order.
          return SubjectObjects{c.producer_ids, units};
        } else if constexpr (std::is_same_v<C, EjectBunker>) {
          // A bunker gets its own subject because its occupant matters as well as the building.
          return SubjectBunker{c.bunker_id};
        } else if constexpr (std::is_same_v<C, QueueProduction> || std::is_same_v<C, SuspendProduction> ||
                             std::is_same_v<C, CycleProducerFocus> || std::is_same_v<C, PlaceReadyBuilding> ||
                             std::is_same_v<C, CancelProductionByType> || std::is_same_v<C, LaunchSuperWeapon> ||
                             std::is_same_v<C, PlaceProducedMobile> || std::is_same_v<C, CompletePaidSuperWeapon> ||
                             std::is_same_v<C, CancelPaidSuperWeapon> || std::is_same_v<C, BeginPaidSuperWeapon>) {
          return SubjectHouseCommand{management};
        } else if constexpr (std::is_same_v<C, Select> || std::is_same_v<C, MoveFlash> ||
                             std::is_same_v<C, AssignControlGroup>) {
          return SubjectUnscoped{};
        } else if constexpr (std::is_same_v<C, SellWallAtCell>) {
          // No wall sale is built: no wall at any cell has an owner to check.
          return SubjectUnscoped{};
        } else if constexpr (std::is_same_v<C, PlanningRecord>) {
          return planning_subject(c.record.bytes);
        } else if constexpr (std::is_same_v<C, SynchronizedRecord>) {
          return synchronized_subject(world, c.record.bytes, onyx_plays);
        } else {
          return SubjectHouseCommand{owner_only};
        }
      },
      command);
}

std::optional<std::uint32_t> admitted_grant_source_owner(const world::Simulation& world, std::int32_t source) {
  const session::ControlGrantTable* table = grant_table(world);
  if (!network_game(world) || table == nullptr) return std::nullopt;
  if (const auto& timing = world.session.network_command_timing) {
    // The range test comes before the cast because the key is a signed byte: source 300 would
    // otherwise wrap to 44 and match another entry.
    if (source < -128 || source > 127 || !timing->processing_millis.contains(static_cast<std::int8_t>(source))) {
      return std::nullopt;
    }
  }
  const auto slot = primary_slot(world, source);
  if (!slot) return std::nullopt;
  const std::uint32_t house = world.houses.order()[*slot].value;
  // Comparing the house with itself leaves only the source's own limits in question, so this
  // rejects sources at or beyond the table's source count.
  if (scope(world, source, house, house).kind != Kind::Primary) return std::nullopt;
  return house;
}

std::optional<GrantSource> local_grant_source(const world::Simulation& world) {
  const session::LocalViewIdentity& view = world.session.view;
  if (view.watching) return std::nullopt;
  std::optional<std::int32_t> source;
  // Once houses are shared, only the view's shared source counts. A shared session without one
  // yields no grant rather than falling back to the current house.
  if (!world.session.shared_house_sources.empty() || view.shared_house_source) {
    if (view.shared_house_source) source = *view.shared_house_source;
  } else if (view.current_house) {
    const auto slot = house_slot(world, *view.current_house);
    // Slots above 127 are left out because the result stores the source as a signed byte.
    if (slot && *slot <= 127) source = static_cast<std::int32_t>(*slot);
  }
  if (!source) return std::nullopt;
  const auto owner = admitted_grant_source_owner(world, *source);
  if (!owner) return std::nullopt;
  return GrantSource{static_cast<std::int8_t>(*source), *owner};
}

bool local_can_select(const world::Simulation& world, std::uint32_t house) {
  // With a grant table, the own house or a house delegated at any level can be selected, and a
  // view without a grant selects nothing.
  if (grant_table(world) != nullptr) {
    const std::optional<GrantSource> grant = local_grant_source(world);
    if (!grant) return false;
    if (grant->owner == house) return true;
    return grant->source >= 0 &&
           delegated_scope(world, static_cast<std::size_t>(grant->source), house).kind == Kind::Delegated;
  }
  // Without a table, modes other than the campaign allow just the view's current house. The
  // campaign follows each house's player-control flag instead, so several houses can be
  // selectable.
  if (world.session.game_mode != scenario_session::ScenarioGameMode::Campaign) {
    return world.session.view.current_house == house;
  }
  const house::HouseState* state = world.houses.get(intern::InternedId{house});
  return state != nullptr && state->player_control;
}

bool command_house_allowed(const world::Simulation& world, std::uint32_t owner, const std::optional<GrantSource>& grant,
                           std::uint32_t house, CommandAccess access) {
  return scope_allows(issuer_scope(world, owner, grant, house), access);
}

bool command_entity_allowed(const world::Simulation& world, std::uint32_t owner,
                            const std::optional<GrantSource>& grant, std::uint64_t id, CommandAccess access) {
  const auto* e = entity(world, id);
  // A missing object is not allowed here.
  return e != nullptr && command_house_allowed(world, owner, grant, e->owner.value, access);
}

bool command_actor_outside_scope(const world::Simulation& world, std::uint32_t owner,
                                 const std::optional<GrantSource>& grant, std::uint64_t id, CommandAccess access) {
  const auto* e = entity(world, id);
  // A missing object is not outside scope either, so this is not the negation of
  // command_entity_allowed; the two differ exactly when the object is gone.
  return e != nullptr && !command_house_allowed(world, owner, grant, e->owner.value, access);
}

bool network_command_actor_foreign(const world::Simulation& world, const CommandEnvelope& envelope,
                                   const std::optional<ProjectionGrant>& projection,
                                   const std::optional<GrantSource>& grant, bool house_order, bool onyx_plays) {
  // Outside network games no command is foreign, so callers there must rely on other checks.
  if (!network_game(world)) return false;
  const std::uint32_t owner = envelope.owner;
  const auto object = [&](std::uint64_t id, CommandAccess access) {
    return object_foreign(world, owner, projection, grant, id, access);
  };
  const CommandSubject subject = resolve_command_subject(world, envelope.payload, onyx_plays);
  return std::visit(
      [&](const auto& s) -> bool {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SubjectUnsupported>) {
          return true;
        } else if constexpr (std::is_same_v<S, SubjectUnscoped>) {
          return false;
        } else if constexpr (std::is_same_v<S, SubjectHouseCommand>) {
          // A house order, or a session without a grant table, skips the scope test for commands
          // that concern the issuer's house as a whole.
          if (house_order || grant_table(world) == nullptr) return false;
          // A projection replaces the grant even when its own grant is empty, which then leaves no
          // issuer and refuses the command.
          const std::optional<GrantSource> issuer = projection ? projection->grant : grant;
          if (!issuer) return true;
          // The house tested is the issuer's own, so what is really checked is that its source
          // still resolves to that house.
          return house_foreign(world, owner, projection, grant, issuer->owner, s.access);
        } else if constexpr (std::is_same_v<S, SubjectHouse>) {
          return house_foreign(world, owner, projection, grant, s.house, s.access);
        } else if constexpr (std::is_same_v<S, SubjectTargetHouse>) {
          const std::optional<GrantSource> issuer = projection ? projection->grant : grant;
          // Aiming at a house requires both a known issuer and a house that resolved; either one
          // missing is foreign.
          if (!issuer || !s.house) return true;
          return house_foreign(world, owner, projection, grant, *s.house, CommandAccess::Management);
        } else if constexpr (std::is_same_v<S, SubjectObject>) {
          return object(s.id, s.access);
        } else if constexpr (std::is_same_v<S, SubjectObjects>) {
          return std::ranges::any_of(s.ids, [&](std::uint64_t id) { return object(id, s.access); });
        } else if constexpr (std::is_same_v<S, SubjectBunker>) {
          // The building is tested first, then whoever sits inside. The occupant can belong to
          // another house, so access to the bunker does not imply access to it; without a grant
          // the occupant is not examined.
          if (object(s.id, CommandAccess::Units)) return true;
          if (!grant) return false;
          const auto occupant = bunker_occupant(world, s.id);
          return occupant && object(*occupant, CommandAccess::Units);
        } else {
          // This last branch serves the trench redirect, the one subject not named above.
          return object(s.id, CommandAccess::Units);
        }
      },
      subject);
}

bool command_subject_can_receive_order(const world::Simulation& world, const Command& command, bool onyx_plays) {
  const CommandSubject subject = resolve_command_subject(world, command, onyx_plays);
  return std::visit(
      [&](const auto& s) -> bool {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, SubjectObject> || std::is_same_v<S, SubjectTrenchRedirect>) {
          return object_receives(world, s.id);
        } else if constexpr (std::is_same_v<S, SubjectObjects>) {
          return std::ranges::all_of(s.ids, [&](std::uint64_t id) { return object_receives(world, id); });
        } else if constexpr (std::is_same_v<S, SubjectBunker>) {
          const auto occupant = bunker_occupant(world, s.id);
          // The bunker itself is not asked: an empty one accepts the order, and an occupied one
          // depends on its occupant.
          return !occupant || object_receives(world, *occupant);
        } else {
          return true;
        }
      },
      subject);
}

bool can_issue_local_command_with(const world::Simulation& world, const CommandEnvelope& envelope,
                                  const ProjectionGrant& projection, bool onyx_plays) {
  const Command& command = envelope.payload;
  const bool unscoped_kind = std::holds_alternative<Select>(command) || std::holds_alternative<MoveFlash>(command) ||
                             std::holds_alternative<AssignControlGroup>(command);
  // With no grant table, or for selection-like commands, ownership is not examined here and only
  // the subject's ability to receive counts.
  if (grant_table(world) == nullptr || unscoped_kind)
    return command_subject_can_receive_order(world, command, onyx_plays);
  if (!projection.grant) return false;
  CommandEnvelope tested = envelope;
  // A command that carries a raw record is judged by the command the record decodes to, so that
  // the local check sees the same subject as the decoded form.
  if (const CommandRecord* record = carried_record(command)) {
    // The record carries its source in byte 2 as a signed value, and it must equal the local
    // grant's source, so nothing is issued in another source's name.
    if (static_cast<std::int8_t>(record->bytes[2]) != projection.grant->source) return false;
    if (record->bytes[0] == 4 && record->bytes[29] == 2) return false;
    auto decoded = native_decode::decode_native_command_record(world.substrate.store, world.session, world.houses,
                                                               record->bytes, world.session.tick);
    if (!decoded) return false;
    tested = std::move(*decoded);
  }
  // The local grant is passed both as projection and as plain grant, so the bunker branch, which
  // looks at the plain grant, also examines the occupant.
  if (network_command_actor_foreign(world, tested, projection, projection.grant, false, onyx_plays)) return false;
  // The decoded payload is tested, not the original command, since its subject is the one the
  // order will reach.
  return command_subject_can_receive_order(world, tested.payload, onyx_plays);
}

bool can_issue_local_command(const world::Simulation& world, const CommandEnvelope& envelope, bool onyx_plays) {
  // A view that is only watching has no grant source, so with a grant table it can issue nothing
  // beyond the selection-like commands.
  return can_issue_local_command_with(world, envelope, ProjectionGrant{local_grant_source(world)}, onyx_plays);
}

}  // namespace sim::command::admission
