/*
 * Checks the rules by which infantry scatters and takes or drops a destination. The tests follow
 * the path of a scatter: the gates weigh plain facts, admission gathers those facts from a host
 * and may first undeploy the soldier, and the selection draws a random direction and searches the
 * neighbouring cells. The rest covers the destination side, which clears a destination, decides
 * whether a locomotor can receive one, compares cells, and checks that all inputs exist before
 * anything is set. Two fake hosts supply the facts and log the calls whose order or absence
 * matters.
 */
#include "sim/movement/infantry_scatter.h"

#include <gtest/gtest.h>

#include "scatter_fake_host.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rng/sim_rng.h"

namespace {

using namespace scatter_fake;
using rules::locomotor_type::LocomotorKind;
using rules::mission_data::MissionControl;
using sim::movement::infantry_scatter::DestinationFacts;
using sim::movement::infantry_scatter::DestinationHost;
using sim::movement::infantry_scatter::GateAnswer;
using sim::movement::infantry_scatter::InfantryGateFacts;
using sim::movement::infantry_scatter::InfantryScatterGates;
using sim::movement::infantry_scatter::NavTargetRef;
using sim::movement::infantry_scatter::NullDestinationAnswer;
using sim::rng::SimRng;
namespace is = sim::movement::infantry_scatter;

// Its defaults describe a standing computer-owned soldier in Doing 0 that an ordinary scatter
// admits, so a test changes only what it is about. The cell queries come from the shared base
// fake.
class FakeInfantryHost : public FakeCellHostOf<is::InfantryScatterHost> {
 public:
  bool present = true;
  bool deactivated = false;
  // Empty stands for an entity without an infantry leaf, which differs from -1, an infantryman
  // with no Doing.
  std::optional<std::int32_t> doing_value = 0;
  bool human = false;
  std::vector<std::int32_t> actions;
  std::optional<std::string> action_error;
  bool type = true;
  Moving moving = Moving::No;
  std::optional<InfantryGateFacts> gates = InfantryGateFacts{5, true, false, false, false};
  // The centre of cell (10, 10), which is (2688, 2688) in leptons.
  ScatterSource at{10 * 256 + 128, 10 * 256 + 128, 0};
  std::vector<std::string> calls;

