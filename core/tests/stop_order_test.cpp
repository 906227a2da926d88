/*
 * Checks what a stop command does to an object, in which order, and when it does nothing.
 * StopMatch builds a small match whose movement and stop neighbours write each call to one shared
 * log, together with what the object still held at that moment. A test adds an object, changes its
 * state, sends one encoded stop through the command role, then compares the log and the object.
 * The last test also runs whole frames, to see where a moving vehicle comes to rest.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "sim/command/command.h"
#include "sim/command/due_commands.h"
#include "sim/command/stop_neighbours.h"
#include "sim/roles/commands.h"
#include "sim/world/frame_completion.h"

namespace {

using rules::mission_data::MissionType;
using sim::combat::attack_target::EntityTarget;
using sim::entity_store::EntityCategory;

// The object under test and its counterpart, which serves as pending entry, target, tether partner
// and lift partner. The log ignores movement calls made for the counterpart.
constexpr std::uint64_t kStopped = 3;
constexpr std::uint64_t kOther = 9;

// What the object kept when a step was taken: its pending entry, its
// destination and its target.
std::string kept(const sim::world::Simulation& world) {
  // Each word brings its own leading space so that it can follow the colon of a log line, and the
  // order is fixed because the tests compare whole strings. An object with a pending entry and a
  // target, but no destination, gives " entry target".
  const auto* e = world.substrate.store.get(kStopped);
  if (e == nullptr) return "gone";
  std::string out;
  if (e->pending_entry.id) out += " entry";
  if (e->navigation.nav_com) out += " destination";
  if (e->attack_target.target) out += " target";
  return out.empty() ? " nothing" : out;
}

// The movement of the wall field, with the radio and the infantry null
// destination written to the log.
class LoggedMovement final : public wall_field::WallNeighbours {
 public:
  // Both overrides log without calling the base class, so the radio message and the null
  // destination have no further effect here. The world and the log are held by reference and must
  // outlive this object.
  LoggedMovement(const sim::world::Simulation& world, std::vector<std::string>& log)
      : WallNeighbours(world), world_(world), log_(log) {}
  void broadcast_radio_message(std::uint64_t from, std::uint8_t message) override {
    if (from == kStopped) log_.push_back("radio " + std::to_string(message) + ":" + kept(world_));
  }
  void set_infantry_null_destination(std::uint64_t id) override {
    if (id == kStopped) log_.push_back("infantry null destination:" + kept(world_));
  }

 private:
  const sim::world::Simulation& world_;
  std::vector<std::string>& log_;
};

// The stop's questions to its neighbours, written to the log.
class LoggedStop final : public sim::command::StopNeighbours {
 public:
  LoggedStop(const sim::world::Simulation& world, std::vector<std::string>& log) : world_(world), log_(log) {}
  // The tests set these two answers before sending the stop; with both false, the stop runs its
  // ordinary course.
  bool hidden = false;
  bool releases = false;

  // The const overrides can still write to the log, because the member is a reference to a vector
  // that is not const.
  bool hidden_on_flat_cell_event(const sim::world::Simulation&, std::uint64_t) const override {
    log_.push_back("hidden?:" + kept(world_));
    return hidden;
  }
  bool stop_releases_held_locomotor(const rules::ruleset::RuleSet&) const override {
    log_.push_back("release?:" + kept(world_));
    return releases;
  }
  void clear_all_spawn_targets(sim::world::Simulation&, std::uint64_t) override {
    log_.push_back("spawn targets:" + kept(world_));
  }
  void open_topped_passengers_take_no_target(sim::world::Simulation&, sim::world::frame_inputs::FrameInputs&,
                                             std::uint64_t) override {
    log_.push_back("passengers:" + kept(world_));
  }
  void reset_slave_manager(sim::world::Simulation&, std::uint64_t) override {
    log_.push_back("slave manager:" + kept(world_));
  }

 private:
  const sim::world::Simulation& world_;
  std::vector<std::string>& log_;
};

// A match on the wall field whose movement and stop neighbours log what a
// stop asks of them.
struct StopMatch {
  // The order of these members matters: the rules must exist before the match, and the match and
  // the log before the two neighbours that keep references to them. The rules reference names the
  // same object that was handed to the match, so types added later in the constructor go into that
  // object.
  std::shared_ptr<rules::ruleset::RuleSet> shared_rules = std::make_shared<rules::ruleset::RuleSet>();
  rules::ruleset::RuleSet& rules = *shared_rules;
  std::unique_ptr<sim::match::Match> root = sim::match::build_match_on_terrain(
      shared_rules, path_grid_support::grid_from_rows(wall_field::kGappedWall), frame_match::kFieldBounds, {.seed = 1});
  sim::world::Simulation& world = root->world();
  std::vector<std::string> log;
  LoggedMovement movement{world, log};
  LoggedStop stop{world, log};

  StopMatch() {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "BALLOON", 300, 8).movement.balloon_hover =
        true;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "FLOATER", 100, 4)
        .movement.balloon_hover = true;
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Aircraft, "GLIDER", 100, 20);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "DEPOT", 1000, 0);
    movement.speeds.speed = 15 * 65536 * 24;
    root->override_roles({.movement = &movement});
    // The cast to a reference throws if the command role is of another class, so a changed role
    // setup fails at once and not with an empty log.
    dynamic_cast<sim::command::due_commands::DueCommands&>(*root->frame_roles().commands).set_stop_neighbours(stop);
  }
  // A copy would be wrong: its neighbours would still refer to the world and log of the first
  // match.
  StopMatch(const StopMatch&) = delete;

  // The id must already be in the store, as the pointer is dereferenced unchecked; call add first.
  sim::entity_store::GameEntity& object(std::uint64_t id = kStopped) { return *world.substrate.store.get_mut(id); }

  // An object of the category and type at the centre of a cell, with a
  // pending entry and a target.
  sim::entity_store::GameEntity& add(EntityCategory category, std::string_view type) {
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
    if (category == EntityCategory::Unit) {
      wall_field::add_vehicle(world, inputs, movement, kStopped, {2, 2}, type, 300,
                              rules::locomotor_type::LocomotorKind::Drive);
    } else if (category == EntityCategory::Infantry) {
      wall_field::add_infantry(world, inputs, movement, kStopped, {2, 2}, type, 100, false);
    } else {
      // Aircraft and structures get their type, health and position by hand, where the other two
      // categories go through the wall field helpers.
      auto& e = live_object::add(world, kStopped, category);
      e.type_ref = world.interner.intern(type);
      e.health.current = 100;
      e.position.put_world_xy(wall_field::in_cell({2, 2}));
    }
    wall_field::add_vehicle(world, inputs, movement, kOther, {6, 6}, "ROVER", 300,
                            rules::locomotor_type::LocomotorKind::Drive);
    world.logic.join(kStopped);
    auto& e = object();
    // Both point at the rover added above, so a stop has something to clear and the log can show
    // when each one goes.
    e.pending_entry.id = kOther;
    e.attack_target.target = EntityTarget{kOther};
    return e;
  }

  // Hands the command role one stop of the objects' house, due now; how
  // many commands it applied.
  std::uint64_t send_stop() {
    sim::world::frame_completion::FrameCompletion completion;
    completion.execute_tick = 1;
    const std::vector<sim::world::frame_completion::EncodedCommand> envelopes = {
        {sim::command::encode({0, 1, sim::command::Stop{kStopped}})}};
    sim::world::frame_inputs::FrameInputs inputs{rules, {}, 0, {}};
    // The role is called directly and no frame is advanced, so the log and the object show the
    // effect of the command alone.
    auto ran = root->frame_roles().commands->session_commands(world, inputs, {envelopes, false}, completion);
    EXPECT_TRUE(ran) << ran.error().message();
    return completion.executed_commands;
  }
};

TEST(StopOrder, EachCategoryStopsThroughItsStepsInTheirOrder) {
  // The log shows each step taken and what the object still had then. A
  // structure keeps its pending entry; only a unit resets its slave
  // manager; an infantryman goes through the infantry null destination; a
  // balloon hover is nulled and cleared twice.
  struct Case {
    std::string name;
    EntityCategory category;
    std::string type;
    // Whether the object first gets a move order. Without one it has no destination, which is why
    // that word turns up only in the vehicle's log.
    bool moving;
    std::vector<std::string> log;
    std::string after;
  };
  // Reading the vehicle's log: the entry is gone between the hidden question and the radio
  // message, the destination and target between the radio message and the release question. The
  // building loses its target at that same point but still has its entry at the end.
  const std::vector<Case> cases = {
      {"vehicle",
       EntityCategory::Unit,
       "ROVER",
       true,
       {"hidden?: entry destination target", "radio 3: destination target", "release?: nothing",
        "spawn targets: nothing", "passengers: nothing", "slave manager: nothing"},
       " nothing"},
      {"infantry",
       EntityCategory::Infantry,
       "TROOPER",
       false,
       {"hidden?: entry target", "radio 3: target", "infantry null destination: target", "release?: nothing",
        "spawn targets: nothing", "passengers: nothing"},
       " nothing"},
      {"balloon infantry",
       EntityCategory::Infantry,
       "FLOATER",
       false,
       {"hidden?: entry target", "radio 3: target", "infantry null destination: target", "release?: nothing",
        "infantry null destination: nothing", "spawn targets: nothing", "passengers: nothing"},
       " nothing"},
      {"aircraft",
       EntityCategory::Aircraft,
       "GLIDER",
       false,
       {"hidden?: entry target", "radio 3: target", "release?: nothing", "spawn targets: nothing",
        "passengers: nothing"},
       " nothing"},
      {"building",
       EntityCategory::Structure,
       "DEPOT",
       false,
       {"hidden?: entry target", "radio 3: entry target", "release?: entry", "spawn targets: entry",
        "passengers: entry"},
       " entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new match for each case gives an empty log and lets the same object id be used again.
    StopMatch match;
    match.add(c.category, c.type);
    if (c.moving) {
      sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
      auto taken = wall_field::order_unit(match.world, inputs, match.movement, kStopped, {8, 2});
      ASSERT_TRUE(taken && *taken);
      ASSERT_TRUE(match.object().navigation.nav_com);
    }
    // Read after the move order, so the comparison covers the stop alone: it must leave the
    // mission as it was.
    const std::int32_t mission = match.object().mission.current;
    EXPECT_EQ(match.send_stop(), 1u);
    EXPECT_EQ(match.log, c.log);
    EXPECT_EQ(kept(match.world), c.after);
    EXPECT_EQ(match.object().mission.current, mission);
  }
}

TEST(StopOrder, SomeObjectsAreRefusedOrStopAsTheyAre) {
  // Refused (nothing applied) or taken with no change at all.
  struct Case {
    std::string name;
    // A plain function pointer is enough, since the lambdas capture nothing and get the match as
    // their argument.
    void (*prepare)(StopMatch&);
    // 0 means the command was refused; 1 means it counts as applied although the object stays as
    // it was.
    std::uint64_t applied;
  };
  const std::vector<Case> cases = {
      {"in limbo", [](StopMatch& m) { m.object().lifecycle.in_limbo = true; }, 0},
      {"deactivated", [](StopMatch& m) { m.object().deactivated.value = true; }, 0},
      {"tethered", [](StopMatch& m) { m.object().seldom->tether.partner = kOther; }, 1},
      {"being built",
       [](StopMatch& m) { m.object().mission.current = static_cast<std::int32_t>(MissionType::Construction); }, 1},
      {"being sold", [](StopMatch& m) { m.object().mission.current = static_cast<std::int32_t>(MissionType::Selling); },
       1},
      {"hidden on a flat cell", [](StopMatch& m) { m.stop.hidden = true; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StopMatch match;
    // A structure normally loses its target to a stop, as the test above shows, so finding the
    // target still there proves that the stop ended early.
    match.add(EntityCategory::Structure, "DEPOT");
    c.prepare(match);
    const std::string before = kept(match.world);
    EXPECT_EQ(match.send_stop(), c.applied);
    EXPECT_EQ(kept(match.world), before);
    // rfind with position 0 tests for a prefix. The log may be empty or hold the hidden question,
    // but a line from a later step, such as the radio message, fails.
    for (const std::string& line : match.log) EXPECT_EQ(line.rfind("hidden?", 0), 0u) << line;
  }
}

TEST(StopOrder, AHeldLocomotorIsLetGoOnlyUnderTheRuleSwitch) {
  for (const bool releases : {false, true}) {
    SCOPED_TRACE(releases);
    StopMatch match;
    match.add(EntityCategory::Unit, "ROVER");
    match.stop.releases = releases;
    // The link is stored on both sides, as target on the stopped object and as source on the
    // other. With the switch on, both ends must be cleared; with it off, both must remain.
    match.object().lift.write().target = kOther;
    match.object(kOther).lift.write().source = kStopped;
    EXPECT_EQ(match.send_stop(), 1u);
    EXPECT_EQ(match.object().lift->target.has_value(), !releases);
    EXPECT_EQ(match.object(kOther).lift->source.has_value(), !releases);
  }
}

TEST(StopOrder, AVehicleStoppedBetweenCellsHaltsOnItsTrack) {
  // The stop clears the track's destination; with none left the movement
  // gates find it unreachable and drop it, so the rover halts where it is
  // on its track, short of the cell centre it was heading for, and stays.
  StopMatch match;
  match.add(EntityCategory::Unit, "ROVER");
  // This test advances whole frames, so the target and the pending entry are removed to leave the
  // move order as the rover's one task.
  match.object().attack_target.target.reset();
  match.object().pending_entry = {};
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  auto taken = wall_field::order_unit(match.world, inputs, match.movement, kStopped, {5, 2});
  ASSERT_TRUE(taken && *taken);
  const auto point = [&] { return sim::movement::ground_pose::position_world_xy(match.object().position); };
  // Cells are 256 wide with their centre at 128. The loop runs until the rover is in cell 3 or
  // beyond (x of at least 768) and off a centre line; x = 780 would end it, as 780 % 256 is 12.
  // The cap of 200 frames keeps a rover that never moves from hanging the test.
  for (int frames = 0; (point().x % 256 == 128 || point().x < 3 * 256) && frames < 200; ++frames) {
    ASSERT_TRUE(match.root->advance());
  }
  const auto at_stop = point();
  // A rover still waiting at its starting centre when the cap is reached is caught here.
  ASSERT_NE(at_stop.x % 256, 128);
  EXPECT_EQ(match.send_stop(), 1u);
  EXPECT_FALSE(match.object().navigation.nav_com);
  std::vector<sim::movement::ground_pose::WorldXy> points;
  for (int frame = 0; frame < 40; ++frame) {
    ASSERT_TRUE(match.root->advance());
    points.push_back(point());
  }
  // The same position after frame 11 and after frame 40 shows that the rover has come to rest and
  // does not set off again.
  EXPECT_EQ(points[10], points.back());
  EXPECT_EQ(points.back().y, at_stop.y);
  EXPECT_GE(points.back().x, at_stop.x);
  // It may roll on a little after the command, but by less than 16 units, a sixteenth of a cell,
  // and not backwards.
  EXPECT_LT(points.back().x - at_stop.x, 16);
  // The centre of cell 3 lies at 896; resting before it shows that the rover did not finish its
  // way to that centre.
  EXPECT_LT(points.back().x, 3 * 256 + 128);
}
}  // namespace
