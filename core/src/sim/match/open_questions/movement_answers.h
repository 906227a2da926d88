/*
 * Gathers what the movement code asks of a match into one object that inherits its answers from
 * many role classes. The host questions shown here are answered either with a fixed neutral value
 * or by handing out a service from one shared OpenHosts. That OpenHosts is built before the roles
 * that take a reference to it, and some of its services get pointers back to the object at the end
 * of construction. A request can so pass from the object to a service and return to a role of the
 * same object, which must therefore stay at one address.
 */
#pragma once

// The movement's neighbours of a match: its roles over the world's own
// movement hosts.

#include <optional>
#include <vector>

#include "sim/combat/detonation_anim.h"
#include "sim/combat/emp_recovery.h"
#include "sim/combat/emp_undeploy.h"
#include "sim/combat/fire_reach.h"
#include "sim/combat/garrison_damage.h"
#include "sim/combat/limbo_launch.h"
#include "sim/combat/onyx_cell_spread.h"
#include "sim/combat/onyx_emp.h"
#include "sim/combat/onyx_warhead_effects.h"
#include "sim/command/command_effects.h"
#include "sim/command/stop_neighbours.h"
#include "sim/house/world_houses.h"
#include "sim/lifecycle/fatal_lifecycle_stage.h"
#include "sim/lifecycle/lifecycle_roles.h"
#include "sim/match/open_questions/movement_roles.h"
#include "sim/match/open_questions/movement_services.h"
#include "sim/match/path_answers.h"
#include "sim/match/world_aircraft_attack.h"
#include "sim/match/world_attach_effects.h"
#include "sim/match/world_crush.h"
#include "sim/match/world_object_entry.h"
#include "sim/match/world_overlays.h"
#include "sim/match/world_trigger_explosion.h"
#include "sim/movement/foot_path.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/object_pass/infantry_turn.h"
#include "sim/pathfinding/core.h"
#include "sim/roles/crates_and_overlays.h"
#include "sim/roles/sight_and_discovery.h"
#include "sim/roles/tiberium_and_ice.h"
#include "sim/roles/transports_and_docks.h"
#include "sim/roles/triggers.h"
#include "sim/roles/weapons_and_damage.h"
#include "sim/strikes/follow_ups/world_follow_ups.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim_visit.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/vehicle_deploy.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "sim/world_movers/cliff_collapse.h"
#include "sim/world_movers/dropped_objects.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/infantry_arrival.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/object_falling.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/track_marks.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::match::open_questions {

namespace movement_wiring = world::movement_wiring;
namespace path_searches = world::path_searches;

// --- the world's movement wiring ---
class WorldMovementHosts : public virtual roles::MovementHosts {
 public:
  // Only binds the reference; the hosts must outlive this role, which reads them again on each
  // call.
  explicit WorldMovementHosts(OpenHosts& hosts) : hosts_(hosts) {}

  // The answer is a null pointer, not an empty index, so a caller has to test it before reading
  // through it.
  const pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation&) override {
    return nullptr;
  }
  std::vector<track_marks::CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t,
                                                    bool) const override {
    return {};
  }
  const pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  // The braces make an empty optional, so "no position" can be told apart from a cell;
  // stored_foot_neighbor below has no such way out and returns a default Cell.
  std::optional<foot_cell_process::Cell> foot_neighbor_position(const Simulation&, std::uint64_t) const override {
    return {};
  }
  foot_cell_process::Cell stored_foot_neighbor(const Simulation&, std::uint64_t) const override { return {}; }
  // The cell is dropped: after a store, stored_foot_neighbor still returns its default Cell, so
  // nothing may count on reading it back.
  void store_foot_neighbor(Simulation&, std::uint64_t, foot_cell_process::Cell) override {}
  void adjust_foot_neighbor_source(Simulation&, foot_cell_process::Cell, std::uint8_t) override {}
  movement::per_cell::CellEntryHost& cell_entry(Simulation&) override { return hosts_.cell_entry; }
  // An empty optional, not a size of 0 by 0.
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation&) const override { return {}; }
  infantry_arrival::InfantryArrivalNeighbours& infantry_arrival_services(Simulation&) override {
    return hosts_.infantry_arrival;
  }
  bool alternate_scan() const override { return false; }
  world_scatter::ScatterServices& scatter(Simulation&) override { return hosts_.scatter; }
  // The grid comes from the paths host, while bridges() above stays null; having one grid says
  // nothing about the other.
  const pathfinding::core::PathGrid* path_grid() const override { return hosts_.paths.grid(); }
  // The true is unconditional and no plane is rebuilt here.
  bool refresh_blocker_plane() override { return true; }
  const movement::foot_path::Code2ChainWorld* chain_world() const override { return &hosts_.chain_members; }
  // The path host, the search world, the path actions and the stop world are all the same paths
  // object, so state changed through the actions is seen by the const views too.
  const movement::foot_path::FootPathHost& foot_path_host() const override { return hosts_.paths; }
  const movement::foot_path::FootCoreSearchWorld& core_search_world() const override { return hosts_.paths; }
  std::optional<path_searches::OwnedKeyFacts> owned_key_facts(std::uint64_t) const override {
    // The optional is filled, with default facts, and the id is not looked at; returning nullopt
    // instead would be a different answer to the caller.
    return path_searches::OwnedKeyFacts{};
  }
  movement::foot_path::FootPathActions& foot_path_actions() override { return hosts_.paths; }
  movement::foot_path::FootStopWorld& stop_world() override { return hosts_.paths; }
  const movement_wiring::TrackSpeedNeighbours& track_speed_host() const override { return hosts_.speeds; }
  const movement_wiring::FootSpeedNeighbours& foot_speed_host() const override { return hosts_.speeds; }
  std::vector<std::uint64_t> track_followers(std::uint64_t) const override { return {}; }
  void count_batch_moved(Simulation&) override {}
  infantry_turn::InfantryTurnServices& infantry_turn_services(Simulation&) override { return hosts_.infantry_turn; }
  std::uint32_t scenario_init(const Simulation&) const override { return {}; }
  // Lift, drop and building entry.
  dropped_objects::DroppedObjectsServices& dropped_objects_services(Simulation&) override { return hosts_.dropped; }
  // This is hosts_.entry, a different member from the hosts_.cell_entry that cell_entry() hands
  // out; the constructor below links only entry to the removal role.
  building_infiltration::BuildingInfiltrationServices& building_infiltration_services(Simulation&) override {
    return hosts_.entry;
  }

 private:
  OpenHosts& hosts_;
};