  bool exists(std::uint64_t) const override { return present; }
  bool onyx_deactivated(std::uint64_t) const override { return deactivated; }
  std::optional<std::int32_t> doing(std::uint64_t) const override { return doing_value; }
  bool owner_human(std::uint64_t) const override { return human; }
  // Scatter must ask for the action without force and without a random start. The request is
  // logged before a configured failure is returned, so a failed attempt still shows up in actions.
  util::Result<bool> do_action(std::uint64_t, std::int32_t doing, bool force, bool random_start) override {
    EXPECT_FALSE(force);
    EXPECT_FALSE(random_start);
    actions.push_back(doing);
    // The text is passed as an argument and not as the format, so braces in it would stay as they
    // are.
    if (action_error) return util::fail("{}", *action_error);
    // The new Doing has to be visible at once, because the gates read it again after an undeploy.
    doing_value = doing;
    return true;
  }
  bool type_resolves(std::uint64_t) const override { return type; }
  Moving is_moving(std::uint64_t) const override { return moving; }
  std::optional<InfantryGateFacts> gate_facts(std::uint64_t) const override { return gates; }
  ScatterSource coordinate(std::uint64_t) const override { return at; }
  // This call and the next share one log, so a test can check their order as well as their
  // presence.
  void clear_destination_path_head(std::uint64_t) override { calls.push_back("clear head"); }
  bool foot_null_destination(std::uint64_t) override {
    calls.push_back("null destination");
    return true;
  }
};

TEST(InfantryScatterGates, WeighDoingMissionTargetAndOwner) {
  struct Case {
    const char* name;
    InfantryScatterGates gates;
    bool forced;
    bool no_kidding;
    GateAnswer expected;
  };
  // Every case starts from this set or from the plain one, which differs in the Fraidycat flag
  // alone.
  InfantryScatterGates fraidy;  // Ready, permitted, Fraidycat
  fraidy.doing = 0;
  fraidy.fraidycat = true;
  InfantryScatterGates plain = fraidy;
  plain.fraidycat = false;
  // The gates are taken by value, so a change made for one case does not leak into the next.
  auto with = [](InfantryScatterGates g, auto change) {
    change(g);
    return g;
  };
  // Force on a standing soldier lifts the mission, target and Fraidycat conditions, but not the
  // Doing: 5 is still refused, while -1 passes. Without force, the player-scatter switch and
  // no-kidding do not help a plain type. A human's Fraidycat needs a team or no-kidding, and a
  // computer's needs neither. A Doing of 43 is out of range and gets an answer of its own instead
  // of a refusal.
  const std::vector<Case> cases = {
      {"computer Fraidycat", fraidy, false, false, GateAnswer::Yes},
      {"human Fraidycat in no team", with(fraidy, [](auto& g) { g.owner_human = true; }), false, false, GateAnswer::No},
      {"human Fraidycat in a team",
       with(fraidy,
            [](auto& g) {
              g.owner_human = true;
              g.team_member = true;
            }),
       false, false, GateAnswer::Yes},
      {"plain type", plain, false, false, GateAnswer::No},
      {"no-kidding admits only a Fraidycat", plain, false, true, GateAnswer::No},
      {"no-kidding Fraidycat", with(fraidy, [](auto& g) { g.owner_human = true; }), false, true, GateAnswer::Yes},
      {"player-scatter switch, plain type", with(plain, [](auto& g) { g.player_scatter = true; }), false, false,
       GateAnswer::No},
      {"ability, Fraidycat", with(fraidy, [](auto& g) { g.scatter_ability = true; }), false, false, GateAnswer::Yes},
      {"plain type with a target", with(plain, [](auto& g) { g.has_target = true; }), false, true, GateAnswer::No},
      {"Fraidycat with a target", with(fraidy, [](auto& g) { g.has_target = true; }), false, false, GateAnswer::Yes},
      {"mission refuses", with(fraidy, [](auto& g) { g.mission_permits_scatter = false; }), false, false,
       GateAnswer::No},
      {"forced standing skips mission and target",
       with(plain,
            [](auto& g) {
              // Both conditions would refuse an unforced scatter, and force on a standing soldier
              // passes over the two together.
              g.mission_permits_scatter = false;
              g.has_target = true;
            }),
       true, false, GateAnswer::Yes},
      {"forced but moving keeps the target gate",
       with(plain,
            [](auto& g) {
              // Moving takes away what force gave, so the plain type with a target is refused just
              // as it is without force.
              g.moving = true;
              g.has_target = true;
            }),
       true, true, GateAnswer::No},
      {"forced standing, Doing not interruptible", with(plain, [](auto& g) { g.doing = 5; }), true, false,
       GateAnswer::No},
      {"forced standing, no Doing", with(plain, [](auto& g) { g.doing = -1; }), true, false, GateAnswer::Yes},
      {"Undeploy counts as allowed", with(fraidy, [](auto& g) { g.doing = 31; }), false, false, GateAnswer::Yes},
      {"Fraidycat, Doing not interruptible", with(fraidy, [](auto& g) { g.doing = 11; }), false, false, GateAnswer::No},
      {"invalid Doing", with(fraidy, [](auto& g) { g.doing = 43; }), false, false, GateAnswer::InvalidDoing},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is::infantry_scatter_gates_admit(c.gates, c.forced, c.no_kidding), c.expected) << c.name;
  }
}

