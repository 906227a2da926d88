/*
 * Drives the per-victim step that retries a pending entry and then lets an attached eater bite or
 * grapple. The fake host answers queries from plain fields and writes the effects it receives to
 * one log, so comparing whole logs checks which effects happen, their order and their values.
 * Tests change a few fields, call the step on kVictim and compare. The sideways push point of a
 * rocking victim is also checked on its own.
 */
#include "sim/world_movers/foot_parasite.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace sim::world::foot_parasite;
using sim::timer::CdTimer;

// The ids appear in the log lines, which is how a test tells an effect on the victim (1) from one
// on the eater (2).
constexpr std::uint64_t kVictim = 1;
constexpr std::uint64_t kEater = 2;

// Records every effect as a line; the facts are fields.
struct Host : ParasiteHost {
  std::int32_t now = 100;
  bool warp = false;
  bool pending = true;
  bool has_eater = true;
  bool grapples = false;
  // The numbers can be followed into the log: 30 is the bite damage, 15 the restarted bite timer
  // and 45 the length of the paralysis.
  std::optional<ParasiteWeapon> weapon = ParasiteWeapon{"Gnaw", 30, 15, 45, false};
  // With infantry set, the 250 given here is dealt as damage in place of the weapon's 30.
  VictimFacts facts{{1000, 2000, 0}, 0x4000, false, 250};
  // A timer of zero length has already run out, so by default the first call bites.
  CdTimer bite_timer = CdTimer::started(0, 0);
  bool on_land = false;
  std::optional<std::int32_t> phase = 0;
  std::int32_t stage = 3;
  bool advances = true;
  bool cull_admitted = false;
  bool holds = true;
  std::vector<std::string> log;

  std::int32_t frame() const override { return now; }
  bool held_by_warp(std::uint64_t) const override { return warp; }
  bool has_pending_entry(std::uint64_t) const override { return pending; }
  void retry_pending_entry(std::uint64_t id) override { log.push_back("entry " + std::to_string(id)); }
  std::optional<std::uint64_t> attacking_eater(std::uint64_t) const override {
    return has_eater ? std::optional<std::uint64_t>(kEater) : std::nullopt;
  }
  bool grappling(std::uint64_t) const override { return grapples; }
  std::optional<ParasiteWeapon> weapon_zero(std::uint64_t) const override { return weapon; }
  std::optional<VictimFacts> victim(std::uint64_t) const override { return facts; }
  CdTimer damage_timer(std::uint64_t) const override { return bite_timer; }
  // Stores the timer as well as logging it, so a later call waits on it. The log holds the time
  // left at the current frame, not the start frame.
  void set_damage_timer(std::uint64_t, CdTimer timer) override {
    bite_timer = timer;
    log.push_back("timer " + std::to_string(timer.time_left(now)));
  }
  void set_paralysis(std::uint64_t id, CdTimer timer) override {
    log.push_back("paralyse " + std::to_string(id) + " " + std::to_string(timer.time_left(now)));
  }
  // A fixed draw keeps the push point predictable; the bite test passes the same 1 to
  // rocking_push_point.
  std::int32_t draw_rock_side() override { return 1; }
  void spawn_sparks(const Coord&) override { log.push_back("sparks"); }
  void spawn_weapon_anim(std::uint64_t, std::uint8_t direction, const Coord&) override {
    log.push_back("anim " + std::to_string(direction));
  }
  void rock(std::uint64_t, const Coord&, const std::array<std::int32_t, 2>& push) override {
    log.push_back("rock " + std::to_string(push[0]) + "," + std::to_string(push[1]));
  }
  void commit_damage(std::uint64_t, std::uint64_t, std::int32_t damage, const std::string& warhead,
                     bool infantry) override {
    log.push_back("damage " + std::to_string(damage) + " " + warhead + (infantry ? " infantry" : ""));
  }
  bool victim_on_land(std::uint64_t) const override { return on_land; }
  void parasite_exit(std::uint64_t) override { log.push_back("exit"); }
  std::optional<std::int32_t> grapple_phase(std::uint64_t) const override { return phase; }
  std::optional<std::int32_t> grapple_stage(std::uint64_t) const override { return stage; }
  // The new phase and stage must be stored, because the same call reads them back: after step 4 0
  // 0 the roll is worked out from stage 0.
  void set_grapple_step(std::uint64_t, std::int32_t p, std::int32_t s, std::int32_t d) override {
    phase = p;
    stage = s;
    log.push_back("step " + std::to_string(p) + " " + std::to_string(s) + " " + std::to_string(d));
  }
  // Reports the chosen answer without moving the stage, so a roll taken afterwards still uses the
  // value set before the call.
  bool advance_grapple_stage(std::uint64_t) override {
    log.push_back("advance");
    return advances;
  }
  void start_grapple_roll(std::uint64_t) override { log.push_back("start roll"); }
  // Makes the stage visible in the logged roll: stage 3 gives 13.
  std::int32_t grapple_roll(std::int32_t s) const override { return 10 + s; }
  void set_victim_grapple_roll(std::uint64_t, std::int32_t roll) override {
    log.push_back("roll " + std::to_string(roll));
  }
  void hold_anim_at_victim(std::uint64_t, std::uint64_t, const std::string& name) override {
    log.push_back("hold " + name);
  }
  void grapple_splashes(std::uint64_t) override { log.push_back("splashes"); }
  bool grapple_cull_admitted(std::uint64_t, std::uint64_t) const override { return cull_admitted; }
  void grapple_cull(std::uint64_t, std::uint64_t) override { log.push_back("cull"); }
  bool holds_victim(std::uint64_t, std::uint64_t) const override { return holds; }
  void reset_parasite_grapple(std::uint64_t) override { log.push_back("reset"); }
  void hand_held_anim_to_victim(std::uint64_t, std::uint64_t) override { log.push_back("hand anim"); }
};

