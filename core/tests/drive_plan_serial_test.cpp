// The drive-track plans of the movement pass against the wired serial road:
// the same world advanced one frame by the plan (computed and applied) and
// by the locomotor turn must end the same, by entity digest, saved records,
// cell lists and raw marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fence_overlay_support.h"
#include "fmt/format.h"
#include "move_plan_support.h"
#include "movement_neighbours_fake.h"
#include "path_search_world.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "sim/movement/parallel_pass.h"
#include "sim/movement/path_batch.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_entity.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/path_searches.h"
#include "sim/world_movers/track_arming.h"
#include "util/save_codec/json.h"
#include "wall_field_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
namespace mw = sim::world::movement_wiring;
namespace pp = sim::movement::parallel_pass;
using move_plan_support::kind_name;
using move_plan_support::OpenGate;
using Cell = std::pair<int, int>;

constexpr std::uint64_t kTank = 3;
constexpr std::uint64_t kOther = 8;

// A wall runs down column 6 and leaves a gap in the bottom two rows.
const std::vector<std::string_view>& kField = wall_field::kGappedWall;

// Overlay types 1 (ordinary stones), 2 (a crushable fence) and 3 (a wall);
// 0 stays unused, as the serial road reads overlay 0 apart.
constexpr std::int32_t kStones = 1, kFence = 2, kWallOverlay = 3;

std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> overlay_types() {
  return test_overlays::fence_and_wall_registry({"PLAIN", "STONES", "FENCE", "WALLA"});
}

// A wall cell refuses a vehicle, and a cell that lists another object or is
// held must be waited for; a fresh track runs at full speed. Overlays lie
// where listed and refuse nobody.
class Neighbours final : public wall_field::WallNeighbours {
 public:
  explicit Neighbours(const Simulation& world) : WallNeighbours(world), world_(world) {}

  std::map<Cell, std::int32_t> overlays;
  std::optional<std::int32_t> overlay_id(const Simulation&, std::int32_t x, std::int32_t y) const override {
    const auto found = overlays.find({x, y});
    return found != overlays.end() ? std::optional<std::int32_t>(found->second) : std::nullopt;
  }

  std::uint8_t entry(std::uint64_t id, std::int32_t x, std::int32_t y) const {
    const std::uint8_t walled = code(x, y);
    if (walled != 0 || x < 0 || y < 0) return walled;
    const auto* cell = world_.substrate.occupancy.get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    if (cell == nullptr) return 0;
    const auto& listed = cell->occupants();
    return std::ranges::any_of(listed, [&](const auto& o) { return o.entity_id != id; }) ? 2 : 0;
  }
  std::uint8_t foot_can_enter_with_facts(const Simulation&, std::uint64_t id, ::map::cell_grid::NativeCellIdentity cell,
                                         const sim::locomotion::track_fresh::EntryMoverFacts&) const override {
    const auto [x, y] = world_.resolved_terrain_grid()->native_cell_coord(cell);
    return entry(id, x, y);
  }

 private:
  const Simulation& world_;
};

