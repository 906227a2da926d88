/*
 * Lets a test drive a unit's arrival at a cell and read what happened as a list of text lines. One
 * Fake object plays many roles at once: its role getters return the object itself, so the roles
 * share one log, one pending flag and one set of answer fields. A test installs the fake in its
 * Simulation, sets the fields, runs the arrival and compares the log. Installing comes first,
 * because the fake reaches the world through the pointer stored there when it removes an entity or
 * interns a name.
 */
#pragma once

// A recording fake of the arrival's services, its cell-entry and crush
// neighbours and the world's follow-up list, for the arrival tests. Every
// call that changes the world appends a line to the log; a call that queues
// follow-ups marks them pending, and applying them logs "apply". An
// infantryman's arrival runs on a quiet stand-in of its services; the
// infantry arrival fake gives it recording ones.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fmt/format.h"
#include "map/resolved_terrain/grid.h"
#include "neutral_houses.h"
#include "neutral_missions.h"
#include "neutral_overlays.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/match/open_questions/movement_roles.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/per_cell.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/cell_arrival.h"
#include "sim/world_movers/infantry_arrival.h"

namespace arrival_fake {

using sim::intern::InternedId;
using sim::movement::locomotor::MovementLayer;
using sim::movement::per_cell::Cell;
using sim::world::Simulation;
using sim::world::foot_cell_process::TagEventRecord;
using sim::world::foot_cell_process::TiberiumDamage;
using sim::world::foot_cell_process::WorldCoord;
using sim::world::foot_cell_process::ZoneWatch;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using Lines = std::vector<std::string>;
namespace pc = sim::movement::per_cell;
namespace bc = sim::movement::bump_crush;
namespace ia = sim::world::infantry_arrival;

// Gives the "x,y" form used for cells throughout the log, so the cell (5, 6) reads "5,6".
inline std::string cell_text(Cell c) { return fmt::format("{},{}", c.x, c.y); }

// Stands in for the whole infantry arrival of an infantryman that has
// nothing to do at its cell: every step before the sabotage finds nothing,
// and the sabotage, reached only when it arrived, ends the arrival with
// `flag`, logged as "infantry arrival <id> true".
class QuietInfantryArrival final : public sim::world::infantry_arrival::InfantryArrivalServices {
 public:
  // Keeps references to its three arguments, which must outlive it. The flag is read when the
  // sabotage step runs, so a test may still change it after construction.
  QuietInfantryArrival(sim::world::foot_cell_process::FootCellServices& foot, Lines& log, const bool& flag)
      : foot_(foot), log_(log), flag_(flag) {}