using Log = std::vector<std::string>;

TEST(FootParasite, QuietDoesNothingAndAWarpHoldsOnlyThePendingEntry) {
  Host quiet;
  // The third argument suppresses everything, although the defaults offer both a pending entry and
  // an eater ready to bite.
  foot_pending_entry_and_parasite(quiet, kVictim, true);
  EXPECT_TRUE(quiet.log.empty());

  Host warped;
  warped.warp = true;
  warped.facts.infantry = true;
  foot_pending_entry_and_parasite(warped, kVictim, false);
  // No entry line, since the warp holds back the retry, but the bite goes ahead. Infantry get no
  // sparks, animation or rocking.
  EXPECT_EQ(warped.log, (Log{"timer 15", "paralyse 1 45", "damage 250 Gnaw infantry"}));

  Host free;
  free.has_eater = false;
  foot_pending_entry_and_parasite(free, kVictim, false);
  EXPECT_EQ(free.log, (Log{"entry 1"}));
}

TEST(FootParasite, ABiteWaitsForItsTimerThenSparksAnimatesRocksAndDamages) {
  Host host;
  host.pending = false;
  // Started at frame 90 for 15 frames, it has 5 left at frame 100 and none at 105, the first frame
  // that bites.
  host.bite_timer = CdTimer::started(90, 15);
  foot_pending_entry_and_parasite(host, kVictim, false);
  EXPECT_TRUE(host.log.empty()) << "5 frames left";
  host.now = 105;
  foot_pending_entry_and_parasite(host, kVictim, false);
  const auto push = rocking_push_point(1000, 2000, 0x4000, 1);
  // The timer restarts before any other effect and the damage comes last. Facing 0x4000, a quarter
  // of the 0x10000 turn, selects animation direction 2.
  EXPECT_EQ(host.log, (Log{"timer 15", "paralyse 1 45", "sparks", "anim 2",
                           "rock " + std::to_string(push[0]) + "," + std::to_string(push[1]), "damage 30 Gnaw"}));
  Host unarmed;
  // An eater without a weapon neither bites nor paralyses; only the entry retry remains.
  unarmed.weapon.reset();
  foot_pending_entry_and_parasite(unarmed, kVictim, false);
  EXPECT_EQ(unarmed.log, (Log{"entry 1"}));
}

