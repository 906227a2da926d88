#pragma once

// The world's side of the null-destination arms: what the drive-track arms
// ask of the world, answered from the world's own stores (navigation, the
// setter latch, the lift, deploy states, stored radio contacts, types, the
// terrain cells, the locomotor stops of the kinds it holds) and forwarded
// to NullDestinationServices for the subsystems the world does not hold
// yet.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "rules/locomotor_type.h"
#include "rules/mission_data.h"
#include "sim/movement/track_path.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::world_null_destination {

using movement::track_path::Cell;

// The operations of subsystems the world does not hold yet. Each is called
// synchronously and may change the world before the caller reads it again.
class NullDestinationServices {
 public:
  virtual ~NullDestinationServices() = default;
  // Follow-ups, appended to the world's call follow-up list in call order:
  // idle (kind 17), zone drop (kind 53), and the finish of a null
  // destination after the locomotor's own follow-ups (kind 5).
  virtual void queue_idle(std::uint64_t id) = 0;
  virtual void queue_zone_drop(std::uint64_t id) = 0;
  virtual void queue_null_destination_finish(std::uint64_t id) = 0;
  // The length of the world's call follow-up list.
  virtual std::size_t follow_up_count() const = 0;
  // The null destination of an infantryman, and a building's destination
  // set to none.
  virtual void set_infantry_null_destination(std::uint64_t id) = 0;
  virtual void set_building_destination_none(std::uint64_t id) = 0;
  // The object substrate's note that a lifted object's destination was
  // nulled.
  virtual void lifted_null_destination(std::uint64_t id) = 0;
  // The stops that belong to other locomotor processes: the walk path's
  // stop of a Walk or Mech locomotor (its error text), the fly orders' and
  // the jumpjet's stops (false when they lack their rules or map), and the
  // tunnel stop.
  virtual util::Result<void> walk_stop(std::uint64_t id) = 0;
  virtual bool fly_stop(std::uint64_t id) = 0;
  virtual bool jumpjet_stop(std::uint64_t id) = 0;
  virtual void tunnel_stop(std::uint64_t id) = 0;
  // Ends a running piggyback that may end; whether one ended.
  virtual bool try_end_piggyback(std::uint64_t id) = 0;
  // Lays a Drive locomotor over a teleporter.
  virtual void begin_drive_for_teleporter(std::uint64_t id) = 0;
  // The mission authority: assign exactly (none for no mission), queue
  // exactly.
  virtual void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) = 0;
  virtual void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) = 0;
  // Delivers a radio message from one object to another; the reply (1 yes,
  // 10 no).
  virtual std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) = 0;
  // Production: whether the building counts as a weapons factory.
  virtual bool is_weapons_factory(std::uint64_t id) const = 0;
  // The rule set's alternate-scan switch.
  virtual bool alternate_scan() const = 0;
  // A free cell for wheels near the dock in the movement zone, or none.
  virtual std::optional<Cell> nearby_wheel_cell(std::uint64_t dock, rules::locomotor_type::MovementZone zone) = 0;
  // The objects of a cell: the first object on its ground layer, and
  // whether a UnitRepair or Bunker structure stands there (`skip` left out),
  // from the occupancy list and the terrain objects.
  virtual std::optional<std::uint64_t> first_ground_object(Cell cell) const = 0;
  virtual bool repair_or_bunker_structure_at(Cell cell, std::uint64_t skip) const = 0;
};

// The world's NullDestinationHost: built for one call over the world, the
// rules and the services; owns nothing.
class WorldNullDestination final : public movement::track_path::NullDestinationHost {
 public:
  WorldNullDestination(Simulation& world, const rules::ruleset::RuleSet& rules, NullDestinationServices& services)
      : world_(world), rules_(rules), services_(services) {}

  std::int32_t frame() const override;
  const rules::object_type::ObjectType* type_of(const game_entity::GameEntity& entity) const override;
  bool nav_queue_empty(std::uint64_t id) const override;
  void clear_navcom(std::uint64_t id) override;
  void clear_nav_queue(std::uint64_t id) override;
  void clear_nav_list(std::uint64_t id) override;
  void clear_destination_path_head(std::uint64_t id) override;
  void idle_follow_up(std::uint64_t id) override { services_.queue_idle(id); }
  void zone_drop_follow_up(std::uint64_t id) override { services_.queue_zone_drop(id); }
  void set_infantry_null_destination(std::uint64_t id) override { services_.set_infantry_null_destination(id); }
  void set_building_destination_none(std::uint64_t id) override { services_.set_building_destination_none(id); }
  // The foot null destination over the world's store and the rules'
  // BlockagePathDelay.
  void foot_null_destination(std::uint64_t id) override;
  bool setter_force_reassign(std::uint64_t id) const override;
  void set_setter_force_reassign(std::uint64_t id, bool value) override;
  bool deploy_pinned(const game_entity::GameEntity& entity) const override;
  bool nav_com_names_attack_target(const game_entity::GameEntity& entity) const override;
  std::optional<movement::ground_pose::WorldXy> attack_target_point(
      const game_entity::GameEntity& entity) const override;
  void mission_assign_exact(std::uint64_t id, std::optional<rules::mission_data::MissionType> mission) override {
    services_.mission_assign_exact(id, mission);
  }
  void mission_queue_exact(std::uint64_t id, rules::mission_data::MissionType mission) override {
    services_.mission_queue_exact(id, mission);
  }
  std::optional<std::uint64_t> first_radio_contact(std::uint64_t id) const override;
  bool has_radio_contact(std::uint64_t id) const override;
  std::uint8_t transmit(std::uint64_t from, std::uint64_t to, std::uint8_t message) override {
    return services_.transmit(from, to, message);
  }
  bool is_weapons_factory(const game_entity::GameEntity& entity) const override;
  bool alternate_scan() const override { return services_.alternate_scan(); }
  bool harvester_can_dock_at(const rules::object_type::ObjectType& unit,
                             const rules::object_type::ObjectType& dock) const override;
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_wheel_cell(
      const game_entity::GameEntity& dock, rules::locomotor_type::MovementZone zone) override;
  bool lift_has_source(const game_entity::GameEntity& entity) const override;
  bool chrono_warp_latched(const game_entity::GameEntity& entity) const override;
  bool object_on_ground_at(std::int32_t x, std::int32_t y) const override;
  bool try_end_piggyback(std::uint64_t id) override { return services_.try_end_piggyback(id); }
  // Stops the object's locomotor by its kind, for a moving train engine
  // every car behind it first.
  std::expected<void, util::Error> locomotor_stop_moving(std::uint64_t id) override;
  void begin_drive_for_teleporter(std::uint64_t id) override { services_.begin_drive_for_teleporter(id); }
  bool repair_or_bunker_cell(const game_entity::GameEntity& entity) const override;

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  NullDestinationServices& services_;
};

// The object's stored radio contacts: the first contact (slot 0), the first
// slot that holds an object, and whether any does.
std::optional<std::uint64_t> first_contact(const game_entity::GameEntity& entity);
std::optional<std::uint64_t> first_live_contact(const game_entity::GameEntity& entity);
// Whether any stored contact slot holds an object.
bool has_live_contact(const game_entity::GameEntity& entity);
// The object's type by its name in its category; null when it does not
// resolve.
const rules::object_type::ObjectType* resolve_type(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                                   const game_entity::GameEntity& entity);

}  // namespace sim::world::world_null_destination