// Doing 28 is a deployed one. A human's deployed soldier stays as it is under no-kidding alone,
// and the refusal must not start any action.
TEST(InfantryScatterAdmission, DeployedInfantryUndeploysOnlyWhenForcedAndNoKidding) {
  const MissionControl control;
  FakeInfantryHost host;
  host.doing_value = 28;
  host.human = true;
  auto admitted = is::infantry_scatter_admitted(host, 1, false, true, control, false);
  ASSERT_TRUE(admitted);
  EXPECT_FALSE(*admitted);
  EXPECT_TRUE(host.actions.empty());

  // The same host is asked again, now with force. Admission requests action 31, the fake stores it
  // as the current Doing, and the gates then accept 31.
  admitted = is::infantry_scatter_admitted(host, 1, true, true, control, false);
  ASSERT_TRUE(admitted);
  EXPECT_EQ(host.actions, (std::vector<std::int32_t>{31}));
  EXPECT_TRUE(*admitted);  // standing, forced: Undeploy allows scatter

  // For a computer owner, being deployed is no reason to refuse. It also does not undeploy here,
  // because the call is neither forced nor no-kidding.
  FakeInfantryHost computer;
  computer.doing_value = 28;
  admitted = is::infantry_scatter_admitted(computer, 1, false, false, control, false);
  ASSERT_TRUE(admitted);
  EXPECT_TRUE(*admitted);  // a computer's deployed Fraidycat goes on to the gates
  EXPECT_TRUE(computer.actions.empty());
}