// The entry question of the pass, answered as the serial road answers it.
class FieldEntry final : public pp::TrackEntryHost {
 public:
  FieldEntry(const Simulation& world, const rules::ruleset::RuleSet& rules, const Neighbours& neighbours)
      : world_(world), rules_(rules), neighbours_(neighbours) {}
  std::optional<std::uint8_t> track_entry_code(const GameEntity& mover, ::map::cell_grid::NativeCellIdentity cell,
                                               std::uint8_t, std::int32_t) const override {
    const auto [x, y] = world_.resolved_terrain_grid()->native_cell_coord(cell);
    return neighbours_.entry(mover.stable_id, x, y);
  }
  std::optional<std::int32_t> track_overlay(std::uint16_t x, std::uint16_t y) const override {
    return neighbours_.overlay_id(world_, x, y);
  }
  const rules::overlay_types::OverlayTypeFlags* track_overlay_type(std::int32_t overlay) const override {
    return sim::world::track_arming::overlay_type_flags(rules_, overlay);
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const GameEntity& mover, std::int32_t speed,
                                                                    std::uint16_t x, std::uint16_t y) const override {
    return neighbours_.fresh_track_target(world_, mover.stable_id, speed,
                                          {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
  }
  // The neighbours hold no crate.
  bool crate_marked(std::uint16_t, std::uint16_t) const override { return false; }

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const Neighbours& neighbours_;
};

// The foot speeds of the neighbours, with the world's type lookup.
class TypedSpeeds final : public sim::movement::foot_speed::SpeedHost {
 public:
  TypedSpeeds(const Simulation& world, const rules::ruleset::RuleSet& rules, const mw::FixedSpeeds& speeds)
      : world_(world), rules_(rules), speeds_(speeds) {}
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      sim::intern::InternedId house) const override {
    return speeds_.country_speed_mults(house);
  }
  std::int32_t veterancy_speed(const sim::movement::foot_speed::VeterancySpeedInputs& in,
                               const GameEntity& e) const override {
    return speeds_.veterancy_speed(in, e);
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const GameEntity& e) const override {
    return mw::module_speed_modifier(e);
  }
  const rules::object_type::ObjectType* object_type(const GameEntity& e) const override {
    return sim::world::world_reads::object_type_of(world_, rules_, e);
  }

 private:
  const Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  const mw::FixedSpeeds& speeds_;
};

// The neighbours recalculate no cell and discover nothing.
class QuietCrossings final : public pp::WalkCrossHost {
 public:
  explicit QuietCrossings(const mw::QuietNeighbours& neighbours) : neighbours_(neighbours) {}
  bool on_ground_layer(const GameEntity& e) const override { return neighbours_.on_ground_display_layer(e); }
  bool cell_recalc_clean(std::uint16_t, std::uint16_t) const override { return true; }
  bool discovery_is_noop(const GameEntity&, std::uint16_t, std::uint16_t) const override { return true; }

 private:
  const mw::QuietNeighbours& neighbours_;
};

struct Field : wall_field::World<Neighbours> {
  TypedSpeeds typed{world, rules, neighbours.speeds};
  mw::WorldTrackSpeeds track_speeds{neighbours.speeds};
  OpenGate gate;
  QuietCrossings crossings{neighbours};
  FieldEntry entry{world, rules, neighbours};

  Field() : World(kField) {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    neighbours.speeds.speed = 15 * 65536 * 24;
    rules.overlays = overlay_types();
  }

  // A tank at rest in the cell, marked there.
  void add_tank(Cell at, std::uint64_t id = kTank) {
    wall_field::add_vehicle(world, inputs, neighbours, id, at, "ROVER", 300, LocomotorKind::Drive);
  }

  GameEntity& tank() { return *world.substrate.store.get_mut(kTank); }
  Cell cell() { return {tank().position.rx, tank().position.ry}; }

  void order(Cell to) {
    auto taken = wall_field::order_unit(world, inputs, neighbours, kTank, to);
    ASSERT_TRUE(taken) << (taken ? "" : taken.error().message());
  }

  // One frame of the serial road.
  void step() {
    ++world.session.binary_frame;
    auto moved = wall_field::serial_step(world, inputs, neighbours, kTank);
    ASSERT_TRUE(moved) << moved.error().message();
  }

  pp::MovementJob job() const {
    const auto slot = world.substrate.store.focused_slot(kTank);
    return {kTank, slot.index, slot.generation, true, std::nullopt};
  }

  // The view the object pass builds over this world, with the path batch's
  // answers of `batch_host`.
  pp::ParallelMoveView view(const sim::movement::path_batch::PathBatchHost* batch_host) const {
    pp::ParallelMoveView v{world.substrate.store, gate, world.resolved_terrain_grid(),
                           world.effective_shared_cell_dummy(), world.session.binary_frame};
    v.onyx_form = rules.reads_onyx_way;
    v.speeds = &typed;
    v.track_speeds = &track_speeds;
    v.occupancy = &world.substrate.occupancy;
    v.foot_paths = &neighbours.paths;
    v.crossing = &crossings;
    v.raw = &world.substrate.raw_occupation;
    v.path_grid = &neighbours.paths.path;
    v.path_batch = world.path_batch ? &*world.path_batch : nullptr;
    v.path_host = batch_host;
    v.track_entry = &entry;
    v.blockage_path_delay = rules.general.blockage_path_delay;
    return v;
  }

