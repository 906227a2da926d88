#pragma once

// A deployable vehicle turning into the building its type deploys into, and
// a building whose type undeploys turning back into its vehicle when it is
// sold as an undeploy. Both build the new object through the runtime
// construction, place it as a constructed object, carry the old object's
// standing over (health ratio, veterancy, group, selection, attack target,
// the objects that target it) and un-initialise the old object.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/game_entity/combat/attack_target.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::object_type {
struct ObjectType;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
struct UnlimboHosts;
}  // namespace sim::world::lifecycle

namespace sim::world::world_spawn::vehicle_deploy {

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Mission numbers the conversions queue or test.
inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionConstruction = 18;
inline constexpr std::int32_t kMissionSelling = 19;
inline constexpr std::uint8_t kRadioOverAndOut = 3;
// The sale kinds of an undeploy: ordered by the policy, or by a command.
inline constexpr std::uint8_t kUndeployByPolicy = 1;
inline constexpr std::uint8_t kUndeployByCommand = 3;

// The rule switches the conversions read. Which extension switches serve as
// these is not settled; all are off unless the caller turns them on.
struct DeploySwitches {
  // The deploy sound plays before the vehicle leaves (and may fall back to
  // the general deploy sound); off: after it, as a positioned sound.
  bool deploy_sound = false;
  // An undeployed unit that cannot be placed is removed too.
  bool undeploy_cleanup = false;
  // A computer house's ground forces stay where they are after its base is
  // deployed.
  bool keep_ground_forces = false;
};

// What the conversions reach of the motion, base planning, house, sound,
// radio, extension, production and special-ability systems. Calls run on
// the simulation thread with exclusive access to the world and may change
// it; the queued follow-ups a call leaves have been applied when it
// returns. The conversions look their objects up again after each call.
class DeployHost {
 public:
  virtual ~DeployHost() = default;

