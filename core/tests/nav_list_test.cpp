/*
 * Exercises an object's list of queued navigation targets: adding to it, sending the object to its
 * head and popping that head. The functions under test find the object in an entity store by id
 * and ask a host about its surroundings and owner. They do not carry out a move themselves but
 * queue follow-ups on the host, which FakeHost writes down as strings for the tests to compare.
 * Popping is thus two steps: a follow-up asks for it, and apply_head_pop later changes the list.
 */
#include "sim/movement/nav_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "rules/mission_data.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

namespace nav_list = sim::movement::nav_list;
using sim::components::NavTargetRef;
using sim::game_entity::GameEntity;
using Targets = std::vector<NavTargetRef>;

constexpr std::uint64_t kId = 7;
// Missions are stored as plain 32-bit numbers with -1 for none, hence the cast.
constexpr auto kGuard = static_cast<std::int32_t>(rules::mission_data::MissionType::Guard);
const NavTargetRef kA = NavTargetRef::cell(3, 4);
const NavTargetRef kB = NavTargetRef::object(20);

// Records the follow-ups as "kind id [head]".
class FakeHost : public nav_list::NavListHost {
 public:
  bool in_contact_with_weapons_factory(const GameEntity&) override { return factory; }
  util::Result<void> preflight_represented(std::uint64_t, std::uint8_t setter_code, const NavTargetRef&) override {
    // Checked inside the fake, so every preflight in these tests must pass setter code 4. The two
    // queue methods below ignore the code they get.
    EXPECT_EQ(setter_code, 4);
    if (refuse) return util::fail("no authority");
    return {};
  }
  std::optional<bool> owner_is_human(const GameEntity&) override { return human; }
  void queue_idle(std::uint64_t id) override { follow_ups.push_back("17 " + std::to_string(id)); }
  void queue_assign_head(std::uint64_t id, std::uint8_t, const NavTargetRef& head) override {
    follow_ups.push_back("65 " + std::to_string(id) + " " + name(head));
  }
  void queue_pop_head(std::uint64_t id, std::uint8_t, const NavTargetRef& head) override {
    follow_ups.push_back("67 " + std::to_string(id) + " " + name(head));
  }
  // Anything that is neither A nor B prints as "self", so an unexpected target shows up as a
  // mismatch.
  static std::string name(const NavTargetRef& t) { return t == kA ? "A" : t == kB ? "B" : "self"; }

  bool factory = false;
  bool refuse = false;
  // Three answers are possible: human, computer, or nullopt when there is no owner house. The
  // default is a computer owner.
  std::optional<bool> human = false;
  std::vector<std::string> follow_ups;
};

// Builds a store with the single object kId. Pass -1 as the mission to keep queuing from adding
// idle follow-ups, which would mix with the ones a test is after.
sim::entity_store::EntityStore store_with(std::int32_t mission, std::optional<NavTargetRef> nav_com = std::nullopt) {
  sim::entity_store::EntityStore store;
  GameEntity e = store_test::entity(kId);
  e.mission.current = mission;
  e.navigation.nav_com = nav_com;
  store.insert_with_hot(std::move(e), store_test::HotRow{});
  return store;
}

// Copies the targets out, so the result stays valid after the store changes.
Targets list_of(const sim::entity_store::EntityStore& store) {
  const auto list = store.get(kId)->navigation.nav_list();
  return {list.begin(), list.end()};
}

TEST(NavList, QueuingTheObjectItselfClosesTheLoop) {
  auto store = store_with(-1);
  FakeHost host;
  nav_list::queue_navigation_list(store, host, kId, kA);
  nav_list::queue_navigation_list(store, host, kId, kB);
  // Naming the object itself adds no entry to a list that already has some; it only marks the list
  // as a loop.
  nav_list::queue_navigation_list(store, host, kId, NavTargetRef::object(kId));
  EXPECT_EQ(list_of(store), (Targets{kA, kB}));
  EXPECT_TRUE(store.get(kId)->navigation.nav_list_loops());

  // Two applied heads rotate the loop back to where it was.
  for (int i = 0; i < 2; ++i) {
    GameEntity& e = *store.get_mut(kId);
    // In a loop the popped head goes to the back: A B becomes B A, and the second pop makes it A B
    // again.
    nav_list::apply_head_pop(e, e.navigation.nav_list().front());
  }
  EXPECT_EQ(list_of(store), (Targets{kA, kB}));

  // On an empty list the object is a plain waypoint.
  auto fresh = store_with(-1);
  nav_list::queue_navigation_list(fresh, host, kId, NavTargetRef::object(kId));
  // There is nothing to loop over yet, so the object is stored as an ordinary entry.
  EXPECT_EQ(list_of(fresh), Targets{NavTargetRef::object(kId)});
  EXPECT_FALSE(fresh.get(kId)->navigation.nav_list_loops());
  EXPECT_TRUE(host.follow_ups.empty());
}