TEST(InfantryScatterAdmission, Errors) {
  struct Case {
    const char* name;
    void (*change)(FakeInfantryHost&);
    bool forced;
    std::string expected;
  };
  // Each entry breaks one fact of a host that would otherwise pass. The locomotor entry needs
  // force, because movement is not asked about without it.
  const std::vector<Case> cases = {
      {"missing", [](FakeInfantryHost& h) { h.present = false; }, false, "Scatter lost its infantryman"},
      {"no leaf", [](FakeInfantryHost& h) { h.doing_value.reset(); }, false, "Scatter requires an Infantry Doing"},
      {"no type", [](FakeInfantryHost& h) { h.type = false; }, false, "Scatter requires an Infantry type"},
      {"no locomotor", [](FakeInfantryHost& h) { h.moving = Moving::NoLocomotor; }, true,
       "Scatter requires an active locomotor Is_Moving"},
      {"invalid Doing", [](FakeInfantryHost& h) { h.doing_value = 77; }, false, "Scatter has an invalid Doing"},
      {"Undeploy fails",
       [](FakeInfantryHost& h) {
         // The owner is a computer here, so a forced no-kidding scatter undeploys for either kind
         // of owner. The error of the action must come back unchanged.
         h.doing_value = 29;
         h.action_error = "no sound";
       },
       true, "no sound"},
  };
  for (const Case& c : cases) {
    FakeInfantryHost host;
    c.change(host);
    const auto admitted = is::infantry_scatter_admitted(host, 1, c.forced, true, {}, false);
    ASSERT_FALSE(admitted) << c.name;
    EXPECT_EQ(admitted.error().message(), c.expected) << c.name;
  }
  FakeInfantryHost unforced;
  unforced.moving = Moving::NoLocomotor;  // not asked without force
  // This checks that the call succeeds, whatever its answer; the missing locomotor must not turn
  // into an error.
  EXPECT_TRUE(is::infantry_scatter_admitted(unforced, 1, false, false, {}, false));
  FakeInfantryHost deactivated;
  deactivated.deactivated = true;
  deactivated.present = true;
  // An empty Doing is an error for an active soldier. Here the answer is a plain no, which shows
  // that the deactivated check comes before the Doing is read.
  deactivated.doing_value.reset();
  const auto answer = is::infantry_scatter_admitted(deactivated, 1, false, false, {}, false);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

// The direction away from the source is the middle of a span of five, and one draw picks where in
// the span the search begins.
TEST(InfantryScatterAway, StartsTwoDirectionsEitherSideWithOneDraw) {
  for (std::uint32_t seed = 1; seed < 30; ++seed) {
    FakeInfantryHost host;
    // These are the eight neighbours of cell (10, 10). With all of them refused, the search runs
    // to its end and finds no cell.
    host.refused = {{10, 9}, {11, 9}, {11, 10}, {11, 11}, {10, 11}, {9, 11}, {9, 10}, {9, 9}};
    host.nav[1] = host.at;
    SimRng generator(seed);
    // A second generator with the same seed makes exactly one draw. Equal states afterwards show
    // that the selection drew once and over the same range.
    SimRng expected(seed);
    const std::uint32_t r = expected.next_range_u32_inclusive(0, 4);
    // Source straight south: D = 0.
    const auto cell = is::select_infantry_scatter_away_from(host, 1, {host.at.x, host.at.y + 600, 0}, generator);
    ASSERT_TRUE(cell);
    // Finding no cell is a success with an empty value, not an error.
    EXPECT_FALSE(*cell);
    EXPECT_TRUE(generator.same_state_as(expected));
    ASSERT_FALSE(host.entry_directions.empty());
    // Adding 6 and masking with 7 is a step of -2 around eight directions. A draw of 0 starts at
    // 6, 1 at 7, 2 at 0, 3 at 1 and 4 at 2.
    EXPECT_EQ(host.entry_directions[0], static_cast<std::int32_t>((r + 6) & 7)) << seed;
    if (r == 0) {
      EXPECT_EQ(host.entry_directions[0], 6);
    }
  }
  FakeInfantryHost missing;
  missing.present = false;
  SimRng generator(4);
  // The copy is taken before the call. A missing soldier must not use up a draw, since that would
  // shift every later random result.
  const SimRng before = generator;
  const auto cell = is::select_infantry_scatter_away_from(missing, 1, {}, generator);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(*cell);
  EXPECT_TRUE(generator.same_state_as(before));
}

// Doing 30 is a deployed one. While the owner is human the destination is left alone, and neither
// clearing step may run.
TEST(InfantryNullDestination, KeepsAHumanPlayersDeployedInfantry) {
  FakeInfantryHost host;
  host.human = true;
  host.doing_value = 30;
  EXPECT_EQ(is::set_infantry_null_destination(host, 1), (NullDestinationAnswer{false, false}));
  EXPECT_TRUE(host.calls.empty());
  host.human = false;
  EXPECT_EQ(is::set_infantry_null_destination(host, 1), (NullDestinationAnswer{true, true}));
  // The head of the path is cleared before the destination itself, and the test fixes that order.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear head", "null destination"}));
  // The owner is a computer by now, so the refusal comes from the missing entity and not from the
  // deployed rule.
  host.present = false;
  EXPECT_EQ(is::set_infantry_null_destination(host, 1), (NullDestinationAnswer{false, false}));
}

TEST(InfantryReceiver, ActiveLocomotorKinds) {
  using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
  using sim::movement::locomotor::LocomotorState;
  // Fly, Rocket and Tunnel are the kinds that cannot receive an infantry destination. The payload
  // is built for the same kind each time, so only the kind decides.
  const std::vector<std::pair<LocomotorKind, bool>> kinds = {
      {LocomotorKind::Drive, true},   {LocomotorKind::Hover, true},    {LocomotorKind::Walk, true},
      {LocomotorKind::Fly, false},    {LocomotorKind::Teleport, true}, {LocomotorKind::Ship, true},
      {LocomotorKind::Jumpjet, true}, {LocomotorKind::Rocket, false},  {LocomotorKind::Tunnel, false},
      {LocomotorKind::Mech, true}};
  for (const auto& [kind, expected] : kinds) {
    LocomotorState state;
    state.kind = kind;
    state.runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0);
    EXPECT_EQ(is::infantry_setter_receiver(true, true, &state), expected) << static_cast<int>(kind);
  }
  // The kind is accepted in the table above, but its payload belongs to Walk, and such a mismatch
  // must be refused.
  LocomotorState jumpjet_on_walk;
  jumpjet_on_walk.kind = LocomotorKind::Jumpjet;
  jumpjet_on_walk.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_FALSE(is::infantry_setter_receiver(true, true, &jumpjet_on_walk));
  LocomotorState walk;
  walk.kind = LocomotorKind::Walk;
  EXPECT_FALSE(is::infantry_setter_receiver(false, true, &walk));
  EXPECT_FALSE(is::infantry_setter_receiver(true, false, &walk));
  // A null locomotor is a valid argument and gives a plain refusal.
  EXPECT_FALSE(is::infantry_setter_receiver(true, true, nullptr));
}

