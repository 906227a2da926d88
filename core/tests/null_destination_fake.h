/*
 * Implements the null-destination host with constant answers, so that the code which clears a
 * mover's destination can run without a simulation behind it. The class has no fields: each
 * clearing, queueing or assigning call returns without effect, and the queries give the same reply
 * before and after it. A test that expects a setter to change a later answer must therefore
 * override both and keep the value itself.
 */
#pragma once

// A null-destination host that answers every question neutrally and does
// nothing; tests derive from it and override the calls they record.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "sim/movement/track_path.h"
#include "util/error.h"

namespace null_destination_fake {

using sim::entity_store::GameEntity;

class QuietNullDestination : public sim::movement::track_path::NullDestinationHost {
 public:
  std::int32_t frame() const override { return 0; }
  // There is no type for any entity, so a test that takes a path depending on the type must
  // override this with a real one.
  const rules::object_type::ObjectType* type_of(const GameEntity&) const override { return nullptr; }
  // True is the neutral answer here: with no stored queue, the queue is empty both before and
  // after clear_nav_queue.
  bool nav_queue_empty(std::uint64_t) const override { return true; }
  void clear_navcom(std::uint64_t) override {}
  void clear_nav_queue(std::uint64_t) override {}
  void clear_nav_list(std::uint64_t) override {}
  void clear_destination_path_head(std::uint64_t) override {}
  void idle_follow_up(std::uint64_t) override {}
  void zone_drop_follow_up(std::uint64_t) override {}
  void set_infantry_null_destination(std::uint64_t) override {}
  void set_building_destination_none(std::uint64_t) override {}
  void foot_null_destination(std::uint64_t) override {}
  // Remains false after set_setter_force_reassign was called with true, because the setter below
  // keeps nothing.
  bool setter_force_reassign(std::uint64_t) const override { return false; }
  void set_setter_force_reassign(std::uint64_t, bool) override {}
  bool deploy_pinned(const GameEntity&) const override { return false; }
  bool nav_com_names_attack_target(const GameEntity&) const override { return false; }
  std::optional<sim::movement::ground_pose::WorldXy> attack_target_point(const GameEntity&) const override {
    return std::nullopt;
  }
  void mission_assign_exact(std::uint64_t, std::optional<rules::mission_data::MissionType>) override {}
  void mission_queue_exact(std::uint64_t, rules::mission_data::MissionType) override {}
  std::optional<std::uint64_t> first_radio_contact(std::uint64_t) const override { return std::nullopt; }
  bool has_radio_contact(std::uint64_t) const override { return false; }
  // The reply is the same for every sender, receiver and message, even though has_radio_contact
  // reports no contact.
  std::uint8_t transmit(std::uint64_t, std::uint64_t, std::uint8_t) override { return 10; }
  bool is_weapons_factory(const GameEntity&) const override { return false; }
  bool alternate_scan() const override { return false; }
  bool harvester_can_dock_at(const rules::object_type::ObjectType&,
                             const rules::object_type::ObjectType&) const override {
    return false;
  }
  std::optional<sim::movement::track_path::Cell> nearby_wheel_cell(const GameEntity&,
                                                                   rules::locomotor_type::MovementZone) override {
    return std::nullopt;
  }
  bool lift_has_source(const GameEntity&) const override { return false; }
  bool chrono_warp_latched(const GameEntity&) const override { return false; }
  bool object_on_ground_at(std::int32_t, std::int32_t) const override { return false; }
  bool try_end_piggyback(std::uint64_t) override { return false; }
  // Empty braces build an expected that holds success, so the caller goes on as if the stop
  // worked. To test the failure path, override this and return std::unexpected.
  std::expected<void, util::Error> locomotor_stop_moving(std::uint64_t) override { return {}; }
  void begin_drive_for_teleporter(std::uint64_t) override {}
  bool repair_or_bunker_cell(const GameEntity&) const override { return false; }
};

}  // namespace null_destination_fake
