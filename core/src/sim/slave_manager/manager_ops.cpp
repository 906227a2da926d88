/*
 * Changes slave manager records, either directly on a record passed by reference or through the
 * entity store by the master's id. The record operations touch only its state, nodes and turn
 * timer, and take the current frame from the caller. Those small operations can be run on a stored
 * record by passing them to update_slave_manager, which works on a copy and writes it back when it
 * differs.
 */
#include "sim/slave_manager/manager_ops.h"

#include <algorithm>
#include <optional>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::slave_manager::manager_ops {

std::vector<std::uint64_t> slaves(const SlaveManager& m) {
  std::vector<std::uint64_t> ids;
  for (const SlaveNode& node : m.nodes) {
    if (node.slave) ids.push_back(*node.slave);
  }
  return ids;
}

void set_manager_state(SlaveManager& m, ManagerState state, std::int32_t frame) {
  m.state = state;
  m.frame = frame;
}

void store_slave_node(SlaveManager& m, std::size_t index, const SlaveNode& node) {
  if (index < m.nodes.size()) m.nodes[index] = node;
}

void restart_turn_timer(SlaveManager& m, std::int32_t frame) {
  m.ai_timer = timer::CdTimer::started(frame, kTurnDelay);
}

void delay_after_failed_deploy(SlaveManager& m, std::int32_t frame) {
  m.ai_timer = timer::CdTimer::started(frame, kFailedDeployDelay);
}

void send_out(SlaveManager& m, std::size_t index) {
  if (index < m.nodes.size()) m.nodes[index].state = SlaveState::Scanning;
}

// The search runs from the back, so with two nodes holding the same id only the later one is
// cleared. Empty nodes never match, and an unknown slave changes nothing.
void lose_slave(SlaveManager& m, std::uint64_t slave, std::int32_t frame) {
  const auto last =
      std::find_if(m.nodes.rbegin(), m.nodes.rend(), [&](const SlaveNode& n) { return n.slave == slave; });
  if (last == m.nodes.rend()) return;
  *last = SlaveNode{std::nullopt, SlaveState::Dead, timer::CdTimer::started(frame, m.regen_rate)};
}

void restart_after_player_load(SlaveManager& m, std::int32_t frame) { m.ai_timer = timer::CdTimer::started(frame, 0); }

// The duration is kept whole, without subtracting frames already waited. The minimum of 1 matters
// after restart_after_player_load, which leaves a duration of 0.
void suspend_work(SlaveManager& m) {
  m.ai_timer = timer::CdTimer{timer::CdTimer::kStopped, std::max(m.ai_timer.duration, 1)};
}

// A running timer is left alone. A timer suspended with duration 10 and resumed at frame 500
// counts its 10 frames from 500.
void resume_after_emp(SlaveManager& m, std::int32_t frame) {
  if (m.ai_timer.start_frame == timer::CdTimer::kStopped) m.ai_timer.start_frame = frame;
}

bool update_slave_manager(entity_store::EntityStore& store, std::uint64_t master,
                          const std::function<void(SlaveManager&)>& operation) {
  const game_entity::GameEntity* e = store.get(master);
  if (e == nullptr || !e->slave_manager) return false;
  // The stored record is compared again after the operation, so the operation must not remove the
  // master or its record.
  SlaveManager record = *e->slave_manager;
  operation(record);
  if (record != *e->slave_manager) *store.get_mut(master)->slave_manager = std::move(record);
  return true;
}

void install_slave_manager_record(entity_store::EntityStore& store, std::uint64_t master, const SlaveManager& record) {
  if (game_entity::GameEntity* e = store.get_mut(master)) e->slave_manager.emplace(record);
}

std::optional<SlaveManager> take_slave_manager_record(entity_store::EntityStore& store, std::uint64_t master) {
  const game_entity::GameEntity* e = store.get(master);
  if (e == nullptr || !e->slave_manager) return std::nullopt;
  // Mutable access is taken only once a record is known to exist, so a master without one is not
  // touched.
  game_entity::GameEntity& held = *store.get_mut(master);
  std::optional<SlaveManager> taken = *held.slave_manager;
  held.slave_manager.reset();
  return taken;
}

}  // namespace sim::slave_manager::manager_ops