  // Returns the services it was given, so the foot part of an infantry arrival logs into the same
  // list as a vehicle's.
  sim::world::foot_cell_process::FootCellServices& foot_cell(Simulation&) override { return foot_; }
  bool is_1x1_with_undeploy(const Simulation&, const FrameInputs&, std::uint64_t) const override { return false; }
  StepResult<ia::VehicleCapture> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t,
                                                      std::uint64_t) override {
    // A default-constructed outcome, as in the building entry below; neither leaves a line in the
    // log.
    return ia::VehicleCapture{};
  }
  void uninit(Simulation&, FrameInputs&, std::uint64_t) override {}
  bool building_can_be_occupied_by(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<> add_garrison_occupant(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  StepResult<> turn_away_from_building(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override { return {}; }
  // Unlike the method of the same name in Fake, this writes no line and does not follow the eaten
  // knob.
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  ia::AdmissionAnswer infantry_per_cell_building_admission(const Simulation&, std::uint64_t) override { return {}; }
  StepResult<ia::EntryOutcome> infantry_per_cell_building_entry(Simulation&, FrameInputs&, std::uint64_t,
                                                                std::uint64_t) override {
    return ia::EntryOutcome{};
  }
  void infantry_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override {}
  // Succeeds without a line, whereas the scatter of Fake logs one and fails.
  std::expected<void, util::Error> scatter(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  std::int32_t transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override { return 0; }
  std::int32_t transmit(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, std::int32_t) override { return 0; }
  void transmit_object_message_to_contact(Simulation&, FrameInputs&, std::uint64_t, std::int32_t) override {}
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override {
    return std::nullopt;
  }
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return false; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, InternedId) override {
    return false;
  }
  StepResult<> board_passenger(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t, bool) override { return {}; }
  StepResult<ia::EntryOutcome> c4_sabotage(Simulation&, FrameInputs&, std::uint64_t id) override {
    // The one line this class writes itself. It comes ahead of the answer, so it shows where in
    // the sequence the infantry steps reached their end.
    log_.push_back(fmt::format("infantry arrival {} true", id));
    // The first value is fixed at true and the second is the flag as it stands at this moment.
    return ia::EntryOutcome{true, flag_};
  }
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }

 private:
  sim::world::foot_cell_process::FootCellServices& foot_;
  Lines& log_;
  // A reference and not a copy, so it follows infantry_flag of the Fake that owns this object.
  const bool& flag_;
};

namespace oq = sim::match::open_questions;

// The roles the per-cell processes ask answer neutrally unless the fake
// overrides them below.
struct Fake : sim::world::cell_arrival::CellArrivalServices,
              oq::OpenTiberiumAndIce,
              oq::OpenWeaponsAndDamage,
              oq::OpenSightAndDiscovery,
              neutral_overlays::NeutralCratesAndOverlays,
              oq::OpenMovementTriggers,
              oq::OpenMovementExtensionModules,
              oq::OpenMovementMissions,
              neutral_missions::NeutralMovementMissions,
              oq::OpenFollowUps,
              neutral_houses::NeutralMovementHouses,
              oq::OpenDisplayLayers,
              pc::CellEntryHost,
              bc::CrushHost,
              bc::CrushSoundHost,
              sim::world::frame_hosts::FollowUpHost {
  // Lines in call order, shared by the roles and by the quiet infantry services. Nothing here
  // clears it, so a test that runs two arrivals on one fake sees both.
  Lines log;
  // Set by queue() and cleared when the follow-ups are applied. Lines written through say() leave
  // it alone.
  bool pending = false;

  // Knobs of the foot per-cell process.
  bool tiberium_on = false;
  bool tiberium_height = false;
  // Has three states: true, false and no answer. It starts at false, so a test must reset it to
  // get the empty one.
  std::optional<bool> proof = false;
  bool weapon_ability = false;
  // Empty means that no damage is reported under the unit. The value is handed out without a log
  // line.
  std::optional<TiberiumDamage> tiberium;
  // Makes a direct damage call clear object_alive, so a test can see what the arrival does once
  // its own unit has died on the way.
  bool damage_kills = false;
  std::optional<std::string> visceroid;
  std::optional<Cell> neighbor;
  // Both an input and a result: a test may set it beforehand, and store_foot_neighbor overwrites
  // it during the run.
  Cell stored_neighbor;
  bool overlay_grid = true;
  // Tag number by cell, with x first and y second in the key. A cell that is not entered has no
  // tag.
  std::map<std::pair<int, int>, std::uint32_t> tags;
  // Pairs of tag and event number. A tag placed on a cell answers no event until its pair is
  // entered here as well.
  std::set<std::pair<std::uint32_t, std::int32_t>> tag_events;
  bool agent = false;
  std::optional<std::pair<std::int32_t, std::int32_t>> local_size;
  std::vector<ZoneWatch> zones;
  // Starts at true, and an empty value is a third answer. It is the same for each pair of cells
  // asked about.
  std::optional<bool> connected = true;
  bool module_lines = false;
  bool aircraft_leaves = false;
  std::optional<InternedId> local_house;
  bool selected = false;
  bool human = false;
  // Can hold an error in place of the answer, which lets a test make the shroud query fail.
  std::expected<bool, util::Error> shrouded = false;

  // Knobs of the vehicle arrival.
  bool merges = false;
  bool eaten = false;
  std::optional<std::int32_t> tunnel;
  bool tunnel_open = false;
  bool tunnel_takes = false;
  bool absorbs = false;
  bool docks = false;
  // Takes precedence over docks: when set, the docking call fails whatever the other knob says.
  bool dock_fails = false;
  std::optional<std::int32_t> passengers;
  std::optional<bool> ice;
  // One verdict for whichever cell is asked about. The cell shows up in the log, not in the
  // answer.
  std::uint8_t verdict = 0;
  // Set from the start, and logged as "#9" where it is passed on as the warhead. Resetting it
  // gives the case with no such warhead.
  std::optional<InternedId> c4 = InternedId{9};
  // Ids of the victims whose crushing is vetoed; the crusher plays no part in the answer.
  std::set<std::uint64_t> vetoes;
  bool infantry_flag = false;
  // Bound to this very object, its log and its flag. The Fake therefore has to stay where it was
  // built, as in a copy these references would still name the first object.
  QuietInfantryArrival quiet_infantry{*this, log, infantry_flag};

  // Null until install() has run. remove() and intern_upper() dereference it without a check.
  Simulation* world = nullptr;

  // Ties the two together in both directions: the fake remembers the world, and the world asks the
  // fake about pending follow-ups. The world keeps a plain pointer, so the fake must live as long
  // as the world may use it.
  void install(Simulation& w) {
    world = &w;
    w.hosts.follow_ups = this;
  }
  void say(std::string line) { log.push_back(std::move(line)); }
  // For calls that leave follow-up work behind. After queue("sensor") the log ends in "sensor" and
  // pending is true, so the arrival can find out that it has to apply the follow-ups, which then
  // adds "apply".
  void queue(std::string line) {
    say(std::move(line));
    pending = true;
  }
  // Takes an entity out of the cell occupancy and then out of the store. An id that is not in the
  // store is ignored, so removing twice does no harm.
  void remove(std::uint64_t id) {
    const auto* e = world->substrate.store.get(id);
    if (e == nullptr) return;
    // The layer has to match the one the entity stands on, since occupancy is kept per layer and a
    // unit on a bridge is not listed on the ground below it.
    const auto layer = e->on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
    // Comes before the removal from the store, because the position is read through a pointer to
    // the stored entity.
    world->substrate.occupancy.remove_on_layer(e->position.rx, e->position.ry, id, layer);
    world->substrate.store.remove(id);
  }

  // FollowUpHost.
  bool follow_ups_pending(const Simulation&) const override { return pending; }
  // Only notes the call and clears the flag; the queued work itself is not carried out. The place
  // of "apply" among the other lines shows when the arrival asked for it.
  StepResult<> apply_world_follow_ups(Simulation&, FrameInputs&) override {
    say("apply");
    pending = false;
    return {};
  }

  // FootCellServices and its roles.
  sim::roles::TiberiumAndIce& tiberium_and_ice() override { return *this; }
  sim::roles::WeaponsAndDamage& weapons_and_damage() override { return *this; }
  sim::roles::SightAndDiscovery& sight_and_discovery() override { return *this; }
  sim::roles::CratesAndOverlays& crates_and_overlays() override { return *this; }
  sim::roles::MovementTriggers& triggers() override { return *this; }
  sim::roles::MovementExtensionModules& extension_modules() override { return *this; }
  sim::roles::MovementMissions& missions() override { return *this; }
  sim::roles::FollowUps& follow_ups() override { return *this; }
  sim::roles::MovementHouses& houses() override { return *this; }
  sim::roles::DisplayLayers& display_layers() override { return *this; }
  bool onyx_tiberium_damage_on(const FrameInputs&) const override { return tiberium_on; }
  bool at_tiberium_height(const Simulation&, std::uint64_t) const override { return tiberium_height; }
  std::optional<bool> tiberium_proof(const Simulation&, std::uint64_t, bool not_infantry) const override {
    // The interface makes this query const, yet the call has to be logged. Casting the const away
    // is valid as long as the Fake itself is not declared const, and the other logged queries rely
    // on the same. The line reads "proof true" or "proof false".
    const_cast<Fake*>(this)->say(fmt::format("proof {}", not_infantry));
    return proof;
  }
  // The per-cell processes ask no reach.
  std::uint8_t can_fire_at_target(const Simulation&, std::uint64_t) override { return 0; }
  std::int32_t weapon_range(const Simulation&, std::uint64_t, std::int32_t) const override { return 0; }
  bool has_weapon_ability(const Simulation&, std::uint64_t, std::int32_t ability, std::int32_t rank) const override {
    // The ability comes first and the rank second, both as plain numbers.
    const_cast<Fake*>(this)->say(fmt::format("ability {} {}", ability, rank));
    return weapon_ability;
  }
  std::optional<TiberiumDamage> tiberium_damage_under(const Simulation&, const FrameInputs&,
                                                      std::uint64_t) const override {
    return tiberium;
  }
  util::native_x87::NativeF64Bits transmogrify_chance(const Simulation&, const FrameInputs&,
                                                      std::uint64_t) const override {
    // The bit pattern of the double 0.25: the exponent field 0x3FD is 1021, which less the bias of
    // 1023 gives 2 to the power -2, with a zero fraction.
    return util::native_x87::NativeF64Bits::from_bits(0x3FD0000000000000);
  }
  StepResult<> commit_direct_damage(Simulation& w, FrameInputs&, std::uint64_t id, std::int32_t amount,
                                    InternedId warhead, const WorldCoord& at) override {
    // The line carries the unit, the amount, the warhead's interned number after "#" and the full
    // coordinate.
    queue(fmt::format("damage {} {} #{} {},{},{}", id, amount, warhead.value, at.x, at.y, at.z));
    if (damage_kills) {
      // The entity stays in the store with its health unchanged and only its alive flag falls. An
      // id that is no longer stored is passed over.
      if (auto* e = w.substrate.store.get_mut(id)) e->lifecycle.object_alive = false;
    }
    return {};
  }
  std::optional<std::string> visceroid_type(const FrameInputs&) const override { return visceroid; }
  StepResult<> spawn_visceroid(Simulation&, FrameInputs&, const WorldCoord& at, const std::string& type,
                               util::native_x87::NativeF64Bits chance) override {
    // Logs x and y but not z, and writes the chance as hexadecimal bits, so the comparison is
    // exact and free of decimal rounding.
    queue(fmt::format("visceroid {} {},{} {:x}", type, at.x, at.y, chance.bits()));
    return {};
  }
  void refresh_sensor(Simulation&, FrameInputs&, std::uint64_t) override { queue("sensor"); }
  // Logged without raising pending, so a threat update alone gives no reason to apply follow-ups,
  // unlike the sensor refresh above.
  void update_spatial_threat(Simulation&, std::uint64_t) override { say("threat"); }
  // The neighbour as it is now, taken from its own knob. The one stored earlier is a separate
  // field, so a test can make the two differ to imitate a change of cell.
  std::optional<Cell> foot_neighbor_position(const Simulation&, std::uint64_t) const override { return neighbor; }
  Cell stored_foot_neighbor(const Simulation&, std::uint64_t) const override { return stored_neighbor; }
  void store_foot_neighbor(Simulation&, std::uint64_t, Cell cell) override {
    say("store neighbor " + cell_text(cell));
    // Later reads of the stored neighbour within the same run see the new cell.
    stored_neighbor = cell;
  }
  bool has_overlay_grid(const Simulation&) const override { return overlay_grid; }
  void adjust_foot_neighbor_source(Simulation&, Cell cell, std::uint8_t add) override {
    // fmt prints the 8-bit value as a number and not as a character, so the line reads like
    // "neighbor source 5,6 1".
    say(fmt::format("neighbor source {} {}", cell_text(cell), add));
  }
  void uncloak_next_to_sensor(Simulation&, FrameInputs&, std::uint64_t) override { queue("uncloak"); }
  pc::CellEntryHost& cell_entry(Simulation&) override { return *this; }
  std::optional<std::uint32_t> cell_tag(const Simulation&, Cell cell) const override {
    const auto it = tags.find({cell.x, cell.y});
    // A cell without an entry gives no tag, which differs from a tag numbered 0.
    if (it == tags.end()) return std::nullopt;
    return it->second;
  }
  bool tag_has_event(const Simulation&, std::uint32_t tag, std::int32_t event) const override {
    return tag_events.contains({tag, event});
  }
  bool is_agent(const Simulation&, std::uint64_t) const override { return agent; }
  void dispatch_live_tag_event(Simulation&, FrameInputs&, std::uint32_t tag, const TagEventRecord& r) override {
    // Names the event, the tag, the object and the cell, so a test can tell apart several tags
    // fired in one arrival.
    say(fmt::format("event {} tag {} object {} at {}", r.event, tag, r.object, cell_text(r.cell)));
  }
  void append_collected_trigger_effects(Simulation&) override { say("trigger effects"); }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_local_size(const Simulation&) const override {
    return local_size;
  }
  std::vector<ZoneWatch> zone_entry_watch(const Simulation&) const override { return zones; }
  bool navigation_should_be_on_bridge(const Simulation&, std::uint64_t, const WorldCoord&) const override {
    return false;
  }
  std::optional<bool> zone_connected(const Simulation&, std::uint64_t, Cell from, bool from_bridge, Cell to,
                                     bool to_bridge) const override {
    // Logs both ends with their bridge flags, in the form "reach 5,6 false 7,8 true", ahead of the
    // fixed answer.
    const_cast<Fake*>(this)->say(
        fmt::format("reach {} {} {} {}", cell_text(from), from_bridge, cell_text(to), to_bridge));
    return connected;
  }
  bool modules_listen_line_events(const Simulation&) const override { return module_lines; }
  void raise_module_line_events(Simulation&, FrameInputs&, std::uint64_t, Cell cell) override {
    queue("module lines " + cell_text(cell));
  }
  void drop_as_bomb(Simulation&, FrameInputs&, std::uint64_t) override { queue("drop as bomb"); }
  bool aircraft_may_leave_map(const Simulation&, std::uint64_t) const override { return aircraft_leaves; }
  void hunter_seeker_parting_strike(Simulation&, FrameInputs&, std::uint64_t) override { queue("parting strike"); }
  // The request is logged and marked pending, but the unit stays in the store, whereas uninit()
  // takes its victim out at once.
  void queue_teardown(Simulation&, std::uint64_t id, std::int32_t reason) override {
    queue(fmt::format("teardown {} reason {}", id, reason));
  }
  std::optional<InternedId> local_player_house(const Simulation&) const override { return local_house; }
  bool is_selected(const Simulation&, std::uint64_t) const override { return selected; }
  bool house_is_human_player(const Simulation&, InternedId) const override { return human; }
  std::expected<bool, util::Error> coordinate_is_shrouded(const Simulation&, InternedId,
                                                          const WorldCoord& at) const override {
    // Logged before the answer, so the line is there even when the knob holds an error.
    const_cast<Fake*>(this)->say(fmt::format("shroud {},{},{}", at.x, at.y, at.z));
    return shrouded;
  }
  void deselect(Simulation&, std::uint64_t) override { say("deselect"); }
  void temporal_release_if_warping(Simulation&, FrameInputs&, std::uint64_t) override { queue("temporal"); }
  void reevaluate_stock_cloak(Simulation&, FrameInputs&, std::uint64_t) override { queue("cloak"); }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t id, std::int32_t event,
                                 std::optional<std::uint64_t> source, Cell cell) override {
    // An absent source is written as 0.
    queue(fmt::format("own tag {} event {} source {} at {}", id, event, source.value_or(0), cell_text(cell)));
  }
  void promote_playfield_membership(Simulation&, std::uint64_t) override { say("playfield"); }

  // The result of scattering an infantryman in place. It starts at true and may be set to false or
  // to an error.
  std::expected<bool, util::Error> scatter_answer = true;
  void assign_null_destination(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("null destination {}", id));
  }
  std::expected<bool, util::Error> infantry_scatter_null(Simulation&, FrameInputs&, std::uint64_t id) override {
    queue(fmt::format("scatter in place {}", id));
    return scatter_answer;
  }