  // One frame of the pass: the plan computed, then applied alone in its
  // batch. The plan is answered; a refused one has written nothing.
  pp::MovePlan pass(pp::BatchResult& result) {
    ++world.session.binary_frame;
    const pp::MovementJob j = job();
    mw::WorldMovement movement(world, inputs, neighbours);
    const sim::world::path_searches::WorldPathBatchHost batch_host(world, rules, movement.services);
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(view(&batch_host), std::span(&j, 1), plans);
    pp::MoveWorld moved{world.substrate.store, world.slope_samples, world.session.binary_frame,
                        &world.substrate.occupancy};
    moved.raw = &world.substrate.raw_occupation;
    moved.terrain = world.resolved_terrain_grid();
    moved.path_grid = &neighbours.paths.path;
    moved.path_batch = world.path_batch ? &*world.path_batch : nullptr;
    moved.onyx_form = rules.reads_onyx_way;
    result = pp::apply_pure_movement_batch(moved, std::span(&j, 1), plans);
    return std::move(plans[0]);
  }

  // The digests and saved records of every object, its cell lists and the
  // raw marks.
  std::vector<std::string> state() const {
    std::vector<std::string> out;
    const auto& store = world.substrate.store;
    const auto objects = sim::world::world_hash::stored_objects(store);
    for (const std::uint64_t digest :
         sim::world::world_hash::entity_digests_serial(store, {}, world.session, objects)) {
      out.push_back(std::to_string(digest));
    }
    for (const GameEntity* e : objects) {
      out.push_back(*util::save_codec::to_json_text(sim::game_entity::wire::GameEntityWireRef::from_parts(*e, {}, 0)));
      out.push_back(fmt::format("occupation {}", store.foot_occupation_enabled(e->stable_id)));
    }
    for (std::uint16_t y = 0; y < kField.size(); ++y) {
      for (std::uint16_t x = 0; x < kField[0].size(); ++x) {
        if (const auto* cell = world.substrate.raw_occupation.cells().get(x, y)) {
          out.push_back(fmt::format("raw {},{}: {} {}", x, y, cell->ground, cell->deck));
        }
        if (const auto* cell = world.substrate.occupancy.get(x, y)) {
          for (const auto& o : cell->occupants()) {
            out.push_back(fmt::format("list {},{}: {} {}", x, y, o.entity_id, static_cast<int>(o.layer)));
          }
        }
      }
    }
    out.push_back(fmt::format("slope samples {}", world.slope_samples));
    if (world.path_batch) out.push_back(fmt::format("waiting {}", world.path_batch->pending.size()));
    return out;
  }
};

// Where two states part, for the failure message.
std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string out;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] == b[i]) continue;
    const auto at = static_cast<std::size_t>(std::ranges::mismatch(a[i], b[i]).in1 - a[i].begin());
    const std::size_t from = at < 80 ? 0 : at - 80;
    out += fmt::format("pure:   ...{}\nserial: ...{}\n", a[i].substr(from, 160), b[i].substr(from, 160));
  }
  if (a.size() != b.size()) out += fmt::format("{} entries against {}", a.size(), b.size());
  return out;
}

// A change made to both copies of the world before the frame compared.
struct Situation {
  std::string name;
  std::function<void(Field&)> change;
};