// Holds the hosts ahead of the roles that hand them out.
struct OpenHostsHolder {
  // Must be a base listed before the roles, not a member of the derived class: members are
  // constructed after all bases, so the roles would be given hosts that do not exist yet. It is
  // also destroyed after them.
  OpenHosts hosts;
};

// The movement's neighbours of a match: every role above; the follow-ups
// go to the match's call follow-up container.
class OpenMovementAnswers : private OpenHostsHolder,
                            public movement_wiring::MovementNeighbours,
                            public OpenMovementRadio,
                            public OpenMovementMissions,
                            public house::WorldMovementHouses,
                            public OpenMovementTriggers,
                            public OpenCratesAndOverlays,
                            public OpenWeaponsAndDamage,
                            public combat::fire_reach::WorldFireReach,
                            public OpenSoundsAndAnimations,
                            public OpenMovementExtensionModules,
                            public OpenSightAndDiscovery,
                            public OpenObjectEntry,
                            public world_object_entry::WorldObjectEntry,
                            public OpenTransportsAndDocks,
                            public OpenLocomotorProcesses,
                            public OpenCellSearches,
                            public world::follow_ups::WorldFollowUps,
                            public OpenDisplayLayers,
                            public OpenTiberiumAndIce,
                            public OpenObjectLifecycle,
                            public world::lifecycle::WorldObjectRemoval,
                            public WorldMovementHosts {
 public:
  // Bases are built in the order of the class's base list, whatever the order written here, so
  // moving OpenHostsHolder down that list would break the roles that take hosts. WorldObjectEntry
  // shares the paths object that the path answers use.
  OpenMovementAnswers(Simulation& world, const rules::ruleset::RuleSet& rules,
                      world::follow_ups::CallFollowUps& follow_ups)
      : OpenHostsHolder{OpenHosts(world, rules)},
        OpenCratesAndOverlays(world, rules),
        WorldFireReach(rules),
        OpenSoundsAndAnimations(hosts),
        OpenObjectEntry(hosts),
        WorldObjectEntry(hosts.paths, rules),
        OpenTransportsAndDocks(hosts),
        OpenLocomotorProcesses(hosts),
        WorldFollowUps(follow_ups),
        WorldMovementHosts(hosts) {
    // The loop goes over pointers so that the services' own links are set, not copies of them. A
    // further service with such a link has to be added here.
    for (UninitThrough* through : {&hosts.infantry_arrival.uninit_through, &hosts.infantry_turn.uninit_through,
                                   &hosts.dropped.uninit_through, &hosts.entry.uninit_through}) {
      // Set in the body, when every base is complete; the conversion of this picks the matching
      // base inside the object.
      through->removal = this;
    }
    hosts.infantry_arrival.idle_through.missions = this;
    hosts.infantry_turn.idle_through.missions = this;
  }
  // The services point at this object.
  OpenMovementAnswers(const OpenMovementAnswers&) = delete;
  // Declaring the copies deleted also keeps the compiler from generating moves, so the links set
  // above cannot be left pointing at another object.
  OpenMovementAnswers& operator=(const OpenMovementAnswers&) = delete;

 protected:
  // The removal role gets this same object back, and with it the same roles and hosts, not a
  // second set.
  movement_wiring::MovementNeighbours& removal_neighbours() override { return *this; }
};

}  // namespace sim::match::open_questions