  // CellArrivalServices.
  void mcv_deploy_per_cell(Simulation&, std::uint64_t) override { queue("deploy"); }
  StepResult<bool> onyx_visceroid_merge(Simulation&, FrameInputs&, std::uint64_t) override {
    // Logged and marked pending even when merges is false, so the line alone does not mean that a
    // merge took place.
    queue("merge");
    return merges;
  }
  StepResult<> powered_unit_arrival(Simulation&, FrameInputs&, std::uint64_t) override {
    // Leaves no follow-up pending, as with the eaten, dock and factory steps below.
    say("powered");
    return {};
  }
  StepResult<bool> foot_per_cell_eaten(Simulation&, FrameInputs&, std::uint64_t) override {
    say("eaten");
    return eaten;
  }
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation&, std::uint64_t) const override { return tunnel; }
  // Asking whether the tunnel may be entered leaves no line; the attempt itself does, through
  // onyx_enter_tunnel.
  bool onyx_can_enter_tunnel(const Simulation&, std::uint64_t, std::uint64_t) const override { return tunnel_open; }
  StepResult<bool> onyx_enter_tunnel(Simulation&, FrameInputs&, std::uint64_t unit, std::uint64_t building,
                                     InternedId house) override {
    // Records the unit, the building and the house. The result comes from a separate knob, so an
    // attempt that is allowed can still be turned down.
    queue(fmt::format("tunnel {} into {} house #{}", unit, building, house.value));
    return tunnel_takes;
  }
  bool absorbs_units(const Simulation&, std::uint64_t) const override { return absorbs; }
  StepResult<> unit_per_cell_enter_refused(Simulation&, FrameInputs&, std::uint64_t unit) override {
    queue(fmt::format("refused {}", unit));
    return {};
  }
  StepResult<> unit_per_cell_board(Simulation&, FrameInputs&, std::uint64_t unit, std::uint64_t other,
                                   std::uint8_t mode) override {
    // The mode is an 8-bit value that fmt prints as a number, so boarding unit 8 into 3 with mode
    // 1 reads "board 8 into 3 mode 1".
    queue(fmt::format("board {} into {} mode {}", unit, other, mode));
    return {};
  }
  StepResult<bool> unit_dock_now(Simulation& w, FrameInputs&, std::uint64_t id) override {
    // Written before the failure is raised, so a failed docking also shows in the log. The error
    // carries the current tick and the unit's id.
    say("dock");
    if (dock_fails)
      return std::unexpected(sim::world::frame_error::FrameAdvanceError{"dock lost", w.session.tick, id, 0});
    return docks;
  }
  StepResult<> unit_per_cell_factory_clearance(Simulation&, FrameInputs&, std::uint64_t) override {
    say("factory");
    return {};
  }
  StepResult<> refresh_object_sight(Simulation&, FrameInputs&, std::uint64_t) override {
    say("sight");
    return {};
  }
  StepResult<> refresh_object_sight_border_on(Simulation&, FrameInputs&, std::uint64_t) override {
    say("sight border");
    return {};
  }
  void mission_host_promote(Simulation&, std::uint64_t, std::uint32_t frame) override {
    // The frame is part of the line, which lets a test check the frame the promotion was given.
    say(fmt::format("promote at {}", frame));
  }
  std::optional<bool> unit_arrival_ice_start(Simulation&, FrameInputs&, std::uint64_t) override {
    // Logged whatever the answer, and an empty answer is distinct from false.
    say("ice");
    return ice;
  }
  void begin_ice_sinking(Simulation&, std::uint64_t) override { say("ice sinking"); }
  void finish_explosion_ice(Simulation&, FrameInputs&, std::uint64_t) override { queue("ice finish"); }
  void release_dock_contact(Simulation&, FrameInputs&, std::uint64_t) override { say("dock contact"); }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, Cell cell) const override {
    // The cell is logged so that a test can see which cells were tried, although they get the same
    // verdict.
    const_cast<Fake*>(this)->say("can enter " + cell_text(cell));
    return verdict;
  }
  std::expected<void, util::Error> scatter(Simulation&, FrameInputs&, std::uint64_t) override {
    queue("scatter");
    // Fails each time, after the line is logged and the follow-ups are marked pending. A test
    // thereby sees how the arrival deals with a failed scatter.
    return std::unexpected(util::Error("scatter failed"));
  }
  std::optional<InternedId> c4_warhead(const FrameInputs&) const override { return c4; }
  void explosion_effect(Simulation&, FrameInputs&, InternedId warhead, const WorldCoord& at) override {
    say(fmt::format("explosion effect #{} {},{}", warhead.value, at.x, at.y));
  }
  void record_explosion(Simulation&, InternedId warhead, std::int32_t damage, const WorldCoord&) override {
    // Leaves out the position, which the line of the explosion effect gives as x and y.
    say(fmt::format("explosion #{} {}", warhead.value, damage));
  }
  const bc::CrushHost& crush_host(const Simulation&) const override { return *this; }
  bc::CrushSoundHost& crush_sounds(Simulation&) override { return *this; }
  StepResult<bool> crush_vetoed(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t victim) override {
    // Not logged. A vetoed victim shows by the absence of its later crush lines.
    return vetoes.contains(victim);
  }
  StepResult<> unit_death_explosion(Simulation&, FrameInputs&, std::uint64_t victim) override {
    say(fmt::format("death explosion {}", victim));
    return {};
  }
  void free_all_captures(Simulation&, FrameInputs&, std::uint64_t victim) override {
    // This and the neighbouring crush steps log the victim's id, so with several victims in one
    // cell the log shows the steps of each in turn.
    say(fmt::format("free captures {}", victim));
  }
  StepResult<> raise_crushed_event(Simulation&, FrameInputs&, std::uint64_t victim, std::uint64_t crusher) override {
    say(fmt::format("crushed {} by {}", victim, crusher));
    return {};
  }
  StepResult<> module_fatal_without_damage(Simulation&, FrameInputs&, std::uint64_t victim) override {
    say(fmt::format("fatal {}", victim));
    return {};
  }
  StepResult<> record_kill(Simulation&, FrameInputs&, std::uint64_t victim, std::uint64_t killer) override {
    say(fmt::format("kill {} by {}", victim, killer));
    return {};
  }
  void uninit(Simulation&, FrameInputs&, std::uint64_t victim) override {
    // Logged first, then the victim is really removed from occupancy and store. Lookups made after
    // this call no longer find it, and the follow-ups are pending.
    queue(fmt::format("uninit {}", victim));
    remove(victim);
  }
  void tilt_after_unit_crush(Simulation&, std::uint64_t id) override { say(fmt::format("tilt {}", id)); }
  sim::world::infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation&) override {
    // The same object for each infantryman, so a change to infantry_flag applies to whichever
    // arrives next.
    return quiet_infantry;
  }

  // CellEntryHost.
  void append_damage(std::uint64_t target, std::int32_t amount, InternedId warhead) override {
    queue(fmt::format("append damage {} {} #{}", target, amount, warhead.value));
  }
  // This and the next five calls log just the kind of follow-up and drop the ids and arguments,
  // while append_damage above keeps its values. A test that needs the details has to override
  // them.
  void append_scatter(std::uint64_t, std::uint32_t, std::uint32_t) override { queue("append scatter"); }
  void append_idle(std::uint64_t) override { queue("append idle"); }
  void append_commence(std::uint64_t) override { queue("append commence"); }
  void append_archive_target(std::uint64_t, Cell) override { queue("append archive"); }
  void append_queue_mission(std::uint64_t, std::int32_t) override { queue("append mission"); }
  void append_destination(std::uint64_t, Cell, bool) override { queue("append destination"); }
  // The name is interned as given, with no change of case, and goes into the world's own interner,
  // so install() must have run.
  InternedId intern_upper(const std::string& name) override { return world->interner.intern(name); }
  std::string default_warhead() const override { return "Special"; }
  std::optional<std::int32_t> type_passengers(const sim::game_entity::GameEntity&) const override { return passengers; }
  bool crushes_overlays(const sim::game_entity::GameEntity&) const override { return false; }
  bool has_c4(const sim::game_entity::GameEntity&) const override { return false; }
  bool is_train(const sim::game_entity::GameEntity&) const override { return false; }
  std::optional<pc::CrushDamage> crush_damage(const sim::game_entity::GameEntity&, std::int32_t) const override {
    // The damage is 5 whatever the entity and the second argument, and the other value is left
    // empty.
    return pc::CrushDamage{5, std::nullopt};
  }
  // No cell holds an overlay.
  std::optional<pc::OverlayFacts> overlay_at(Cell) const override { return std::nullopt; }
  // This and the overlay calls after it do nothing and leave no trace in the log.
  void emit_positional_sound(InternedId, std::int32_t, std::int32_t, std::int32_t) override {}
  void destroy_overlay(Cell) override {}
  void overlay_crush_recoil(std::uint64_t) override {}
  bool is_moving(std::uint64_t) const override { return false; }
  void scatter_cell_objects(Cell, MovementLayer, std::uint32_t) override {}
  void clear_commence_pending(std::uint64_t) override {}
  bool foot_per_cell_range_stop(std::uint64_t) override {
    // Logged, and answered with false, so the arrival is not told to stop here.
    say("range stop");
    return false;
  }
  // Silent, as is its infantry counterpart, whereas assign_null_destination above logs a line and
  // marks follow-ups pending.
  void set_unit_null_destination(std::uint64_t) override {}
  void set_infantry_null_destination(std::uint64_t) override {}
  std::optional<Cell> house_return_cell(std::uint64_t) override { return std::nullopt; }
  void queue_mission(std::uint64_t, std::int32_t) override {}
  std::int32_t discovery_mode() const override { return 0; }
  // No houses are listed, while the viewing house below is fixed at number 3.
  std::vector<InternedId> all_houses() const override { return {}; }
  std::optional<InternedId> viewing_house() const override { return InternedId{3}; }
  bool discovered_by(std::uint64_t, InternedId) const override { return false; }
  bool sees_cell(InternedId, Cell cell) const override {
    // Logs "discovery" with the cell and then denies sight of it, so the log shows that the
    // question was put while nothing counts as seen.
    const_cast<Fake*>(this)->say("discovery " + cell_text(cell));
    return false;
  }
  void discover(std::uint64_t, InternedId) override {}
  std::optional<bool> team_moving_outside(const sim::game_entity::GameEntity&) const override { return std::nullopt; }
  // The target counts as outside for each entity, and the team question above has no answer.
  bool navigation_target_outside(const sim::game_entity::GameEntity&) const override { return true; }

  // CrushHost and CrushSoundHost.
  bool is_allied(InternedId, InternedId) const override { return false; }
  bool invulnerable(const sim::game_entity::GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
  std::optional<std::string> crush_sound(const sim::game_entity::GameEntity& victim) const override {
    // The name is built from the victim's id, "crunch8" for entity 8, so two victims have
    // different sounds.
    return fmt::format("crunch{}", victim.stable_id);
  }
  void append_sound(InternedId, std::int32_t x, std::int32_t y, std::int32_t) override {
    // Only x and y are logged; the sound's interned id and the last value are dropped. Two victims
    // crushed at one spot give equal lines.
    say(fmt::format("crush sound at {},{}", x, y));
  }
};

}  // namespace arrival_fake
