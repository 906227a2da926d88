#pragma once

// A slave manager's record: the operations the rest of the world applies to
// it and the update that keeps the master's copy. The world keeps the record
// on its master (GameEntity::slave_manager) and saves it through the manager
// stores.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "sim/subsystem_records/slave_manager.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::slave_manager::manager_ops {

// The frame a state other than Ready records.
inline constexpr std::int32_t kNotReadyFrame = 2147483647;
// The pacing of the manager's turn and the pause after a refused deploy.
inline constexpr std::int32_t kTurnDelay = 10;
inline constexpr std::int32_t kFailedDeployDelay = 30;

// The slaves of the nodes that hold one, in node order.
std::vector<std::uint64_t> slaves(const SlaveManager& m);

void set_manager_state(SlaveManager& m, ManagerState state, std::int32_t frame);
// Replaces the node at the index; an index past the nodes changes nothing.
void store_slave_node(SlaveManager& m, std::size_t index, const SlaveNode& node);
void restart_turn_timer(SlaveManager& m, std::int32_t frame);
void delay_after_failed_deploy(SlaveManager& m, std::int32_t frame);
// The node at the index starts scanning for ore.
void send_out(SlaveManager& m, std::size_t index);
// The last node holding the slave loses it and waits the rebuild delay.
void lose_slave(SlaveManager& m, std::uint64_t slave, std::int32_t frame);
void restart_after_player_load(SlaveManager& m, std::int32_t frame);
// Stops the turn timer, keeping its duration (at least 1).
void suspend_work(SlaveManager& m);
// A stopped turn timer starts again at the frame.
void resume_after_emp(SlaveManager& m, std::int32_t frame);

// Applies the operation to the master's record; the master is marked changed
// only when the record changes. False when the master or its record is
// missing.
bool update_slave_manager(entity_store::EntityStore& store, std::uint64_t master,
                          const std::function<void(SlaveManager&)>& operation);
// Installs the record on the master (dropped when the master is missing),
// and takes it off again.
void install_slave_manager_record(entity_store::EntityStore& store, std::uint64_t master, const SlaveManager& record);
std::optional<SlaveManager> take_slave_manager_record(entity_store::EntityStore& store, std::uint64_t master);

}  // namespace sim::slave_manager::manager_ops