// Advances copies of the lead world one frame by the pass and by the serial
// road, each after the situation's change. A pure plan that was applied must
// leave the world of the serial road; a refused one must have written
// nothing. Answers the plan's kind, "refused" for a refused one.
std::string compare_one_frame(const Field& lead, const Situation& situation, const std::string& label) {
  Field pure;
  Field serial;
  pure.world = lead.world.clone();
  serial.world = lead.world.clone();
  situation.change(pure);
  situation.change(serial);
  const auto before = pure.state();
  pp::BatchResult result;
  const pp::MovePlan plan = pure.pass(result);
  serial.step();
  if (!pp::is_pure(plan)) return kind_name(plan);
  if (result.applied != std::vector<std::uint8_t>{1}) {
    const auto after = pure.state();
    EXPECT_TRUE(after == before) << label << ", refused " << kind_name(plan) << "\n" << first_difference(after, before);
    return "refused " + kind_name(plan);
  }
  const auto a = pure.state();
  const auto b = serial.state();
  EXPECT_TRUE(a == b) << label << ", " << kind_name(plan) << "\n" << first_difference(a, b);
  const auto* step = std::get_if<pp::plan::TrackStep>(&plan);
  if (step != nullptr && step->crossing.code != pp::plan::TrackCrossing::kNone) return "TrackStep across";
  const auto* stop = std::get_if<pp::plan::TrackStop>(&plan);
  if (stop != nullptr && stop->request_kind != 255) return "TrackStop with a request";
  const auto* fresh = std::get_if<pp::plan::TrackFresh>(&plan);
  if (fresh != nullptr && fresh->block->step.crossing.code != pp::plan::TrackCrossing::kNone) {
    return "TrackFresh across";
  }
  // Every track through two cells marks a handoff point too.
  if (fresh != nullptr && fresh->block->cells == 2) return "TrackFresh through two cells";
  if (fresh != nullptr && fresh->block->straight) return "TrackFresh straight";
  return kind_name(plan);
}

// The direction the tank's path leads in next, if any.
std::optional<std::uint8_t> next_direction(Field& f) {
  const auto& path = f.tank().navigation.path_replay;
  if (path.cursor >= path.directions.size() || path.directions[path.cursor] >= 8) return std::nullopt;
  return path.directions[path.cursor];
}

// Already facing the cell its path leads into next, and its movement timer
// still running from a search.
void face_next_cell(Field& f) {
  f.tank().navigation.path_runtime.movement_timer =
      sim::timer::CdTimer::started(static_cast<std::int32_t>(f.world.session.binary_frame), 30);
  f.tank().locomotor->ensure_installed_track_state();
  if (const auto d = next_direction(f)) {
    f.tank().body_facing.snap(static_cast<std::uint16_t>(*d * 8192),
                              static_cast<std::int32_t>(f.world.session.binary_frame));
  }
}

// As above, without a target.
void drop_target_and_face(Field& f) {
  f.tank().navigation.nav_com.reset();
  face_next_cell(f);
}

// The path turns by the eighths after the cell it leads into next.
void turn_after_next(Field& f, int eighths) {
  auto& path = f.tank().navigation.path_replay;
  if (std::size_t{path.cursor} + 1 >= path.directions.size()) return;
  const std::uint8_t d = path.directions[path.cursor];
  if (d < 8 && path.directions[path.cursor + 1] < 8) {
    path.directions[path.cursor + 1] = static_cast<std::uint8_t>((d + eighths) % 8);
  }
}

// Another vehicle parked in the cell the tank's path leads into next.
void park_ahead(Field& f) {
  const auto d = next_direction(f);
  if (!d) return;
  const auto [dx, dy] = sim::components::FootPathQueue::kDirectionOffsets[*d];
  const Cell ahead{f.cell().first + dx, f.cell().second + dy};
  if (f.neighbours.code(ahead.first, ahead.second) != 0) return;
  wall_field::add_vehicle(f.world, f.inputs, f.neighbours, kOther, ahead, "ROVER", 300, LocomotorKind::Drive);
}

// The overlay in the cell `steps` cells along the tank's path (1: the cell
// it leads into next).
void overlay_along_path(Field& f, int steps, std::int32_t overlay) {
  const auto& path = f.tank().navigation.path_replay;
  Cell at = f.cell();
  for (int i = 0; i < steps; ++i) {
    if (std::size_t{path.cursor} + i >= path.directions.size()) return;
    const std::uint8_t d = path.directions[path.cursor + i];
    if (d >= 8) return;
    const auto [dx, dy] = sim::components::FootPathQueue::kDirectionOffsets[d];
    at = {at.first + dx, at.second + dy};
  }
  f.neighbours.overlays[at] = overlay;
}

