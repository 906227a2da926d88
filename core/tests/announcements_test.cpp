/*
 * Checks how attack and loss records become announcement events, sound flushes and triggers. Each
 * test sets plain fields on an in-memory host, passes records to the dispatch or notify functions,
 * and then compares what the host collected. Attack records are tested for who hears them and with
 * which radar event, unit-loss records for which kinds of house hear them. Fresh hosts per case
 * keep the collected lists from running into one another, and the houses around the attacked one
 * differ in being human or allied.
 */
#include "sim/object_pass/announcements.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace an = sim::world::announcements;
using an::AnnouncementEvent;
using an::EventKind;
using an::RadarEventType;
using sim::intern::InternedId;

constexpr InternedId kAttacked{1};
constexpr InternedId kHumanAlly{2};
constexpr InternedId kComputerAlly{3};
constexpr InternedId kHumanEnemy{4};
constexpr InternedId kTank{20};
constexpr InternedId kHarvester{21};
constexpr InternedId kWall{22};
constexpr InternedId kUnknown{23};

// Queries are answered from the fields and outgoing calls are recorded, so a test fills in the
// fields before the call and reads events, flushes and triggers after it. Houses missing from the
// map, and types other than the three handled below, answer nullopt.
struct FakeAnnouncements : an::AnnouncementHost {
  std::map<InternedId, an::HouseFacts> houses{{kAttacked, {}},
                                              {kHumanAlly, {true, false, false}},
                                              {kComputerAlly, {false, false, false}},
                                              {kHumanEnemy, {true, false, false}}};
  // These are allies of kAttacked: is_allied ignores its first argument. kHumanEnemy is human but
  // left out, so an event for it would show that alliance was not checked.
  std::set<InternedId> allies{kHumanAlly, kComputerAlly};
  bool in_campaign = false;
  bool player_control_counts = false;
  std::optional<InternedId> view;
  std::vector<AnnouncementEvent> events;
  int flushes = 0;
  std::vector<InternedId> triggers;

  std::optional<an::AttackedType> object_type(InternedId type) const override {
    if (type == kTank) return an::AttackedType{true, false};
    if (type == kHarvester) return an::AttackedType{true, true};
    // The second flag is the one that marks kHarvester, yet the wall is expected to raise a plain
    // base event. The first flag being false must therefore switch the second one off.
    if (type == kWall) return an::AttackedType{false, true};
    return std::nullopt;
  }
  std::optional<an::HouseFacts> house(InternedId id) const override {
    const auto at = houses.find(id);
    return at == houses.end() ? std::nullopt : std::optional<an::HouseFacts>(at->second);
  }
  std::vector<InternedId> house_ids() const override {
    std::vector<InternedId> ids;
    // The map iterates in ascending id order, which fixes the order in which ally events could
    // arrive and lets the tests compare whole vectors.
    for (const auto& [id, facts] : houses) ids.push_back(id);
    return ids;
  }
  bool is_allied(InternedId, InternedId candidate) const override { return allies.contains(candidate); }
  bool campaign() const override { return in_campaign; }
  bool counts_player_control_as_human() const override { return player_control_counts; }
  std::optional<InternedId> local_view() const override { return view; }
  void emit(const AnnouncementEvent& e) override { events.push_back(e); }
  void flush_sounds() override { ++flushes; }
  void queue_attacked_trigger(InternedId house) override { triggers.push_back(house); }
};

// The event expected for the attacked house itself. The 5 and 6 must match the coordinates in the
// records the tests build.
AnnouncementEvent own(RadarEventType radar, bool harvester, InternedId type) {
  return {EventKind::HouseUnderAttack, kAttacked, 5, 6, radar, harvester, std::nullopt, an::kNoNameKind, type};
}
// An ally's event carries the ally's own house id, not the attacked one, and its harvester flag
// stays false.
AnnouncementEvent ally(InternedId house, InternedId type) {
  return {EventKind::AllyUnderAttack,
          house,
          5,
          6,
          RadarEventType::AllyUnderAttack,
          false,
          std::nullopt,
          an::kNoNameKind,
          type};
}