TEST(JumpjetOwnCell, ComparesCellsWithAStructuresCentre) {
  // Without a destination there is no cell to compare, so the answer is no.
  EXPECT_FALSE(is::jumpjet_destination_in_own_cell(std::nullopt, {{300, 300, 0}}));
  // Cells are found by dividing by 256: 511, 300 and 256 all give 1. The height of 90 plays no
  // part.
  EXPECT_TRUE(is::jumpjet_destination_in_own_cell(ScatterSource{511, 256, 90}, {{300, 300, 0}}));
  // One lepton further east, 512 / 256 gives 2, which is the next cell.
  EXPECT_FALSE(is::jumpjet_destination_in_own_cell(ScatterSource{512, 256, 0}, {{300, 300, 0}}));
  // Truncation toward zero puts -1 and 1 in the same cell.
  EXPECT_TRUE(is::jumpjet_destination_in_own_cell(ScatterSource{1, 1, 0}, {{-1, -1, 0}}));
  // A 3x2 structure at (256, 256) has its centre at (512, 384).
  const is::OwnCellObject structure{{256, 256, 0}, true, 3, 2};
  // The centre lies in cell (2, 1), as does (600, 300). The point (300, 300) is in cell (1, 1),
  // where the structure's own coordinate lies, and it does not match.
  EXPECT_TRUE(is::jumpjet_destination_in_own_cell(ScatterSource{600, 300, 0}, structure));
  EXPECT_FALSE(is::jumpjet_destination_in_own_cell(ScatterSource{300, 300, 0}, structure));
}

// Its defaults let every input check pass: a standing infantryman with a receiver, map cells, an
// overlay registry and no overlays. A test then takes away one input at a time.
class FakeDestinationHost : public DestinationHost {
 public:
  std::optional<DestinationFacts> facts = DestinationFacts{true, true, 0, false, false};
  bool coordinate_fails = false;
  bool map_cells = true;
  std::map<std::pair<int, int>, std::int32_t> overlays;
  bool registry = true;
  std::map<std::int32_t, std::uint32_t> flags;
  Moving moving = Moving::No;
  std::optional<std::int32_t> passability = 0;
  std::optional<ScatterSource> at = ScatterSource{300, 600, 0};
  // The query is const, so the cell it was asked about can be recorded only in a mutable field.
  mutable std::optional<std::pair<int, int>> passability_cell;

  std::optional<DestinationFacts> destination_facts(std::uint64_t) const override { return facts; }
  util::Result<ScatterSource> nav_target_coordinate(const NavTargetRef& target) const override {
    if (coordinate_fails) return util::fail("no coordinate");
    // Only cell targets are supported; std::get throws for any other kind of target.
    const auto& cell = std::get<NavTargetRef::Cell>(target.value);
    return ScatterSource{cell.rx * 256 + 128, cell.ry * 256 + 128, 0};
  }
  bool has_map_cells() const override { return map_cells; }
  std::optional<std::int32_t> cell_overlay(CellXy cell) const override {
    const auto it = overlays.find(key(cell));
    // A cell that is not listed has no overlay at all, which differs from an overlay whose flags
    // are 0.
    if (it == overlays.end()) return std::nullopt;
    return it->second;
  }
  bool has_overlay_registry() const override { return registry; }
  std::uint32_t overlay_flags(std::int32_t overlay) const override {
    const auto it = flags.find(overlay);
    // An overlay without an entry has flags 0, so a case that sets only the overlay tests the
    // refused value.
    return it == flags.end() ? 0u : it->second;
  }
  Moving is_moving(std::uint64_t) const override { return moving; }
  std::optional<std::int32_t> cell_passability(std::uint64_t, CellXy cell, std::uint8_t) const override {
    passability_cell = key(cell);
    return passability;
  }
  std::optional<ScatterSource> coordinate(std::uint64_t) const override { return at; }
};