void make_crusher_all(Field& f) {
  f.rules.objects.back().movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
}

// Ready to start its next track, turning a quarter after the next cell,
// with the overlay `steps` cells along its path.
std::function<void(Field&)> facing_overlay(int steps, std::int32_t overlay, bool crusher_all) {
  return [=](Field& f) {
    face_next_cell(f);
    turn_after_next(f, 6);
    overlay_along_path(f, steps, overlay);
    if (crusher_all) make_crusher_all(f);
  };
}

// No step left on the tank's path, its destination kept.
void use_up_path(Field& f) {
  auto& path = f.tank().navigation.path_replay;
  path.cursor = static_cast<std::uint16_t>(path.directions.size());
}

// Every cell of the field must be waited for.
void hold_every_cell(Field& f) {
  for (int y = 0; y < static_cast<int>(kField.size()); ++y) {
    for (int x = 0; x < static_cast<int>(kField[0].size()); ++x) f.neighbours.held.insert({x, y});
  }
  f.neighbours.held_until = UINT32_MAX;
}

const std::vector<Situation>& situations() {
  static const std::vector<Situation> table = {
      {"as driven", [](Field&) {}},
      {"asleep", [](Field& f) { f.world.substrate.store.sleep_until(kTank, f.world.session.binary_frame + 90, 0); }},
      {"a busy door", [](Field& f) { f.tank().door.phase = sim::door::DoorPhase::Opening; }},
      {"a blocked mark left from a wait", [](Field& f) { f.tank().navigation.path_runtime.path_blocked = true; }},
      {"its occupation enabled", [](Field& f) { f.world.substrate.store.resume_foot_occupation(kTank); }},
      // Without a target an idle tank turns toward its path's next cell or
      // waits for its door.
      {"its target dropped",
       [](Field& f) {
         f.tank().navigation.nav_com.reset();
         f.tank().locomotor->ensure_installed_track_state();
       }},
      {"its target dropped and a busy door",
       [](Field& f) {
         f.tank().navigation.nav_com.reset();
         f.tank().door.phase = sim::door::DoorPhase::Opening;
       }},
      {"an Unload mission", [](Field& f) { f.tank().mission.current = 16; }},
      {"a Guard mission", [](Field& f) { f.tank().mission.current = 5; }},
      {"its turn latched", [](Field& f) { f.tank().locomotor->store_track_turn_latched(false, true); }},
      {"another object in its cell",
       [](Field& f) {
         const GameEntity& t = f.tank();
         f.world.substrate.occupancy.add(t.position.rx, t.position.ry, kOther,
                                         sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
       }},
      // The cell its path leads into next holds another vehicle, or is held;
      // with a target the serial road may trim the path first.
      {"a vehicle parked in its way", [](Field& f) { park_ahead(f); }},
      {"facing its next cell without a target and a vehicle parked there",
       [](Field& f) {
         drop_target_and_face(f);
         park_ahead(f);
       }},
      {"every cell held", [](Field& f) { hold_every_cell(f); }},
      // Ready to start its next track, which turns after the next cell.
      {"facing its next cell and turning an eighth after it",
       [](Field& f) {
         face_next_cell(f);
         turn_after_next(f, 1);
       }},
      {"facing its next cell and turning a quarter after it",
       [](Field& f) {
         face_next_cell(f);
         turn_after_next(f, 6);
       }},
      // Overlays ahead: crushable ones and walls before a CrusherAll type
      // keep the track straight; a CrusherAll type facing another overlay
      // after the next cell runs serially.
      {"facing a crushable overlay in its next cell", facing_overlay(1, kFence, false)},
      {"facing a crushable overlay after its next cell", facing_overlay(2, kFence, false)},
      {"facing a wall in its next cell", facing_overlay(1, kWallOverlay, false)},
      {"facing a wall after its next cell", facing_overlay(2, kWallOverlay, false)},
      {"a CrusherAll type facing a wall in its next cell", facing_overlay(1, kWallOverlay, true)},
      {"a CrusherAll type facing a wall after its next cell", facing_overlay(2, kWallOverlay, true)},
      {"facing an ordinary overlay in its next cell", facing_overlay(1, kStones, false)},
      {"facing an ordinary overlay after its next cell", facing_overlay(2, kStones, false)},
      {"a CrusherAll type facing an ordinary overlay after its next cell", facing_overlay(2, kStones, true)},
      {"facing its next cell with its target and every cell held",
       [](Field& f) {
         face_next_cell(f);
         hold_every_cell(f);
       }},
      {"facing its next cell without a target and every cell held",
       [](Field& f) {
         drop_target_and_face(f);
         hold_every_cell(f);
       }},
      // Already at full speed on a fast type: a fresh track's first step
      // leaves the cell.
      {"driving fast",
       [](Field& f) {
         f.neighbours.speeds.speed = 15 * 65536 * 160;
         f.tank().foot_speed.set_speed_fraction(0x10000);
       }},
      // A destination left without a path step: the arming waits for its
      // search timer, or the path batch defers the search.
      {"its path used up", [](Field& f) { use_up_path(f); }},
      {"its path used up and its search timer running",
       [](Field& f) {
         use_up_path(f);
         f.tank().navigation.path_runtime.movement_timer =
             sim::timer::CdTimer::started(static_cast<std::int32_t>(f.world.session.binary_frame) + 1, 30);
       }},
      {"its path used up and the searches batched",
       [](Field& f) {
         use_up_path(f);
         sim::world::path_searches::batch_path_searches(f.world);
       }},
      {"the slope under it changed",
       [](Field& f) {
         auto* terrain = &*f.world.resolved_terrain;
         const GameEntity& t = f.tank();
         const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(t.position.rx),
                                                             static_cast<std::int16_t>(t.position.ry));
         if (index) terrain->cells.get_mut(*index)->slope_type = 3;
       }},
  };
  return table;
}

