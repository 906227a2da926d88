#pragma once

// Tube and underground travel wired into the world's movement: the tunnel
// locomotor's host, the underground step's and the tube turn's services
// over the world's stores and modules, and the entries the movement road
// and the hover take into a tube. What needs a subsystem the world does
// not hold yet goes to MovementNeighbours. Everything here is built for one
// call and owns nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/game_entity/motion/tube_movement.h"
#include "sim/movement/tunnel_process.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/tube_travel.h"
#include "sim/world_movers/underground_travel.h"

namespace sim::world::movement_wiring {

// The tunnel locomotor's neighbours over the world: positions, heights,
// types, marks, cell flags, burrowing, sounds and the cell arrival from the
// world's stores and modules; zones, nearby cells, animations, sight and
// smoke from the neighbours.
class WorldTunnelHost final : public movement::tunnel_process::TunnelHost {
 public:
  explicit WorldTunnelHost(WorldModuleServices& services)
      : services_(services), world_(services.world()), neighbours_(services.neighbours()) {}

  std::optional<DriveCoord> location(std::uint64_t object) override;
  std::int32_t height(std::uint64_t object) override;
  std::optional<std::int32_t> type_rot(std::uint64_t object) override;
  std::optional<std::int32_t> type_strength(std::uint64_t object) override;
  std::int32_t current_speed(std::uint64_t object) override;
  bool move_refused(std::uint64_t object) override;
  std::int32_t ground_surface_z_at(std::int32_t x, std::int32_t y) override;
  std::int32_t supported_ground_z_at(std::int32_t x, std::int32_t y) override;
  void set_location_marked(std::uint64_t object, const DriveCoord& at) override;
  void remove_occupation_marks(std::uint64_t object) override;
  std::optional<DriveCoord> target_coords(const NavTargetRef& target) override;
  bool cell_has_bridge(movement::tunnel_process::Cell cell) override;
  bool cell_allows_burrowing(movement::tunnel_process::Cell cell) override;
  bool foot_should_be_on_bridge(std::uint64_t object) override;
  bool zone_context_covers(std::uint32_t mask) override;
  bool normal_reachable(movement::tunnel_process::Cell source, movement::tunnel_process::Cell target) override;
  bool cell_in_playfield(movement::tunnel_process::Cell cell) override;
  std::optional<std::int32_t> estimate_zone_cost(movement::tunnel_process::Cell source,
                                                 movement::tunnel_process::Cell target) override;
  std::optional<movement::tunnel_process::Cell> nearby_surfacing_cell(movement::tunnel_process::Cell around,
                                                                      bool in_zone) override;
  void queue_destroy(std::uint64_t object) override;
  std::optional<std::pair<movement::tunnel_process::GivenName, movement::tunnel_process::GivenName>> onyx_dig_names(
      std::uint64_t object, bool dig_in) override;
  void play_sound(std::uint64_t object, std::string_view sound) override;
  util::Result<void> spawn_anim(std::string_view name, std::int16_t cell_x, std::int16_t cell_y,
                                std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level) override;
  void detach_all(std::uint64_t object) override;
  void reveal_sight(std::uint64_t object) override;
  util::Result<void> tunnel_digging(std::uint64_t object) override;
  util::Result<void> per_cell_process(std::uint64_t object) override;
  bool frame_follow_up_pending() override;
  void deselect_if_shrouded(std::uint64_t object) override;
  void retire_damage_smoke(std::uint64_t object) override;

 private:
  WorldModuleServices& services_;
  Simulation& world_;
  MovementNeighbours& neighbours_;
};

// The underground step's services over the world: the marks, the
// playfield, the tunnel locomotor's operations and the destruction's
// damage call are the world's; the entry test and the nearby-cell search
// go to the neighbours.
class WorldUndergroundServices final : public underground_travel::UndergroundTravelServices {
 public:
  explicit WorldUndergroundServices(WorldModuleServices& services)
      : services_(services), neighbours_(services.neighbours()) {}

