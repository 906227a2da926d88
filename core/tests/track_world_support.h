/*
 * Builds the fixture on which a Drive unit asks for paths and arms its track. World owns the
 * rules, the simulation, the frame inputs and the fakes. A test sets the answer fields, calls the
 * code under test with these parts, then reads the log and the unit's state. Both fakes write to
 * the same log, so the order of calls across them can be compared as one list.
 */
#pragma once

// A small world with one Drive unit on open ground, and fakes of the
// drive-track services and of the null destination, for the arming and
// path-request tests. Every fake call appends a line to one log.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "frame_test_support.h"
#include "live_object_support.h"
#include "null_destination_fake.h"
#include "path_grid_support.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/track_path.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world_movers/track_requests.h"

namespace track_world {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
using sim::world::track_arming::TrackCell;
using sim::world::track_arming::TrackFindPath;
using Log = std::vector<std::string>;
namespace tf = sim::locomotion::track_fresh;
namespace pb = sim::movement::path_batch;

inline constexpr std::uint64_t kUnit = 7;

inline std::string request_name(const pb::WaitingRequest& request) {
  return fmt::format("{}/{}", pb::request_kind(request), pb::request_payload(request));
}

// Answers come from the fields or are fixed in the method. Queries such as overlay_id and
// has_live_radio_contact answer without logging, so an expected log does not list them.
class FakeServices final : public sim::world::track_requests::TrackRequestServices {
 public:
  Log log;
  // Answers.
  bool gate_open = true;
  std::vector<std::uint8_t> entry_answers;  // one per cell test, the last repeats
  // Goes up with each cell test, also while entry_answers is empty, so set it back to 0 when
  // installing new answers halfway through a test.
  std::size_t entry_asked = 0;
  bool batch_takes = false;
  std::optional<std::int8_t> remembered_urgency;
  std::optional<pb::WaitingRequest> left_out;
  bool path_found = false;
  // The path a found search installs.
  std::vector<std::uint8_t> found_path;
  bool zones_ok = true;
  bool no_crate = true;
  // The overlay of every cell, unless the cell has its own.
  std::optional<std::int32_t> overlay;
  // An entry here wins over overlay. It can't express a cell without an overlay, so for a mixed
  // map leave overlay empty and list the cells that have one.
  std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> cell_overlays;
  bool idle_answer = true;
  bool launched = false;
  std::uint8_t ahead_answer = 0;
  // Holds the full requests, as the log line keeps only kind and payload.
  std::vector<TrackFindPath> searches;