// Drives the tank serially from `from` to `to` and compares every frame in
// every situation; the plan kinds met, with their counts.
std::map<std::string, int> drive_compared(Cell from, Cell to, int frames) {
  Field lead;
  lead.add_tank(from);
  lead.order(to);
  std::map<std::string, int> kinds;
  for (int frame = 0; frame < frames && !::testing::Test::HasFailure(); ++frame) {
    for (const Situation& situation : situations()) {
      const std::string label = fmt::format("{},{} to {},{} frame {}, {}", from.first, from.second, to.first, to.second,
                                            frame, situation.name);
      ++kinds[compare_one_frame(lead, situation, label)];
    }
    lead.step();
  }
  return kinds;
}

std::string listing(const std::map<std::string, int>& kinds) {
  std::string out;
  for (const auto& [kind, count] : kinds) out += fmt::format("{} {}; ", kind, count);
  return out;
}

TEST(DrivePlanSerial, EveryFrameOfADriveEqualsTheSerialRoad) {
  struct Route {
    Cell from;
    Cell to;
    int frames;
  };
  // Around the wall's end, along a row, and on a diagonal.
  const std::vector<Route> routes = {{{2, 3}, {9, 3}, 260}, {{1, 1}, {5, 1}, 120}, {{1, 2}, {5, 6}, 140}};
  std::map<std::string, int> all;
  for (const Route& r : routes) {
    for (const auto& [kind, count] : drive_compared(r.from, r.to, r.frames)) all[kind] += count;
  }
  // The drive meets the plans it is meant to check (a body turn before the
  // next track is compared in drive_plan_test).
  for (const char* kind :
       {"TrackStep", "TrackStep across", "TrackStop", "TrackRest", "TrackDoorWait", "TrackBlocked", "TrackFresh",
        "TrackFresh through two cells", "TrackFresh across", "TrackStop with a request", "TrackFresh straight"}) {
    EXPECT_TRUE(all.contains(kind)) << kind << " not met: " << listing(all);
  }
}

}  // namespace
