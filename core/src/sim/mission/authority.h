#pragma once

// The mission authority: every change of an object's mission slots. Queue
// puts a mission into `queued`, commence moves `queued` into `current`,
// assignment writes `current` outright, override saves the running mission
// (with its target and destination) in `suspended`, restore gives it back.
// Commence and assignment restart the handler (state 0, start frame, AI
// counter 0, dispatch timer due at once); override and restore do not.
// `Selling` cannot be left by queueing or override; `Deliberate` ignores
// `Guard` requests; an aircraft on a locked mission without an airstrike
// link accepts only locked missions.
//
// Everything runs on the simulation thread while the world is applied and
// works on one receiver, addressed by its entity id. Mission numbers are
// plain signed numbers (-1 none, 0..31 the rules' mission types).

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/mission/authority_error.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::mission_data {
enum class MissionType : std::int8_t;
}
namespace sim::rng {
class SimRng;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::mission::authority {

template <class T = void>
using AuthorityResult = std::expected<T, MissionAuthorityError>;

inline constexpr std::int32_t kNoMission = -1;

// Whether the aircraft lock refuses the request: an aircraft leaf without
// an airstrike link, on a mission of the lock set {Retreat,
// ParadropApproach, ParadropOverfly, SpyplaneApproach, SpyplaneOverfly},
// asked for a mission outside that set.
bool aircraft_lock_refuses(const game_entity::GameEntity& e, std::int32_t mission);

// The queue step on a record taken for writing. False when the aircraft
// lock, `Selling` or `Deliberate` before `Guard` refused the request (no
// commence follows); true otherwise, also for -1 and for a request that
// changed nothing.
bool queue_entity_mission_deferred(game_entity::GameEntity& e, std::int32_t mission);
// The commence step: clears an aircraft's action latch (unless it is on
// SpyplaneApproach), then moves `queued` into `current`. Whether a mission
// was commenced.
bool commence_entity_mission(game_entity::GameEntity& e, std::uint32_t frame);
// The assignment step. False when the aircraft lock or `Deliberate` before
// `Guard` refused it.
bool assign_entity_mission(game_entity::GameEntity& e, std::int32_t mission, std::uint32_t frame);

// The queue step by id; a missing receiver is ignored. None stands for -1.
void queue_mission(entity_store::EntityStore& store, std::uint64_t id,
                   std::optional<rules::mission_data::MissionType> mission);
// Queue, then (with `commence`) commence when the receiver is ready.
AuthorityResult<> mission_queue_exact(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                      std::int32_t mission, bool commence, std::uint32_t frame);
// Commence without the readiness check; whether a mission was commenced.
AuthorityResult<bool> mission_commence_exact(world::Simulation& world, std::uint64_t id, std::uint32_t frame);
AuthorityResult<> mission_assign_exact(world::Simulation& world, std::uint64_t id, std::int32_t mission,
                                       std::uint32_t frame);
// A building's commence on its ready latch; true when it commenced (and the
// latch was cleared).
AuthorityResult<bool> mission_building_ready_commence(world::Simulation& world, std::uint64_t id, std::uint32_t frame);

// Readiness, read from the live world (nothing is written).
bool mission_ready_to_commence(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);
// False without a receiver or a queued mission, else the readiness answer.
bool queued_mission_commences(const world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id);
// Commences when a mission is queued and the receiver is ready.
void mission_host_promote(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                          std::uint32_t frame);
// Guard queued and commenced when ready, then the bypass latch set and a
// second readiness gate (the jumpjet's unload by lift ends this way).
AuthorityResult<> mission_jumpjet_move_to_completion_exact(world::Simulation& world,
                                                           const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                                           std::uint32_t frame);

// The handler delay: the mission's rate plus one draw of 0..2 from the
// generator (always made, once).
std::uint32_t rate_epilogue(const rules::ruleset::RuleSet& rules, rules::mission_data::MissionType mission,
                            rng::SimRng& generator);
// The same for the object's current mission, or the fallback when the
// object is missing or its current mission is not 0..31.
std::uint32_t mission_rate_epilogue_for(rng::SimRng& generator, const entity_store::EntityStore& store,
                                        const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                        rules::mission_data::MissionType fallback);

}  // namespace sim::mission::authority