TEST(NavList, GuardingObjectsWithoutNavComGoIdleOncePerTarget) {
  struct Case {
    const char* name;
    std::int32_t mission;
    std::optional<NavTargetRef> nav_com;
    bool factory;
    std::size_t idles;
  };
  // An idle follow-up needs all three conditions: the guard mission, no NavCom and no contact with
  // a weapons factory. Each later row breaks one of them.
  const std::vector<Case> cases = {
      {"guard, no NavCom", kGuard, std::nullopt, false, 2},
      {"leaving a weapons factory", kGuard, std::nullopt, true, 0},
      {"with a NavCom", kGuard, kB, false, 0},
      {"another mission", 0, std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    auto store = store_with(c.mission, c.nav_com);
    // Cleared first, so the check below proves that queuing sets it, even in the rows that send no
    // follow-up.
    store.get_mut(kId)->names_unread = false;
    FakeHost host;
    host.factory = c.factory;
    nav_list::queue_navigation_list(store, host, kId, kA);
    nav_list::queue_navigation_list(store, host, kId, kB);
    // One entry per queued target, not one per list: two targets give "17 7" twice.
    EXPECT_EQ(host.follow_ups, std::vector<std::string>(c.idles, "17 7")) << c.name;
    EXPECT_TRUE(store.get(kId)->names_unread) << c.name;
  }
  // The queued mission counts when there is no current one.
  auto queued = store_with(-1);
  // The current mission is -1 here, so the guard mission can only come from the queued field.
  queued.get_mut(kId)->mission.queued = kGuard;
  FakeHost host;
  nav_list::queue_navigation_list(queued, host, kId, kA);
  EXPECT_EQ(host.follow_ups, std::vector<std::string>{"17 7"});
}

TEST(NavList, IdleObjectsGoToTheHead) {
  struct Case {
    const char* name;
    std::optional<NavTargetRef> nav_com;
    bool refuse;
    std::vector<std::string> follow_ups;
  };
  // Preflight decides only about the assignment. A refused head is still popped, so one
  // unreachable target cannot hold up the rest of the list. An object that already has a NavCom is
  // left alone.
  const std::vector<Case> cases = {
      {"assigned and popped", std::nullopt, false, {"65 7 A", "67 7 A"}},
      {"refused, still popped", std::nullopt, true, {"67 7 A"}},
      {"with a NavCom", kB, false, {}},
  };
  for (const Case& c : cases) {
    auto store = store_with(-1, c.nav_com);
    FakeHost host;
    host.refuse = c.refuse;
    nav_list::queue_navigation_list(store, host, kId, kA);
    // B is queued but appears in no expected row, since one call deals with the head alone.
    nav_list::queue_navigation_list(store, host, kId, kB);
    nav_list::handle_navigation_list(store, host, kId);
    EXPECT_EQ(host.follow_ups, c.follow_ups) << c.name;
  }
  auto empty = store_with(-1);
  FakeHost host;
  nav_list::handle_navigation_list(empty, host, kId);
  // Id 99 is not in the store; the call must do nothing, just as for an empty list.
  nav_list::handle_navigation_list(empty, host, 99);
  EXPECT_TRUE(host.follow_ups.empty());
}

TEST(NavList, AreaGuardReturnsComputerObjectsToTheirResponseHead) {
  using sim::combat::attack_target::CellTarget;
  using sim::combat::attack_target::EntityTarget;
  using sim::combat::attack_target::TargetKind;
  struct Case {
    const char* name;
    std::optional<bool> human;
    std::optional<TargetKind> response;
    bool sent;
  };
  // The object is sent only if its owner is known to be a computer and the response target equals
  // the list's head, cell (3, 4). The near misses are a swapped cell (4, 3) and an object whose
  // id, 3, matches the cell's x; an unknown owner counts as not computer.
  const std::vector<Case> cases = {
      {"computer, same cell", false, TargetKind{CellTarget{3, 4}}, true},
      {"human player", true, TargetKind{CellTarget{3, 4}}, false},
      {"no owner house", std::nullopt, TargetKind{CellTarget{3, 4}}, false},
      {"another cell", false, TargetKind{CellTarget{4, 3}}, false},
      {"an object, not the cell", false, TargetKind{EntityTarget{3}}, false},
      {"no response target", false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto store = store_with(-1);
    store.get_mut(kId)->seldom->base_defense_response.archive_target = c.response;
    FakeHost host;
    host.human = c.human;
    nav_list::queue_navigation_list(store, host, kId, kA);
    nav_list::area_guard_navigation_head(store, host, kId);
    EXPECT_EQ(!host.follow_ups.empty(), c.sent) << c.name;
  }
  auto store = store_with(-1);
  // An object target works like a cell when its id matches: 20 is B, the head. Assignment and pop
  // are queued in the same order as for an idle object.
  store.get_mut(kId)->seldom->base_defense_response.archive_target = TargetKind{EntityTarget{20}};
  FakeHost host;
  nav_list::queue_navigation_list(store, host, kId, kB);
  nav_list::area_guard_navigation_head(store, host, kId);
  EXPECT_EQ(host.follow_ups, (std::vector<std::string>{"65 7 B", "67 7 B"}));
}

TEST(NavList, PoppingTheLastHeadOfAPlainListEmptiesIt) {
  // apply_head_pop works on the entity alone, so no store or host is needed.
  GameEntity e;
  e.navigation.queue_nav_list(kA, false);
  e.names_unread = false;
  // Unlike in a loop, the head is dropped and not moved to the back; the pop also marks the names
  // unread again.
  nav_list::apply_head_pop(e, kA);
  EXPECT_TRUE(e.navigation.nav_list().empty());
  EXPECT_TRUE(e.names_unread);
  // A pop may arrive when the list is already empty, and must leave it empty.
  nav_list::apply_head_pop(e, kA);
  EXPECT_TRUE(e.navigation.nav_list().empty());
}

}  // namespace