  util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    return neighbours_.tunnel_mover_can_enter(world, id, at);
  }
  bool cell_in_playfield(const Simulation& world, underground_travel::Cell cell) const override;
  std::optional<underground_travel::Cell> nearby_passable_cell(const Simulation& world, std::uint64_t id,
                                                               const DriveCoord& around, bool in_zone) override {
    return neighbours_.nearby_arrival_cell(world, id, around, in_zone);
  }
  StepResult<> receive_own_health_c4(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void tunnel_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& to) override;
  std::int32_t tunnel_height(const Simulation& world, std::uint64_t id) const override;
  void tunnel_dig_effects(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) override;
  void techno_mark_after_object(Simulation& world, std::uint64_t id) override;
  void foot_place_down(Simulation& world, std::uint64_t id) override;

 private:
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
};

// The tube turn's services over the world: marks, the walk stop, the
// pending order, motion, the scatter, locations, raw marks, the cell
// arrival, the infantry spot and the immediate walk destination are the
// world's; the entry answer, the null destination and the discovery go to
// the neighbours.
class WorldTubeServices final : public tube_travel::TubeTravelServices {
 public:
  explicit WorldTubeServices(WorldModuleServices& services) : services_(services), neighbours_(services.neighbours()) {}

  void foot_mark_remove(Simulation& world, std::uint64_t id) override { services_.foot_mark_remove(world, id); }
  util::Result<void> walk_stop_moving(Simulation& world, std::uint64_t id) override;
  void queue_null_destination(Simulation&, std::uint64_t id) override { neighbours_.queue_walk_null_destination(id); }
  util::Result<std::int32_t> foot_can_enter_own_cell(Simulation& world, std::uint64_t id) override;
  StepResult<> complete_pending_order(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool is_moving(const Simulation& world, std::uint64_t id) const override;
  StepResult<std::uint8_t> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at) override;
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    services_.foot_set_location(world, id, at);
  }
  void foot_mark_put(Simulation& world, std::uint64_t id) override { services_.foot_mark_put(world, id); }
  void object_raw_receiver_at(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& at) override;
  StepResult<std::uint8_t> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    return services_.per_cell_process(world, inputs, id, 1);
  }
  std::optional<std::uint8_t> place_infantry_in_ground_cell(Simulation& world, std::uint64_t id, std::uint16_t x,
                                                            std::uint16_t y) override;
  util::Result<void> foot_force_immediate_destination(Simulation& world, std::uint64_t id,
                                                      const DriveCoord& at) override;
  void update_discovery_from_shroud(Simulation& world, FrameInputs& inputs, std::uint64_t id) override {
    neighbours_.update_discovery_from_shroud(world, inputs, id);
  }

 private:
  WorldModuleServices& services_;
  MovementNeighbours& neighbours_;
};

// Moves the object to the point; an object whose occupation marks are down
// has them lifted before and put back after, one whose marks are up keeps
// them up.
void foot_set_location_marked(Simulation& world, std::uint64_t id, const DriveCoord& at, WorldModuleServices& services);

// The tunnel locomotor's view of the world for one call.
movement::tunnel_process::TunnelWorld tunnel_world(WorldModuleServices& services, WorldTunnelHost& host);

// The tube entries over the world's tube host: a Drive or Ship mover's
// drive-track entry, and a walking or hovering mover's head step and entry.
util::Result<bool> track_tube_head(WorldModuleServices& services, std::uint64_t id);
util::Result<bool> walk_tube_head(WorldModuleServices& services, std::uint64_t id);
util::Result<std::int32_t> enter_walk_or_hover_tube(WorldModuleServices& services, std::uint64_t id);

// The tube turn as the object turn reads it: processed when the tube
// handled the object, the cell flag set when an arrival or scatter of the
// turn raised a flag; it reports no ground value and never a vanished
// object.
StepResult<object_turn::MovementOutcome> tube_turn_movement(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                            WorldModuleServices& services);

}  // namespace sim::world::movement_wiring