  // Special abilities: whether the vehicle may deploy or unload now.
  virtual bool can_deploy(const Simulation& world, std::uint64_t vehicle) const = 0;
  // Motion: whether the vehicle is moving; whether it is turning or moving
  // in this frame; starts a turn to the 16-bit facing.
  virtual bool is_moving(const Simulation& world, std::uint64_t vehicle) const = 0;
  virtual bool is_moving_now(const Simulation& world, std::uint64_t vehicle) const = 0;
  virtual void start_turn(Simulation& world, std::uint64_t vehicle, std::uint16_t facing) = 0;
  // Marks: lifts the vehicle's foot marks and clears its locomotor
  // occupation bits; puts both back.
  virtual void lift_marks(Simulation& world, std::uint64_t vehicle) = 0;
  virtual void put_marks(Simulation& world, std::uint64_t vehicle) = 0;
  // Base planning: whether the building type can stand at the origin for
  // the owner; moves units off the footprint.
  virtual bool can_place_building_at(const Simulation& world, const rules::object_type::ObjectType& type,
                                     intern::InternedId owner, Cell origin) const = 0;
  virtual void flush_for_placement(Simulation& world, const rules::object_type::ObjectType& type,
                                   intern::InternedId owner, Cell origin) = 0;
  // Houses: whether a computer house's base plan has no nodes; whether its
  // base plan could be recalculated for its country, difficulty and
  // profile; the base deployed at the origin (the house records it, its AI
  // base is refreshed and, unless kept, its ground forces move to it).
  virtual bool base_plan_empty(const Simulation& world, intern::InternedId owner) const = 0;
  virtual bool preflight_recalc(const Simulation& world, intern::InternedId owner) const = 0;
  virtual void base_deployed(Simulation& world, intern::InternedId owner, Cell origin, bool move_ground_forces) = 0;
  // Sounds: the house's refused-deploy notice; the deploy sound at the
  // coordinate, for the owner when `for_owner`, else positioned.
  virtual void refused_deploy_notice(Simulation& world, intern::InternedId owner) = 0;
  virtual void deploy_sound(Simulation& world, std::string_view sound, movement::ground_pose::WorldCoord at,
                            std::optional<intern::InternedId> for_owner) = 0;
  // Radio: the message from the object to its contact.
  virtual void transmit_to_contact(Simulation& world, std::uint64_t from, std::uint8_t message) = 0;
  // Extension modules: whether they allow the vehicle's deploy; the two
  // conversion events (old with new, then new with old).
  virtual bool deploy_allowed(Simulation& world, std::uint64_t vehicle) = 0;
  virtual void raise_conversion_events(Simulation& world, std::uint64_t from, std::uint64_t to) = 0;
  // Missions: queues the mission (deferred).
  virtual void queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) = 0;
  // Targeting: assigns (or, with none, clears) the object's attack target.
  virtual void assign_target(Simulation& world, std::uint64_t id,
                             const std::optional<combat::attack_target::TargetKind>& target) = 0;
  // What passes from the old object to the new: limpet attachments; after
  // the placement the slave manager, the unit voice and, when Onyx plays,
  // the Ivan bomb, the factory country and (undeploying) the pulse state.
  virtual void carry_limpets(Simulation& world, std::uint64_t from, std::uint64_t to) = 0;
  virtual void transfer_standing(Simulation& world, std::uint64_t from, std::uint64_t to, bool deploying) = 0;
  // Reveal tail: the building's discovery by its owner, the cloak set-up
  // of a placed object, the grand-opening flag.
  virtual void discover(Simulation& world, std::uint64_t building) = 0;
  virtual void initialize_cloak(Simulation& world, std::uint64_t id) = 0;
  virtual void set_grand_opening(Simulation& world) = 0;
  // Marks a computer house's building for the AI's repairs.
  virtual void mark_ai_repairable(Simulation& world, std::uint64_t building) = 0;
  // Production: the building's sale refund; credits for the house; starts
  // the building's sale as an undeploy of the kind (whether it started);
  // switches the building's light off; sends a unit to the target (false
  // when refused).
  virtual std::int32_t techno_refund(const Simulation& world, std::uint64_t building) const = 0;
  virtual void add_credits(Simulation& world, intern::InternedId owner, std::int32_t amount) = 0;
  virtual bool leave_sell_back(Simulation& world, std::uint64_t building, std::uint8_t kind) = 0;
  virtual void light_off(Simulation& world, std::uint64_t building) = 0;
  virtual bool set_unit_destination(Simulation& world, std::uint64_t unit,
                                    const combat::attack_target::TargetKind& target) = 0;
  // Whether the building carries the no-redeploy mark.
  virtual bool no_redeploy(const Simulation& world, std::uint64_t building) const = 0;
};

// Deploys the vehicle: true when the building stands, or when the vehicle
// started turning to its deploy direction (the caller tries again). The
// context carries the rules, the frame effects and the mark host of the
// placement and un-initialisation.
bool deploy_mcv(Simulation& world, std::uint64_t vehicle, const DeploySwitches& switches,
                lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts, DeployHost& host);

// Completes the undeploy of a sold building: the unit stands where the
// building stood (one cell right and down of a building of 3 by 3 or
// more) and the building is un-initialised in every case.
void finish_undeploy(Simulation& world, std::uint64_t building, const DeploySwitches& switches,
                     lifecycle::UninitContext& context, const lifecycle::UnlimboHosts& hosts, DeployHost& host);

// Starts the undeploy sale of a building: whether it started.
bool undeploy_building(Simulation& world, std::uint64_t building, bool by_policy, const rules::ruleset::RuleSet& rules,
                       DeployHost& host);

// A building entering its idle mode. A build-up plays when it is asked
// for, no map set-up is under way and the bypass is off: the body starts
// its build-up and the answer is Construction. Otherwise the body is
// finished at once and the answer is Guard. The caller queues the answer;
// none for an object that is not a stored building.
std::optional<std::int32_t> building_enter_idle_mode(Simulation& world, bool build_up, bool bypass, std::uint32_t frame,
                                                     std::uint64_t building);

}  // namespace sim::world::world_spawn::vehicle_deploy
