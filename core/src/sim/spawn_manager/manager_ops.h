#pragma once

// A spawn manager's record: its creation with its owner, the small
// operations other parts of the world apply to it, and the counts and ids
// the presentation and pointer expiry read. The world keeps the record on
// its owner (GameEntity::spawn_manager) and saves it through the manager
// stores.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/subsystem_records/spawn_manager.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::intern {
class StringInterner;
}

namespace sim::spawn_manager::manager_ops {

using combat::attack_target::TargetKind;

// The pacing of a new manager's first turn.
inline constexpr std::int32_t kFirstTurnDelay = 20;

// A new record for an owner of the type, or none: the type must name its
// spawns, have SpawnsNumber above 0 (capped at 128) and the spawns must be an
// aircraft type. The spawn type is interned upper-cased. Every slot starts
// Regenerating with an expired timer, so the first turn builds it.
std::optional<SpawnManagerState> init_spawn_manager(const rules::object_type::ObjectType& owner_type,
                                                    const rules::ruleset::RuleSet& rules,
                                                    intern::StringInterner& interner, std::int32_t frame);

// The owner's own target was cleared: with a current target, the queued one
// goes.
void clear_spawn_manager_target(SpawnManagerState& m);
// The owner fired at the target: it is queued unless it is the current one.
void note_fired_at(SpawnManagerState& m, const std::optional<TargetKind>& target);
// Pausing keeps each running timer's time left with its start stopped;
// resuming starts each stopped timer at the frame.
void pause_or_resume(SpawnManagerState& m, bool pause, std::int32_t frame);
void resume_update_timer(SpawnManagerState& m, std::int32_t frame);
void restart_after_player_load(SpawnManagerState& m, std::int32_t frame);

std::int32_t count_alive_spawns(const SpawnManagerState& m);
std::int32_t count_docked_spawns(const SpawnManagerState& m);
std::int32_t count_launching_spawns(const SpawnManagerState& m);

// The ids the record listens to: the current and queued entity targets,
// then every slot's spawn in slot order.
std::vector<std::uint64_t> expiry_names(const SpawnManagerState& m);
bool refers_to(const SpawnManagerState& m, std::uint64_t id);

}  // namespace sim::spawn_manager::manager_ops
