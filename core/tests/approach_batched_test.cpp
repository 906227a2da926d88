/*
 * Checks approach decisions that are computed for many movers at once and handed out later. A
 * batch plans over a detached view of the host and stores its answers by mover id; taking an
 * answer compares the state it was planned from with the host as it is now. The tests compare
 * taken answers with a serial plan, vary the worker count, and change the host between filling and
 * taking. That order matters: a change made before the fill becomes part of the plan, while one
 * made after it tests the refusal.
 */
#include "sim/movement/foot_approach/batched.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foot_approach_fakes.h"
#include "sim/parallel/worker_pool.h"

namespace {

using namespace foot_approach_fakes;

// Holds a reference to the host's fake and copies no objects, so it must not outlive that host.
// Workers read the same view at once, which works here because the fake's passability and cost
// functions depend on their arguments alone.
class Detached : public DetachedApproachView {
 public:
  Detached(const FakeView& view, bool restamped) : view_(view), restamped_(restamped) {}
  const ApproachView& view() const override { return view_; }
  bool dummy_restamped() const override { return restamped_; }

 private:
  const FakeView& view_;
  bool restamped_;
};

class BatchHost : public ApproachBatchHost {
 public:
  FakeView fake = duel();
  bool hooked = false;
  bool restamp = false;
  // The numbers are arbitrary starting points. What counts is whether a value differs between
  // filling and taking, so the tests increment single members.
  ApproachRevisions now{{4, 5}, 6, 0, 7, 8, 9, 10};

