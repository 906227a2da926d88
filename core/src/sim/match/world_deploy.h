#pragma once

// A vehicle's deploy and a building's undeploy over the world's modules:
// the motion queries and the locomotor's turn, the foot marks, the site
// check, the deploy sound, the radio, the mission queue and the target
// setter, the limpets, the owner's discovery, the house's credits and the
// unit's destination. Everything else keeps its open answer
// (open_questions::OpenDeploy).

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/world/world_spawn/vehicle_deploy.h"

namespace sim::world::movement_wiring {
class WorldModuleServices;
}
namespace sim::combat::onyx_emp {
class EmpNeighbours;
}
namespace sim::combat::emp_undeploy {
class SparkleTypes;
}

namespace sim::match::world_deploy {

using world::Simulation;
using world::world_spawn::vehicle_deploy::Cell;

// Borrows the frame's module services for as long as it lives.
class WorldDeploy final : public world::world_spawn::vehicle_deploy::DeployHost {
 public:
  // With the EMP's neighbours and the sparkles' animations, an undeploy
  // under Onyx carries the building's EMP over to the unit; without them it
  // passes nothing.
  explicit WorldDeploy(world::movement_wiring::WorldModuleServices& module,
                       combat::onyx_emp::EmpNeighbours* emp = nullptr,
                       const combat::emp_undeploy::SparkleTypes* sparkles = nullptr)
      : module_(module), emp_(emp), sparkles_(sparkles) {}

  bool can_deploy(const Simulation& world, std::uint64_t vehicle) const override;
  // The motion query's moving answer; an undetermined one is not moving.
  bool is_moving(const Simulation& world, std::uint64_t vehicle) const override;
  // The locomotor's ready state at the frame, with the owner's speed.
  bool is_moving_now(const Simulation& world, std::uint64_t vehicle) const override;
  // The turn the vehicle's locomotor kind makes.
  void start_turn(Simulation& world, std::uint64_t vehicle, std::uint16_t facing) override;
  // The foot marks, with their raw occupation bits and track cell.
  void lift_marks(Simulation& world, std::uint64_t vehicle) override;
  void put_marks(Simulation& world, std::uint64_t vehicle) override;
  // The build-site check of the type's foundation for the owner.
  bool can_place_building_at(const Simulation& world, const rules::object_type::ObjectType& type,
                             intern::InternedId owner, Cell origin) const override;
  void flush_for_placement(Simulation& world, const rules::object_type::ObjectType& type, intern::InternedId owner,
                           Cell origin) override;
  bool base_plan_empty(const Simulation& world, intern::InternedId owner) const override;
  bool preflight_recalc(const Simulation& world, intern::InternedId owner) const override;
  void base_deployed(Simulation& world, intern::InternedId owner, Cell origin, bool move_ground_forces) override;
  void refused_deploy_notice(Simulation& world, intern::InternedId owner) override;
  // A plain sound event: for the owner's house, or at the coordinate.
  void deploy_sound(Simulation& world, std::string_view sound, movement::ground_pose::WorldCoord at,
                    std::optional<intern::InternedId> for_owner) override;
  void transmit_to_contact(Simulation& world, std::uint64_t from, std::uint8_t message) override;
  bool deploy_allowed(Simulation& world, std::uint64_t vehicle) override;
  void raise_conversion_events(Simulation& world, std::uint64_t from, std::uint64_t to) override;
  // Through the mission authority at the frame; a refused queue changes
  // nothing.
  void queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) override;
  // Through the represented mission's target setter; a refused or failed
  // assignment is logged and changes nothing more.
  void assign_target(Simulation& world, std::uint64_t id,
                     const std::optional<combat::attack_target::TargetKind>& target) override;
  // The new object takes the old one's limpet record.
  void carry_limpets(Simulation& world, std::uint64_t from, std::uint64_t to) override;
  void transfer_standing(Simulation& world, std::uint64_t from, std::uint64_t to, bool deploying) override;
  // The owner discovers the building with its own network bit.
  void discover(Simulation& world, std::uint64_t building) override;
  void initialize_cloak(Simulation& world, std::uint64_t id) override;
  void set_grand_opening(Simulation& world) override;
  void mark_ai_repairable(Simulation& world, std::uint64_t building) override;
  std::int32_t techno_refund(const Simulation& world, std::uint64_t building) const override;
  // The house's credits grow by the amount (wrapping); an unknown house
  // gets nothing.
  void add_credits(Simulation& world, intern::InternedId owner, std::int32_t amount) override;
  bool leave_sell_back(Simulation& world, std::uint64_t building, std::uint8_t kind) override;
  void light_off(Simulation& world, std::uint64_t building) override;
  // The unit's destination setter; an error of the movement is logged and
  // counts as refused.
  bool set_unit_destination(Simulation& world, std::uint64_t unit,
                            const combat::attack_target::TargetKind& target) override;
  bool no_redeploy(const Simulation& world, std::uint64_t building) const override;

 private:
  world::movement_wiring::WorldModuleServices& module_;
  combat::onyx_emp::EmpNeighbours* emp_;
  const combat::emp_undeploy::SparkleTypes* sparkles_;
};

}  // namespace sim::match::world_deploy