TEST(FootParasite, RockingPushPointsAcrossTheFacing) {
  // The point lies about 2 leptons to one side of the victim, and the draw picks the side. At
  // facing 0x3FFF, draw 0 puts x a hair above 1000, which truncates to 1000, while draw 1 puts it
  // a hair below, which truncates to 999.
  struct Case {
    std::uint16_t facing;
    std::int32_t draw;
    std::array<std::int32_t, 2> expected;
  };
  // Facing 0x3FFF reads the table one step short of a quarter turn: a cosine
  // just above 0 (truncation shows the side) and a sine that the table
  // stores as 1.
  // Facing 0x7FFF reads entry 0: cosine 1, sine 0.
  for (const Case& c : {Case{0x3FFF, 0, {1000, 1998}}, Case{0x3FFF, 1, {999, 2002}}, Case{0x7FFF, 0, {1002, 2000}},
                        Case{0x7FFF, 1, {998, 2000}}}) {
    EXPECT_EQ(rocking_push_point(1000, 2000, c.facing, c.draw), c.expected) << c.facing << " " << c.draw;
  }
}

// Each case runs one call from a given phase. No timer line is expected anywhere, so grappling
// does not restart the bite timer.
TEST(FootParasite, GrapplePhases) {
  struct Case {
    std::int32_t phase;
    bool advances;
    bool cull;
    bool holds;
    Log expected;
  };
  // These two lines come first whatever the phase: the entry retry, then the victim's renewed
  // paralysis.
  const Log head{"entry 1", "paralyse 1 45"};
  // Phases 1 and 2 move on only when the stage advance succeeds. Phase 2 then steps to phase 4 and
  // logs the negated roll, -(10 + 0) = -10, whereas phase 3 logs 10 + 3 = 13. Phase 4 either culls
  // or bites for 30; after a bite it starts a new roll if the victim is still held and resets if
  // not. Phase 5 makes the eater exit. The held animation is handed to the victim last in every
  // case.
  for (const Case& c : {
           Case{0, true, false, true, {"roll 0", "hold SQDG", "advance", "hand anim"}},
           Case{1, true, false, true, {"advance", "start roll", "hand anim"}},
           Case{1, false, false, true, {"advance", "hand anim"}},
           Case{2, true, false, true, {"advance", "step 4 0 0", "advance", "roll -10", "hand anim"}},
           Case{3, false, false, true, {"advance", "roll 13", "hand anim"}},
           Case{4, true, true, true, {"roll 0", "splashes", "cull", "hand anim"}},
           Case{4, true, false, true, {"roll 0", "splashes", "damage 30 Gnaw", "start roll", "hand anim"}},
           Case{4, true, false, false, {"roll 0", "splashes", "damage 30 Gnaw", "reset", "hand anim"}},
           Case{5, true, false, true, {"exit", "hand anim"}},
       }) {
    Host host;
    host.grapples = true;
    host.phase = c.phase;
    host.advances = c.advances;
    // Admitted in every case, so the weapon's own culling flag alone decides between cull and
    // damage.
    host.cull_admitted = true;
    host.weapon->culling = c.cull;
    host.holds = c.holds;
    foot_pending_entry_and_parasite(host, kVictim, false);
    Log expected = head;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(host.log, expected) << c.phase;
  }
  Host land;
  land.grapples = true;
  land.on_land = true;
  foot_pending_entry_and_parasite(land, kVictim, false);
  // A victim on land ends the grapple before any phase work: the eater exits and gets an empty
  // paralysis timer, and the victim's paralysis is not renewed.
  EXPECT_EQ(land.log, (Log{"entry 1", "exit", "paralyse 2 0"}));
}

}  // namespace