TEST(Announcements, UnderAttackRecordsBecomeHouseAndAllyEvents) {
  struct Case {
    const char* name;
    InternedId type;
    std::uint8_t mode;
    bool passive;
    bool campaign;
    std::vector<AnnouncementEvent> events;
  };
  // In the harvester warning case the tank is no harvester, so the mode alone selects the
  // harvester radar event. In the cases with allies kComputerAlly gets nothing because it is not
  // human, and the own event comes before the ally's. A passive house keeps its own event but
  // loses the ally's unless a campaign is running.
  const std::vector<Case> cases{
      {"unknown type", kUnknown, an::kHouseAndAllies, false, false, {}},
      {"house only", kTank, an::kHouseOnly, false, false, {own(RadarEventType::BaseUnderAttack, false, kTank)}},
      {"harvester type",
       kHarvester,
       an::kHouseOnly,
       false,
       false,
       {own(RadarEventType::HarvesterUnderAttack, true, kHarvester)}},
      {"no undeploy type", kWall, an::kHouseOnly, false, false, {own(RadarEventType::BaseUnderAttack, false, kWall)}},
      {"harvester warning",
       kTank,
       an::kHarvesterWarning,
       false,
       false,
       {own(RadarEventType::HarvesterUnderAttack, true, kTank)}},
      {"human allies hear",
       kTank,
       an::kHouseAndAllies,
       false,
       false,
       {own(RadarEventType::BaseUnderAttack, false, kTank), ally(kHumanAlly, kTank)}},
      {"passive house outside a campaign",
       kTank,
       an::kHouseAndAllies,
       true,
       false,
       {own(RadarEventType::BaseUnderAttack, false, kTank)}},
      {"passive house in a campaign",
       kTank,
       an::kHouseAndAllies,
       true,
       true,
       {own(RadarEventType::BaseUnderAttack, false, kTank), ally(kHumanAlly, kTank)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAnnouncements host;
    host.houses[kAttacked].multiplay_passive = c.passive;
    host.in_campaign = c.campaign;
    const an::UnderAttackRecord record{kAttacked, c.type, 5, 6, c.mode, true};
    an::dispatch_under_attack_events(std::span(&record, 1), host);
    EXPECT_EQ(host.events, c.events);
  }
}

TEST(Announcements, HarvesterWarningFlushesOnlyForTheLocalViewer) {
  struct Case {
    std::uint8_t mode;
    std::optional<InternedId> view;
    int flushes;
  };
  // A harvester warning flushes when the local view is the attacked house, while the house-only
  // mode flushes even with no view set.
  const std::vector<Case> cases{
      {an::kHarvesterWarning, std::nullopt, 0},
      {an::kHarvesterWarning, kHumanAlly, 0},
      {an::kHarvesterWarning, kAttacked, 1},
      {an::kHouseOnly, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    FakeAnnouncements host;
    host.view = c.view;
    an::notify_house_under_attack({kAttacked, kTank, 5, 6, c.mode, true}, host);
    EXPECT_EQ(host.flushes, c.flushes);
    // The trigger is queued exactly once in all four cases, whether or not sounds were flushed.
    EXPECT_EQ(host.triggers, std::vector<InternedId>{kAttacked});
  }
}

TEST(Announcements, UnitLostReachesHumanOrPlayerControlledHouses) {
  struct Case {
    const char* name;
    an::HouseFacts house;
    bool counts;
    bool heard;
  };
  // The flags are human, player controlled and passive. Player control makes a house hear the loss
  // when the host counts it as human; the last case shows that the counting switch does nothing
  // for a house without that control.
  const std::vector<Case> cases{
      {"human", {true, false, false}, false, true},
      {"computer", {false, true, false}, false, false},
      {"player controlled, counted", {false, true, false}, true, true},
      {"computer, counted", {false, false, false}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAnnouncements host;
    host.houses[kAttacked] = c.house;
    host.player_control_counts = c.counts;
    sim::intern::StringInterner interner;
    // House 99 is not in the map, so the second record must be dropped without stopping the first.
    // That is why a heard case expects one event rather than two.
    const std::vector<an::UnitLostRecord> records{{"UnitLostTank", 1, kAttacked, kTank, 7, 8},
                                                  {std::nullopt, an::kNoNameKind, InternedId{99}, kTank, 7, 8}};
    an::dispatch_unit_lost_events(interner, records, host);
    if (!c.heard) {
      EXPECT_TRUE(host.events.empty());
      continue;
    }
    ASSERT_EQ(host.events.size(), 1u);
    const AnnouncementEvent& e = host.events[0];
    EXPECT_EQ(e.kind, EventKind::UnitLost);
    EXPECT_EQ(e.radar, RadarEventType::UnitLost);
    // The record spells the name in mixed case, so equal ids show that letter case does not
    // matter. The same interner has to serve both calls, since ids from different interners cannot
    // be compared.
    EXPECT_EQ(e.name, interner.intern("UNITLOSTTANK"));
    EXPECT_EQ(e.name_kind, 1);
  }
}

}  // namespace