  bool request_gate_open_for_cell(Simulation&, FrameInputs&, std::uint64_t, TrackCell cell) override {
    log.push_back(fmt::format("gate {} {}", cell.x, cell.y));
    return gate_open;
  }
  util::Result<void> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, TrackCell cell) override {
    log.push_back(fmt::format("uncloak {} {}", cell.x, cell.y));
    return {};
  }
  void foot_mark_remove_with(Simulation&, std::uint64_t, bool recalc) override {
    log.push_back(fmt::format("lift {}", recalc ? 1 : 0));
  }
  void foot_mark_put(Simulation&, std::uint64_t) override { log.push_back("put marks"); }
  void foot_mark_query_restore(Simulation&, std::uint64_t) override { log.push_back("restore marks"); }
  void play_foot_path_scold(Simulation&, FrameInputs&, std::uint64_t) override { log.push_back("scold"); }
  // Logs and records the request whether or not a path is found. A found search overwrites the
  // mover's path and resets the cursor, because an old cursor would start partway into the new
  // path; a failed one leaves the path as it was. The mover must be in the store.
  util::Result<bool> foot_find_path(Simulation& world, FrameInputs&, const TrackFindPath& request) override {
    log.push_back(fmt::format("find {}", request_name(request.kind)));
    searches.push_back(request);
    if (path_found) {
      auto& path = world.substrate.store.get_mut(request.request.mover)->navigation.path_replay;
      path.directions = found_path;
      path.cursor = 0;
    }
    return path_found;
  }
  bool defer_path_search(Simulation&, std::uint64_t, const pb::WaitingRequest& request) override {
    log.push_back(fmt::format("defer {}", request_name(request)));
    return batch_takes;
  }
  std::optional<std::int8_t> remembered_code2_urgency(const Simulation&, std::uint64_t) override {
    return remembered_urgency;
  }
  std::optional<pb::WaitingRequest> left_out_recursion(const Simulation&, std::uint64_t) override { return left_out; }
  util::Result<bool> foot_path_zone_precheck(Simulation&, std::uint64_t, const DriveCoord&) override {
    return zones_ok;
  }
  bool pickup_crate(Simulation&, FrameInputs&, std::uint64_t, TrackCell) override { return no_crate; }
  std::optional<std::int32_t> overlay_id(const Simulation&, std::int32_t x, std::int32_t y) override {
    const auto own = cell_overlays.find({x, y});
    return own != cell_overlays.end() ? std::optional<std::int32_t>(own->second) : overlay;
  }
  const sim::pathfinding::passability::TerrainObjectCellIndex* terrain_objects(const Simulation&) override {
    return nullptr;
  }
  std::uint8_t foot_can_enter_with_facts(Simulation&, std::uint64_t, ::map::cell_grid::NativeCellIdentity,
                                         const tf::EntryMoverFacts& facts) override {
    // With answers {0, 7} the first test gets 0 and each later one gets 7. The empty list has to
    // be caught first, since size() - 1 would wrap around.
    const std::uint8_t answer =
        entry_answers.empty() ? 0 : entry_answers[std::min(entry_asked, entry_answers.size() - 1)];
    ++entry_asked;
    log.push_back(fmt::format("enter {} -> {}", facts.value, answer));
    return answer;
  }
  void scatter_cell_objects(Simulation&, FrameInputs&, TrackCell cell, sim::movement::locomotor::MovementLayer,
                            std::optional<DriveCoord>, bool, bool) override {
    log.push_back(fmt::format("scatter {} {}", cell.x, cell.y));
  }
  std::optional<sim::occupancy::SpotCandidate> nearest_candidate(const Simulation&, std::uint64_t id) override {
    return sim::occupancy::SpotCandidate{id, 0, 0, std::nullopt};
  }
  bool allied(const Simulation&, sim::intern::InternedId, sim::intern::InternedId) override { return false; }
  void mission_override_movement_blocker(Simulation&, std::uint64_t, const tf::MovementBlocker&) override {
    log.push_back("blocker");
  }
  // Does nothing, so the unit's speed fractions stay as they were, and no log line shows the call.
  void publish_fresh_track_target(Simulation&, std::uint64_t, std::int32_t, TrackCell) override {}
  void clear_ion_blast_lift(Simulation&, std::uint64_t) override {}
  bool crate_mark_at(const Simulation&, TrackCell) override { return false; }
  void append_trigger_trace(Simulation&, std::uint8_t, std::uint64_t, TrackCell) override {}
  void track_apply_occupation(Simulation&, std::uint64_t, sim::locomotion::track_process::TrackFamily) override {
    log.push_back("occupy");
  }

  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {
    log.push_back("idle");
    return idle_answer;
  }
  bool spawn_manager_has_launched(const Simulation&, std::uint64_t) override { return launched; }
  util::Result<std::uint8_t> foot_can_enter_ahead(Simulation&, std::uint64_t, TrackCell cell, std::uint8_t octant,
                                                  std::int32_t) override {
    // fmt prints a std::uint8_t as a number and not as a character, so octant 2 appears as 2.
    log.push_back(fmt::format("ahead {} {} {}", cell.x, cell.y, octant));
    return ahead_answer;
  }
  bool has_live_radio_contact(const Simulation&, std::uint64_t) override { return false; }
  bool steady(const Simulation&, std::uint64_t) override { return true; }
  bool class_setter_represents(const Simulation&, std::uint64_t) override { return false; }
  bool destination_available(const Simulation&, std::uint64_t, const sim::components::NavTargetRef&) override {
    return false;
  }
  bool preflight_move(Simulation&, std::uint64_t, const sim::components::NavTargetRef&) override { return false; }
  void deferred_destination_follow_up(Simulation&, const sim::components::NavTargetRef&, std::uint64_t) override {}
  std::uint8_t can_fire_at_target(const Simulation&, std::uint64_t) override { return 2; }
  void team_scan_limit(Simulation&, std::uint64_t) override {}
  bool preflight_clear_target(Simulation&, std::uint64_t) override { return false; }
  void clear_target_follow_up(Simulation&, std::uint64_t) override {}
};