TEST(InfantryDestinationInputs, Steps) {
  const std::optional<NavTargetRef> to = NavTargetRef::cell(5, 6);
  struct Case {
    const char* name;
    void (*change)(FakeDestinationHost&);
    std::optional<NavTargetRef> destination;
    bool expected;
  };
  // Every case starts from a new host, so the changes do not add up. The order of the checks shows
  // in the cases that break several inputs at once.
  const std::vector<Case> cases = {
      {"standing", [](FakeDestinationHost&) {}, to, true},
      {"missing", [](FakeDestinationHost& h) { h.facts.reset(); }, to, false},
      {"no receiver", [](FakeDestinationHost& h) { h.facts->receiver = false; }, to, false},
      {"no runtime", [](FakeDestinationHost& h) { h.facts->infantry_runtime = false; }, to, false},
      {"no leaf", [](FakeDestinationHost& h) { h.facts->doing.reset(); }, to, false},
      {"human deployed answers at once",
       [](FakeDestinationHost& h) {
         // The coordinate and the locomotor are broken as well, and either would fail the check by
         // itself. The answer is still yes, so a human's deployed soldier is settled before both
         // are asked.
         h.facts->owner_human = true;
         h.facts->doing = 27;
         h.coordinate_fails = true;
         h.moving = Moving::NoLocomotor;
       },
       to, true},
      {"destination without a coordinate", [](FakeDestinationHost& h) { h.coordinate_fails = true; }, to, false},
      {"no destination", [](FakeDestinationHost& h) { h.coordinate_fails = true; }, std::nullopt, true},
      {"moving with map cells", [](FakeDestinationHost& h) { h.moving = Moving::Yes; }, to, true},
      {"moving without map cells",
       [](FakeDestinationHost& h) {
         // Map cells are needed while moving or teleporting; the standing case with a normal
         // locomotor does not test for them.
         h.moving = Moving::Yes;
         h.map_cells = false;
       },
       to, false},
      {"no locomotor", [](FakeDestinationHost& h) { h.moving = Moving::NoLocomotor; }, to, false},
      {"teleport without map cells",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         h.map_cells = false;
       },
       to, false},
      {"teleport onto an overlay of flags 0",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         h.overlays[{5, 6}] = 3;
       },
       to, false},
      {"teleport onto an overlay with flags",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         h.overlays[{5, 6}] = 3;
         // The same overlay 3 that was refused with flags 0 is accepted once it has a flag set.
         h.flags[3] = 1;
       },
       to, true},
      {"teleport, any overlay without a registry",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         // The flag is set here too, but without a registry it does not count, so any overlay
         // refuses the teleport.
         h.registry = false;
         h.overlays[{5, 6}] = 3;
         h.flags[3] = 1;
       },
       to, false},
      {"teleport, an overlay of flags 0 at the cell (0, 0)",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         // The destination (5, 6) has no overlay, yet the teleport is refused, so the cell (0, 0)
         // is read in addition to the destination.
         h.overlays[{0, 0}] = 4;
       },
       to, false},
      {"teleport, the cell (0, 0) without a destination",
       [](FakeDestinationHost& h) {
         h.facts->teleport_locomotor = true;
         // Without a destination, (0, 0) is still read and still refuses, although the case with
         // no destination passes for other locomotors.
         h.overlays[{0, 0}] = 4;
       },
       std::nullopt, false},
      {"no teleport: the cell (0, 0) is not read",
       [](FakeDestinationHost& h) {
         h.overlays[{0, 0}] = 4;
       },
       to, true},
  };
  for (const Case& c : cases) {
    FakeDestinationHost host;
    c.change(host);
    EXPECT_EQ(is::infantry_destination_inputs_available(host, 1, c.destination), c.expected) << c.name;
  }
}

TEST(InfantryDestinationCell, PassabilityOfTheOwnCell) {
  // Passability 0 and 1 both count as clear, and 2 does not.
  for (const auto& [answer, clear] : std::vector<std::pair<std::int32_t, bool>>{{0, true}, {1, true}, {2, false}}) {
    FakeDestinationHost host;
    host.passability = answer;
    const auto result = is::infantry_destination_current_cell_clear(host, 1, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, clear);
    // The soldier stands at (300, 600), and 300 / 256 = 1 and 600 / 256 = 2, so its own cell (1,
    // 2) must be the one asked about.
    EXPECT_EQ(host.passability_cell, (std::pair<int, int>{1, 2}));
  }
  FakeDestinationHost host;
  host.map_cells = false;
  auto result = is::infantry_destination_current_cell_clear(host, 1, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "scatter setter requires map cells");
  // The map cells are still missing, yet the error changes, so the soldier's position is looked up
  // before the map is checked.
  host.at.reset();
  result = is::infantry_destination_current_cell_clear(host, 1, 0);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "scatter lost current cell owner");
}

}  // namespace