  const ApproachView& view() const override { return fake; }
  bool approach_point_hooked() const override { return hooked; }
  ApproachRevisions revisions() const override { return now; }
  std::unique_ptr<DetachedApproachView> detach() const override { return std::make_unique<Detached>(fake, restamp); }
};

// Plans one mover without shared memos, as the yardstick for batched answers. The bounds must
// equal those passed to the batch it is compared with. An id missing from the view throws, and a
// mover without a plan gives nullopt.
std::optional<TakenApproach> serial(const FakeView& v, std::uint64_t id) {
  const ApproachObject& o = v.objects.at(id);
  const std::optional<BatchedApproach> a =
      plan_foot_approach_readonly(v, PlanMemos{}, ApproachBounds{3, 4}, {o.generation, o.slot, id});
  if (!a) return std::nullopt;
  // A kept course is handed out with both flags cleared, whatever the plan recorded, so the
  // yardstick clears them too.
  if (a->decision == kKeepCourse) return TakenApproach{kKeepCourse, a->cell, false, false};
  return TakenApproach{a->decision, a->cell, a->reset_nav_com, a->verdict_four_seen};
}

std::vector<std::uint64_t> ids_of(const ApproachBatch& batch) {
  std::vector<std::uint64_t> ids;
  for (const auto& [id, answer] : batch.answers()) ids.push_back(id);
  return ids;
}

// Three hundred movers around one target, with every kind of decision.
BatchHost army() {
  BatchHost host;
  FakeView& v = host.fake;
  // The duel's own mover goes, while object 2 stays as the target that all the new movers attack.
  v.objects.erase(1);
  v.flight = false;
  // Gives verdicts 0, 2, 3 or 4 in a fixed pattern. Cell (120, 140) yields 840 + 420 = 1260,
  // divisible by 5, so 0; cell (121, 140) yields 1267, so 2 + 121 % 3 = 3.
  v.passability = [](std::int32_t x, std::int32_t y) {
    return std::uint8_t((x * 7 + y * 3) % 5 == 0 ? 0 : 2 + (x % 3));
  };
  // The larger of the two axis distances, plus 8 from an odd column or 9 from an even one. From
  // (121, 140) to (150, 150) that is 29 + 8 = 37.
  v.zone_cost = [](CellXy from, CellXy to) -> util::Result<std::int32_t> {
    return std::max(std::abs(from.first - to.first), std::abs(from.second - to.second)) + (from.first % 2 ? 8 : 9);
  };
  for (std::uint64_t i = 0; i < 300; ++i) {
    // Ids run from 1000 to 1897 in steps of 3, well clear of the target's id, so the tests can
    // pick out movers with id >= 1000. They stand in five rows of 60 cells, five cells apart.
    const std::uint64_t id = 1000 + i * 3;
    ApproachObject& o = v.add(id, i % 4 == 0 ? EntityCategory::Infantry : EntityCategory::Unit, kTank, kRed,
                              120 + static_cast<std::int32_t>(i % 60), 140 + static_cast<std::int32_t>(i / 60) * 5);
    o.attack_target = EntityTarget{2};
    // Without a due mission handler, the movers given a NavCom below would not be collected.
    o.mission_handler_due = true;
    if (i % 7 == 0) o.nav_com = NavTargetRef::cell(10, 10);
    if (i % 11 == 0) o.nav_queue_empty = false;
    // The index is used as a raw bit pattern, so these movers get distinct coefficients and with
    // them separate memo keys.
    if (i % 13 == 0) o.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(i);
  }
  return host;
}

TEST(ApproachBatched, BatchedAnswersEqualSerialOnesForAnyWorkerCount) {
  const BatchHost reference = army();
  std::vector<std::uint64_t> ids;
  for (const auto& [id, o] : reference.fake.objects) {
    if (id >= 1000) ids.push_back(id);
  }
  // The ids go in reversed, so the ascending order checked below has to come from the batch and
  // not from its input.
  std::reverse(ids.begin(), ids.end());
  std::size_t decided = 0;
  for (const std::size_t threads : {1u, 2u, 4u}) {
    auto pool = sim::parallel::WorkerPool::build({.threads = threads});
    ASSERT_TRUE(pool);
    // The override must be in place before the batch runs. Being declared after the pool, it is
    // destroyed first and never refers to a dead pool.
    sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
    BatchHost host = army();
    ApproachThreatMemoCache memos;
    ApproachBatch batch;
    batch.answer_batched_approaches(host, memos, ApproachBounds{3, 4}, ids, true);
    const std::vector<std::uint64_t> answered = ids_of(batch);
    EXPECT_TRUE(std::is_sorted(answered.begin(), answered.end()));
    EXPECT_FALSE(answered.empty());
    std::set<std::uint16_t> decisions;
    for (const std::uint64_t id : ids) {
      const std::optional<TakenApproach> expected = serial(reference.fake, id);
      const std::optional<TakenApproach> taken = batch.take_validated_batched_approach(host, id);
      // Nothing changed since the batch: every answer it holds is taken.
      EXPECT_EQ(taken.has_value(), std::find(answered.begin(), answered.end(), id) != answered.end()) << id;
      if (taken) {
        EXPECT_EQ(taken, expected) << id;
        decisions.insert(taken->decision);
        ++decided;
      }
    }
    // All three decisions must turn up for each worker count; otherwise the comparison with the
    // serial plans could pass without covering one of them.
    EXPECT_EQ(decisions, (std::set<std::uint16_t>{kExhaustedFallback, kKeepCourse, kApproachCell}));
    // Movers of one house, movement zone and coefficient share one memo.
    EXPECT_LT(memos.size(), answered.size());
  }
  EXPECT_GT(decided, 0u);
}

TEST(ApproachBatched, PlansFillSharedMemosAndOverflowKeysPlanWithout) {
  // 600 movers of one house, 560 threat coefficients among them, two to a
  // coefficient below 40 so that plans fill shared memos at once.
  const auto build = [] {
    BatchHost host = army();
    host.fake.fill_memos = true;
    std::uint64_t n = 0;
    // This loop has to run before the 5000 ids are added, since they would also pass the id test
    // and be renumbered. The first 80 movers share coefficients 0 to 39 in pairs and the other 220
    // get 80 to 299, which makes 260 distinct values.
    for (auto& [id, o] : host.fake.objects) {
      if (id < 1000) continue;
      o.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(n < 80 ? n / 2 : n);
      o.nav_queue_empty = true;
      ++n;
    }
    for (std::uint64_t i = 0; i < 300; ++i) {
      ApproachObject& o =
          host.fake.add(5000 + i, EntityCategory::Unit, kTank, kRed, 100 + static_cast<std::int32_t>(i % 40),
                        120 + static_cast<std::int32_t>(i / 40) * 3);
      o.attack_target = EntityTarget{2};
      // These 300 values start at 1000 and meet none of the earlier ones: 260 + 300 = 560 keys,
      // more than the cache holds.
      o.threat_avoidance_coefficient = util::native_x87::NativeF64Bits::from_bits(1000 + i);
    }
    return host;
  };
  const BatchHost reference = build();
  std::vector<std::uint64_t> ids;
  for (const auto& [id, o] : reference.fake.objects) {
    if (id >= 1000) ids.push_back(id);
  }
  for (const std::size_t threads : {1u, 4u}) {
    auto pool = sim::parallel::WorkerPool::build({.threads = threads});
    ASSERT_TRUE(pool);
    sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
    BatchHost host = build();
    ApproachThreatMemoCache memos;
    ApproachBatch batch;
    batch.answer_batched_approaches(host, memos, ApproachBounds{3, 4}, ids, true);
    // The cache stops at its limit instead of emptying itself, and the movers whose keys found no
    // room must still match the serial plan below.
    EXPECT_EQ(memos.size(), ApproachThreatMemoCache::kMostKeys);
    // The two movers of coefficient 0 remembered their zone costs.
    ApproachThreatMemoCache::Memo* shared = memos.get_prepared(host.now.zones, ThreatMemoKey{kRed, 77, 0, 0});
    ASSERT_NE(shared, nullptr);
    std::size_t remembered = 0;
    for (std::size_t shard = 0; shard < sim::pathfinding::zone_hierarchy::kMemoShards; ++shard) {
      // Entries are spread over shards, so the test adds them all up rather than relying on which
      // shard a cost landed in.
      remembered += shared->memo().entries(0, shard);
    }
    EXPECT_GT(remembered, 0u);
    std::size_t taken_count = 0;
    for (const std::uint64_t id : ids) {
      const std::optional<TakenApproach> taken = batch.take_validated_batched_approach(host, id);
      if (!taken) continue;
      EXPECT_EQ(taken, serial(reference.fake, id)) << id;
      ++taken_count;
    }
    // The size is read after the takes, so a taken answer still counts in answers() although it is
    // not handed out a second time.
    EXPECT_EQ(taken_count, batch.answers().size());
  }
}

TEST(ApproachBatched, TheBatchStaysEmpty) {
  struct Case {
    const char* name;
    std::function<void(BatchHost&)> change;
    bool enabled;
  };
  // Each case spoils one condition for a mover that is otherwise answered, as the first case of
  // the Collection test shows. With any one of them spoiled the batch must hold no answers at all.
  const Case cases[] = {
      {"batching off", [](BatchHost&) {}, false},
      {"an approach-point module", [](BatchHost& h) { h.hooked = true; }, true},
      {"no terrain grid", [](BatchHost& h) { h.fake.terrain = false; }, true},
      {"no zone grids", [](BatchHost& h) { h.fake.zones = false; }, true},
  };
  const std::uint64_t ids[] = {1};
  for (const Case& c : cases) {
    BatchHost host;
    c.change(host);
    ApproachThreatMemoCache memos;
    ApproachBatch batch;
    batch.answer_batched_approaches(host, memos, {}, ids, c.enabled);
    EXPECT_TRUE(batch.answers().empty()) << c.name;
  }
}

TEST(ApproachBatched, Collection) {
  struct Case {
    const char* name;
    std::function<void(ApproachObject&)> change;
    bool collected;
  };
  // There are two ways in. An idle mover needs to have no NavCom and no team, while a due Attack
  // overrides both, unless another mission is queued. Being inactive, in limbo or a structure
  // keeps a mover out.
  const Case cases[] = {
      {"idle with no NavCom", [](ApproachObject&) {}, true},
      {"in a team", [](ApproachObject& o) { o.in_team = true; }, false},
      {"a NavCom", [](ApproachObject& o) { o.nav_com = NavTargetRef::cell(1, 1); }, false},
      {"due Attack with a NavCom and a team",
       [](ApproachObject& o) {
         o.nav_com = NavTargetRef::cell(1, 1);
         o.in_team = true;
         o.mission_handler_due = true;
       },
       true},
      {"due Guard with a NavCom",
       [](ApproachObject& o) {
         o.nav_com = NavTargetRef::cell(1, 1);
         o.mission_handler_due = true;
         o.mission = 5;
       },
       false},
      {"due Attack with a queued mission",
       [](ApproachObject& o) {
         o.nav_com = NavTargetRef::cell(1, 1);
         o.mission_handler_due = true;
         o.mission_queued = true;
       },
       false},
      {"not active", [](ApproachObject& o) { o.active = false; }, false},
      {"in limbo", [](ApproachObject& o) { o.in_limbo = true; }, false},
      {"a structure", [](ApproachObject& o) { o.category = EntityCategory::Structure; }, false},
  };
  const std::uint64_t ids[] = {1};
  for (const Case& c : cases) {
    BatchHost host;
    c.change(host.fake.objects[1]);
    ApproachThreatMemoCache memos;
    ApproachBatch batch;
    batch.answer_batched_approaches(host, memos, {}, ids, true);
    EXPECT_EQ(!batch.answers().empty(), c.collected) << c.name;
  }
}

// A filled batch for the duel's mover, whose answer is decision 1 unless
// the view is changed first.
struct Filled {
  BatchHost host;
  ApproachThreatMemoCache memos;
  ApproachBatch batch;
  // Plans from the host as it stands at the call, so set-up belongs before it and the change under
  // test after it.
  void fill() {
    const std::uint64_t ids[] = {1};
    batch.answer_batched_approaches(host, memos, {}, ids, true);
  }
};

TEST(ApproachBatched, AnAnswerIsTakenOnce) {
  Filled f;
  f.fill();
  ASSERT_TRUE(f.batch.take_validated_batched_approach(f.host, 1));
  EXPECT_FALSE(f.batch.take_validated_batched_approach(f.host, 1));
  // Id 3 was never passed to the batch; asking for it gives no answer rather than an error.
  EXPECT_FALSE(f.batch.take_validated_batched_approach(f.host, 3));
}

TEST(ApproachBatched, ChangesSinceTheBatchRefuseTheAnswer) {
  struct Case {
    const char* name;
    std::function<void(BatchHost&)> change;
    bool taken;
  };
  // The cases that alter objects, the weapon choice or the hook leave the revision counters alone,
  // so those refusals come from reading the live host again. The revision cases do the opposite:
  // the counter alone is enough, even though no object differs. A move of a single unit already
  // counts.
  const Case cases[] = {
      {"nothing changed", [](BatchHost&) {}, true},
      {"another TarCom",
       [](BatchHost& h) {
         h.fake.objects[1].attack_target = CellTarget{150, 150};
       },
       false},
      {"a NavCom", [](BatchHost& h) { h.fake.objects[1].nav_com = NavTargetRef::cell(3, 3); }, false},
      {"another weapon",
       [](BatchHost& h) {
         h.fake.choice = WeaponChoice{1, WeaponRefs{8, 0}};
       },
       false},
      {"moved", [](BatchHost& h) { h.fake.objects[1].x += 1; }, false},
      {"another mission", [](BatchHost& h) { h.fake.objects[1].mission = kMissionHunt; }, false},
      {"a veterancy step", [](BatchHost& h) { h.fake.objects[1].veterancy_rank = 100; }, false},
      {"the target moved", [](BatchHost& h) { h.fake.objects[2].y += 256; }, false},
      {"the target died", [](BatchHost& h) { h.fake.objects[2].alive = false; }, false},
      {"an entity revision", [](BatchHost& h) { ++h.now.entity; }, false},
      {"a zone revision", [](BatchHost& h) { ++h.now.zones.second; }, false},
      {"the grid list grew", [](BatchHost& h) { ++h.now.grid_list_count; }, false},
      {"an approach-point module", [](BatchHost& h) { h.hooked = true; }, false},
      {"a crush head now",
       [](BatchHost& h) {
         // The mover, the distance, the reach and the target's mark are set together to make the
         // target a crush head. No counter is touched, so the take has to look for one itself.
         h.fake.crushers.insert(1);
         h.fake.distances[1] = 10;
         h.fake.rule_values.crush_reach = 512;
         h.fake.objects[2].crush_mark_first = true;
       },
       false},
  };
  for (const Case& c : cases) {
    Filled f;
    f.fill();
    c.change(f.host);
    EXPECT_EQ(f.batch.take_validated_batched_approach(f.host, 1).has_value(), c.taken) << c.name;
  }
}

TEST(ApproachBatched, PassabilityOccupancyChanges) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> setup;
    std::uint8_t verdict_later;
    bool taken;
  };
  const auto keep = [](FakeView& v) { v.fires_from_here = true; };
  const auto fallback = [](FakeView& v) { v.reaches = [](const DriveCoord&) { return false; }; };
  const auto open_north = [](FakeView& v) {
    v.passability = [](std::int32_t, std::int32_t y) { return std::uint8_t(y < 150 ? 0 : 3); };
  };
  const auto four_seen = [](FakeView& v) {
    v.passability = [](std::int32_t, std::int32_t y) { return std::uint8_t(y < 150 ? 0 : 4); };
  };
  // After an occupancy change the decision settles what happens. Keeping course depends on no cell
  // and survives even verdict 2. The fallback is refused although every cell is now clear. A
  // chosen cell is tested again and passes with verdict 1 but not with 2, unless a verdict 4 was
  // met while planning, which refuses the answer even when all cells read 0.
  const Case cases[] = {
      {"decision 2 survives", keep, 2, true},
      {"decision 1 is refused", fallback, 0, false},
      {"decision 3 with its cell still clear", open_north, 1, true},
      {"decision 3 with its cell taken", open_north, 2, false},
      {"decision 3 after a verdict 4", four_seen, 0, false},
  };
  for (const Case& c : cases) {
    Filled f;
    c.setup(f.host.fake);
    f.fill();
    // Without this, a case that expects a refusal would also pass on a batch that never held an
    // answer.
    ASSERT_EQ(f.batch.answers().size(), 1u) << c.name;
    const std::uint8_t later = c.verdict_later;
    f.host.fake.passability = [later](std::int32_t, std::int32_t) { return later; };
    // Swapping the function is not enough by itself: the counter is what tells the take that
    // occupancy differs from the time of the fill.
    ++f.host.now.passability_occupancy;
    EXPECT_EQ(f.batch.take_validated_batched_approach(f.host, 1).has_value(), c.taken) << c.name;
  }
  // Unchanged occupancy takes decision 3 as it was.
  Filled f;
  four_seen(f.host.fake);
  f.fill();
  const std::optional<TakenApproach> taken = f.batch.take_validated_batched_approach(f.host, 1);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->decision, kApproachCell);
  EXPECT_TRUE(taken->verdict_four_seen);
}