// Records the null destination it is asked for; answers nothing else.
class FakeNull final : public null_destination_fake::QuietNullDestination {
 public:
  // Keeps a reference, so the log has to outlive this object.
  explicit FakeNull(Log& log) : log_(log) {}
  void foot_null_destination(std::uint64_t) override { log_.push_back("null destination"); }

 private:
  Log& log_;
};

// A 12 by 12 open map; the unit stands at the centre of cell (5, 5) facing
// `direction`, its path and its track destination set, its type "TANK".
struct World {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({.seed = 3});
  FrameInputs inputs{rules, {}, 0, {}};
  FakeServices services;
  // Must stay declared after services, whose log it refers to, because members are built in
  // declaration order. The reference also means that a copied World would still log null
  // destinations into the first one.
  FakeNull null{services.log};

  // Sets neither facing nor path; a test does that with face() and path().
  World() {
    rules::object_type::ObjectType type;
    type.category = rules::object_type::ObjectCategory::Vehicle;
    type.id = "TANK";
    type.name = "TANK";
    rules.objects.push_back(std::move(type));
    // The 0 matches the index of the type just pushed, so this type must stay first in
    // rules.objects; type() relies on that too.
    rules.type_handles.insert_or_assign("TANK", rules.issue<rules::ruleset::TypeHandle>(0));
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(12, "............"));
    GameEntity& e = live_object::add(world, kUnit, EntityCategory::Unit);
    e.type_ref = world.interner.intern("TANK");
    e.position.put_world_xy({5 * 256 + 128, 5 * 256 + 128});
    sim::movement::locomotor::LocomotorState loco;
    loco.kind = LocomotorKind::Drive;
    loco.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
    e.locomotor = std::move(loco);
    // Has to come before the destination is stored, which is part of the track state.
    e.locomotor->ensure_installed_track_state();
    // Four cells along x from the unit, at the centre of cell (9, 5): 9 * 256 + 128 = 2432.
    e.locomotor->store_track_destination(false, DriveCoord{9 * 256 + 128, 5 * 256 + 128, 0});
  }

  // Looks the unit up anew on each call, so it must still be in the store.
  GameEntity& unit() { return *world.substrate.store.get_mut(kUnit); }
  rules::object_type::ObjectType& type() { return rules.objects.front(); }
  // A full turn is 65536, so the eight directions lie 8192 apart: direction 2 gives 16384 and 7
  // gives 57344. An 8 would wrap to 0 in the cast.
  void face(std::uint8_t direction) { unit().body_facing = {std::nullopt, std::uint16_t(direction * 8192), 0, 0, 0}; }
  void path(std::vector<std::uint8_t> directions) {
    unit().navigation.path_replay.directions = std::move(directions);
    unit().navigation.path_replay.cursor = 0;
  }
  sim::world::track_context::TrackMoveContext context(bool entry = true) {
    sim::world::track_context::TrackMoveContext c{kUnit, inputs};
    c.entry = entry;
    return c;
  }
  // Sets the frame counter and nothing else; no frame is simulated, so a test can jump to any
  // frame while the unit stays as it is.
  void frame(std::uint32_t f) { world.session.binary_frame = f; }
  // The false asks for the drive state and not the ship state, which matches the locomotor made in
  // the constructor.
  std::optional<sim::locomotion::track_process::TrackProgress> progress() {
    return unit().locomotor->track_progress(false);
  }
};

}  // namespace track_world
