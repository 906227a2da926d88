#pragma once

// A capture manager's record: its creation with its controller, the
// operations capture, release, expiry and house defeat apply to it, and the
// counts the targeting and presentation read. The world keeps the record on
// its controller (GameEntity::capture_manager) and saves it through the
// manager stores.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/subsystem_records/capture_manager.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::entity_store {
class EntityStore;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::capture_manager::manager_ops {

// The frames until a new manager's first overload check.
inline constexpr std::int32_t kFirstOverloadCheck = 30;

// A new record for an object of the type, or none: its first weapon's
// warhead must take control. Without the expansion a controller holds one
// victim; otherwise the weapon's damage is the limit.
std::optional<CaptureManagerState> init_capture_manager(const rules::object_type::ObjectType& type,
                                                        const rules::ruleset::RuleSet& rules);

// The new object's manager, when its type takes control.
void install_capture_manager(game_entity::GameEntity& entity, const rules::object_type::ObjectType& type,
                             const rules::ruleset::RuleSet& rules);

void add_node(CaptureManagerState& m, std::uint64_t victim);
// Removes the node at the index when it names the victim.
void remove_node_of(CaptureManagerState& m, std::size_t index, std::uint64_t victim);
void remove_node(CaptureManagerState& m, std::size_t index);
// Every node of the gone victim goes; the others keep their order.
void drop_expired_victim(CaptureManagerState& m, std::uint64_t victim);

// The node count, at most the i32 maximum.
std::int32_t count(const CaptureManagerState& m);
std::vector<std::uint64_t> victims(const CaptureManagerState& m);
bool is_mind_controlled(const MindControlLink& link);

// Applies the operation to the controller's record; the controller is marked
// changed only when the record changes. False when the controller or its
// record is missing.
bool update_capture_manager(entity_store::EntityStore& store, std::uint64_t controller,
                            const std::function<void(CaptureManagerState&)>& operation);
std::optional<std::int32_t> capture_effective_count(const entity_store::EntityStore& store, std::uint64_t controller);
// A limited controller that holds its limit picks no new victim.
bool capture_manager_is_full(const entity_store::EntityStore& store, std::uint64_t controller);

}  // namespace sim::capture_manager::manager_ops