TEST(ApproachBatched, ARestampedDummyCellGivesNoAnswer) {
  Filled f;
  // Must be set before the fill, because detach() copies the flag into the view it creates. The
  // mover could otherwise be answered, so the empty batch is due to the flag.
  f.host.restamp = true;
  f.fill();
  EXPECT_TRUE(f.batch.answers().empty());
}

TEST(ApproachBatched, ThreatMemoCache) {
  std::vector<ThreatMemoKey> keys;
  // One key more than the cache accepts, so index 511 is the last one prepared and 512 the first
  // one left out.
  for (std::uint64_t i = 0; i < 513; ++i) keys.push_back({kRed, i, 0, 0});
  ApproachThreatMemoCache cache;
  cache.prepare_keys({1, 1}, keys);
  EXPECT_EQ(cache.size(), 512u);
  EXPECT_NE(cache.get_prepared({1, 1}, keys[511]), nullptr);
  // The 513th key is not prepared, and reading never inserts.
  EXPECT_EQ(cache.get_prepared({1, 1}, keys[512]), nullptr);
  EXPECT_EQ(cache.size(), 512u);
  // The key itself is present, but a lookup under other zone revisions must not find it, as its
  // costs belong to the old zones.
  EXPECT_EQ(cache.get_prepared({1, 2}, keys[0]), nullptr);
  // The serial approach makes room by emptying a full map.
  ApproachThreatMemoCache::Memo* kept = cache.get_prepared({1, 1}, keys[3]);
  EXPECT_EQ(&cache.memo_for({1, 1}, keys[3]), kept);
  // Key 512 is new and the map is full, so all 512 memos go and this one is left. Had a single
  // memo been evicted instead, the size would still be 512.
  cache.memo_for({1, 1}, keys[512]);
  EXPECT_EQ(cache.size(), 1u);
  // New zone revisions empty the map.
  cache.memo_for({2, 2}, keys[0]);
  // The map held one entry before this call, so keeping it would give 2. The lookup of key 512
  // then confirms that the old entry is the one that went.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.get_prepared({2, 2}, keys[512]), nullptr);
  EXPECT_NE(cache.get_prepared({2, 2}, keys[0]), nullptr);
}

}  // namespace
