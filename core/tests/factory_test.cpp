// The production lines: enqueueing, the per-step money drawing, holds and
// resumption, cancels, the registry's order, hash and saved form.

#include "sim/production/factory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

namespace factory = sim::production::factory;
namespace sc = util::save_codec;
using factory::EnqueueOutcome;
using factory::Factory;
using factory::FactoryRegistry;
using sim::intern::InternedId;
using sim::production::production_category::ProductionCategory;

// Raw ids are enough, because these tests do not look up a name.
constexpr InternedId kOwner{4};
constexpr InternedId kTank{7};
constexpr InternedId kJeep{8};

// A vehicle line already started on a tank of the given cost and due to step on every frame from
// 1, with the economy that pays for it.
struct Line {
  FactoryRegistry registry;
  sim::economy::Economy economy;
  // The lambda captures this, so a Line has to stay where it was built: a copy would go on
  // charging the first one's economy. Owners other than kOwner have no economy.
  factory::EconomyOf economy_of = [this](InternedId owner) { return owner == kOwner ? &economy : nullptr; };

  explicit Line(std::int32_t cost, std::int32_t credits = 100000) {
    economy.set_credits(credits);
    EXPECT_EQ(registry.enqueue(kOwner, ProductionCategory::Vehicle, kTank, 0, cost, 5, false, false),
              EnqueueOutcome::Started);
    // No world constructs the tank here, so its id is set by hand.
    registry.get_mut(holder())->object->entity_id = 50;
    // A build time of 54 over 54 steps gives a rate of one frame per step. With 0 money resume
    // answers false but the line still runs, as the unpaid case further down shows too.
    EXPECT_FALSE(registry.resume(holder(), 54, 0, false, 0));
  }
  static factory::FactoryHolder holder() { return factory::house_holder(kOwner, ProductionCategory::Vehicle); }
  const Factory& line() const { return *registry.get(holder()); }
  // The credits each frame's step took, frame by frame from 1.
  std::vector<std::int32_t> run(int frames) {
    std::vector<std::int32_t> paid;
    for (int frame = 1; frame <= frames; ++frame) {
      const std::int32_t before = economy.credits();
      registry.step_all(economy_of, frame);
      paid.push_back(before - economy.credits());
    }
    return paid;
  }
};

TEST(Factory, EachStepPaysTheBalanceOverTheStepsLeftAndTheLineCompletesAt54) {
  Line l(530);
  const auto paid = l.run(54);
  // Each payment is the balance divided by the paying steps left: 530 / 53 = 10, then 520 / 52 =
  // 10, and so on. Step 54 finds nothing left to pay.
  for (int step = 0; step < 53; ++step) EXPECT_EQ(paid[step], 10) << step;
  EXPECT_EQ(paid[53], 0);
  EXPECT_EQ(l.line().progress, factory::kSteps);
  // Completion stops the line by itself: it is suspended and its rate drops to 0 without a call to
  // suspend.
  EXPECT_TRUE(l.line().suspended);
  EXPECT_EQ(l.line().step_rate_frames, 0);
  EXPECT_EQ(l.line().balance, 0);
  EXPECT_EQ(l.economy.spent_credits(), 530);
  EXPECT_EQ(l.line().cameo_state(), 3);
  EXPECT_TRUE(l.line().complete_object());

  // 100 pays 1 first (100 / 53); the balance is gone with step 53.
  Line cheap(100);
  // The division truncates, so small costs are paid unevenly: 100 / 53 gives 1 for six steps, then
  // 94 / 47 gives 2 for the remaining 47, and 6 + 94 = 100.
  const auto cheap_paid = cheap.run(53);
  EXPECT_EQ(cheap_paid.front(), 1);
  EXPECT_EQ(cheap.line().balance, 0);
  EXPECT_EQ(cheap.economy.spent_credits(), 100);
}

TEST(Factory, WithoutMoneyAStepIsHeldAndRetriedOneStepPeriodLater) {
  Line l(530, 0);
  // Only the rate changes here; the timer that resume started keeps its one-frame period until it
  // next runs out.
  l.registry.get_mut(Line::holder())->step_rate_frames = 3;
  // The attempts fall on frames 1, 4 and 7. Each one is held for lack of money and restarts the
  // timer with the new period of 3, hence the start frame of 7.
  l.run(7);
  EXPECT_TRUE(l.line().on_hold);
  EXPECT_EQ(l.line().progress, 0);
  EXPECT_EQ(l.line().step_timer.start_frame, 7);
  // Exactly one step's price, 530 / 53.
  l.economy.set_credits(10);
  l.run(2);  // frames 1 and 2 of a timer that restarted at 7: not due
  EXPECT_EQ(l.line().progress, 0);
  // Frame 10 is 7 + 3, so the retry is due. It takes all 10 credits, and the hold clears with the
  // step.
  l.registry.step_all(l.economy_of, 10);
  EXPECT_EQ(l.line().progress, 1);
  EXPECT_FALSE(l.line().on_hold);
  EXPECT_EQ(l.economy.credits(), 0);
}

TEST(Factory, ResumeSetsTheRateAndStopAgainHoldsAPaidLine) {
  struct Case {
    std::string name;
    std::int32_t build_time;
    // Passed to resume as an argument. The line's economy holds 100000 credits throughout, so 0
    // here does not mean an empty account.
    std::int32_t money;
    bool stop_again;
    // In this table the answer follows the money and not whether the line runs: the unpaid line
    // answers false and is still left unsuspended.
    bool answer;
    bool suspended;
    std::uint16_t rate;
  };
  // The rate is the build time divided by 54 and kept within 1 to 255: 53 / 54 gives 0 and becomes
  // 1, 16200 / 54 gives 300 and becomes 255, and 540 / 54 gives 10. Stopping again sets it to 0.
  const std::vector<Case> cases = {
      {"short time, rate 1", 53, 100, false, true, false, 1},
      {"rate capped at 255", 54 * 300, 100, false, true, false, 255},
      {"paid and stopped again", 540, 100, true, true, true, 0},
      {"unpaid runs on", 540, 0, true, false, false, 10},
  };
  for (const Case& c : cases) {
    Line l(530);
    // The constructor left the line running, so it is suspended first to give resume something to
    // undo.
    l.registry.suspend(kOwner, ProductionCategory::Vehicle, 0, false);
    EXPECT_EQ(l.registry.resume(Line::holder(), c.build_time, 5, c.stop_again, c.money), c.answer) << c.name;
    EXPECT_EQ(l.line().suspended, c.suspended) << c.name;
    EXPECT_EQ(l.line().step_rate_frames, c.rate) << c.name;
  }
  // A complete line is not resumed.
  Line done(54);
  done.run(54);
  EXPECT_FALSE(done.registry.resume(Line::holder(), 54, 60, false, 100));
}

TEST(Factory, EnqueueStartsQueuesRestartsOrRejects) {
  Line l(530);
  auto& r = l.registry;
  const auto cat = ProductionCategory::Vehicle;
  // The limit is 2, and the tank in production does not use it up: two jeeps are queued behind it
  // and the third is rejected.
  EXPECT_EQ(r.enqueue(kOwner, cat, kJeep, 1, 100, 2, false, false), EnqueueOutcome::Queued);
  EXPECT_EQ(r.enqueue(kOwner, cat, kJeep, 2, 100, 2, false, false), EnqueueOutcome::Queued);
  EXPECT_EQ(r.enqueue(kOwner, cat, kJeep, 3, 100, 2, false, false), EnqueueOutcome::Rejected);
  EXPECT_EQ(r.enqueue(kOwner, ProductionCategory::Ship, kJeep, 3, 100, 2, true, false), EnqueueOutcome::Rejected);
  // The total covers the queue and the product alike: two queued jeeps, with no trace of the
  // rejected one, and the tank being built.
  EXPECT_EQ(r.count_total(kOwner, cat, kJeep), 2u);
  EXPECT_EQ(r.count_total(kOwner, cat, kTank), 1u);
  // An idle line with an empty queue restarts in place, its order kept.
  r.get_mut(Line::holder())->object.reset();
  r.get_mut(Line::holder())->queue.clear();
  r.get_mut(Line::holder())->suspended = true;
  // The order value 9 is dropped in favour of the line's original 0, so its place among the lines
  // holds. The cost of -5 becomes a balance of 0, since a saved line with a negative balance
  // cannot be read back.
  EXPECT_EQ(r.enqueue(kOwner, cat, kJeep, 9, -5, 2, false, false), EnqueueOutcome::Started);
  EXPECT_EQ(l.line().insertion_seq, 0u);
  EXPECT_EQ(l.line().balance, 0);
  EXPECT_EQ(l.line().object->type_ident, kJeep);
}

TEST(Factory, CancelOneFollowsItsDecisionTable) {
  using Outcome = factory::CancelOneOutcome;
  struct Case {
    std::string name;
    // When false, whatever is in production is cancelled and the type is not consulted, so that
    // case leaves it empty.
    bool by_type;
    InternedId type;
    bool all;
    bool build_category;
    // The index of the alternative returned. In this table 0 means nothing was cancelled, 1 that a
    // queued entry went, and 3 that the product itself went, with or without queued entries.
    std::size_t outcome;
    std::size_t queue_left;
  };
  // The line builds a tank with a jeep, a tank and a jeep queued.
  const std::vector<Case> cases = {
      {"whatever is in production", false, {}, false, false, 3, 3},
      {"first queued entry only", true, kJeep, false, false, 1, 2},
      {"queued tank before the object", true, kTank, false, false, 1, 2},
      {"all tanks: the object too", true, kTank, true, false, 3, 2},
      {"an absent type", true, InternedId{99}, false, false, 0, 3},
      {"a building without the queue, other object", true, kJeep, false, true, 0, 3},
      {"a building without the queue, its object", true, kTank, false, true, 3, 3},
  };
  for (const Case& c : cases) {
    Line l(530);
    // The queued tank sits between two jeeps, which shows that entries are found by type and not
    // just taken from the front.
    for (const InternedId t : {kJeep, kTank, kJeep}) {
      l.registry.enqueue(kOwner, ProductionCategory::Vehicle, t, 1, 10, 5, false, false);
    }
    const Outcome outcome =
        l.registry.cancel_one(kOwner, ProductionCategory::Vehicle, c.by_type, c.type, c.all, c.build_category, false);
    EXPECT_EQ(outcome.index(), c.outcome) << c.name;
    EXPECT_EQ(l.line().queue.size(), c.queue_left) << c.name;
  }
}

TEST(Factory, TheRegistrySavesAndHashesInInsertionOrder) {
  factory::ProductionState state;
  auto& r = state.factories;
  // This line goes in first but carries order 9, while the building's line goes in second with
  // order 3. That the building comes out first shows that the order value decides, not the
  // sequence of insert calls.
  auto second = Factory::fresh(9, InternedId{2}, ProductionCategory::Infantry, kJeep, 40);
  second.object->commander_order = true;
  second.queue.push_back({10, kTank});
  r.insert(factory::house_holder(InternedId{2}, ProductionCategory::Infantry), second);
  r.insert(factory::building_holder(300), Factory::fresh(3, kOwner, ProductionCategory::Vehicle, kTank, 10));
  state.primary_factories = {300, 2};
  // Above the orders in use here, which are 3, 9 and 10.
  state.next_enqueue_order = 11;
  state.live_rules.build_time_multipliers["TANK"] = 0x3F000000u;
  const auto order = r.holders_insertion_ordered();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].first, factory::building_holder(300));

  const auto bytes = sc::serialize(state);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto back = sc::deserialize<factory::ProductionState>(*bytes);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value, state);
  util::state_hasher::StateHasher a;
  util::state_hasher::StateHasher b;
  state.hash_state(a);
  back->value.hash_state(b);
  EXPECT_EQ(a.finish(), b.finish());
  // The hash reads the order, and the commander flag; not `changed`.
  factory::ProductionState touched = state;
  touched.factories.get_mut(factory::building_holder(300))->changed = false;
  util::state_hasher::StateHasher c;
  touched.hash_state(c);
  EXPECT_EQ(c.finish(), a.finish());
  touched.factories.get_mut(factory::house_holder(InternedId{2}, ProductionCategory::Infantry))
      ->object->commander_order = false;
  // touched still differs from state in `changed` as well, but the previous hash showed that this
  // has no effect, so the difference here comes from the commander flag.
  util::state_hasher::StateHasher d;
  touched.hash_state(d);
  EXPECT_NE(d.finish(), a.finish());
}

TEST(Factory, ReadingRefusesBadFlagsAndOutOfRangeLines) {
  struct Case {
    std::string name;
    std::function<void(Factory&)> spoil;
    std::string error;
  };
  // Each value lies just past its bound: 54 steps, 255 frames, a balance of 0.
  const std::vector<Case> cases = {
      {"progress past 54", [](Factory& f) { f.progress = 55; }, "factory progress 55 is above 54"},
      {"rate past 255", [](Factory& f) { f.step_rate_frames = 256; }, "factory step rate 256 is above 255 frames"},
      {"negative balance", [](Factory& f) { f.balance = -1; }, "factory balance -1 is below 0"},
  };
  for (const Case& c : cases) {
    factory::ProductionState state;
    Factory f = Factory::fresh(1, kOwner, ProductionCategory::Vehicle, kTank, 10);
    c.spoil(f);
    state.factories.insert(factory::house_holder(kOwner, ProductionCategory::Vehicle), f);
    const auto bytes = sc::serialize(state);
    // Writing does not refuse the bad line, so the failure that follows belongs to reading.
    ASSERT_TRUE(bytes) << c.name;
    const auto read = sc::deserialize<factory::ProductionState>(*bytes);
    ASSERT_FALSE(read) << c.name;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos) << c.name << ": " << read.error().message();
  }
  // The object's two flags are one byte; 4 or more is refused.
  const auto flags = [](std::uint8_t bits) {
    // The bytes are written from the saved form because PendingObject keeps the flags as two bools
    // and could not express a 4.
    return sc::serialize(factory::SavedPendingObject{kTank.value, 50, bits});
  };
  const auto both = flags(3);
  ASSERT_TRUE(both);
  const auto read = sc::deserialize<factory::PendingObject>(*both);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->value.completion_announced && read->value.commander_order);
  const auto four = flags(4);
  ASSERT_TRUE(four);
  const auto refused = sc::deserialize<factory::PendingObject>(*four);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("invalid factory product delivery flags"), std::string::npos);
}

}  // namespace

namespace {

using sim::onyx_tiberium_storage::OnyxTiberiumStorage;
using sim::onyx_tiberium_storage::StoredBuilding;

// The float's bits are carried over unchanged, so amounts such as 2.5 and 0.5 compare exactly.
util::native_x87::NativeF32Bits f32(float v) {
  return util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(v));
}

// A house holding 2.5 ore worth 25 each, in one storage building, at income
// 1.0.
OnyxTiberiumStorage stored_ore() {
  // The house total and the building's own store are given the same 2.5, so the two records of the
  // ore agree.
  OnyxTiberiumStorage storage;
  storage.house.amounts[0] = f32(2.5f);
  storage.buildings.push_back(StoredBuilding{30, {}});
  storage.buildings[0].store.amounts[0] = f32(2.5f);
  storage.pricing.values[0] = 25;
  storage.pricing.income = std::bit_cast<std::uint32_t>(1.0f);
  return storage;
}

TEST(Factory, AShortStepIsPaidFromStoredTiberiumWithTheChangeAsCredits) {
  EXPECT_EQ(OnyxTiberiumStorage{}.available_money(40), 40);
  EXPECT_EQ(stored_ore().available_money(40), 102);  // 40 + trunc(25 × 2.5)
  OnyxTiberiumStorage storage = stored_ore();
  // 30 short: one unit covers 25, the next 5 of its 25, leaving 20 change.
  EXPECT_EQ(storage.drain_for_spend(30), (std::pair<std::int32_t, std::int32_t>{30, 20}));
  // Two whole units were sold out of 2.5.
  EXPECT_EQ(storage.house.amounts[0], f32(0.5f));
  EXPECT_EQ(storage.drain_for_spend(0), (std::pair<std::int32_t, std::int32_t>{0, 0}));
  // Less than one unit left: nothing more is sold.
  EXPECT_EQ(storage.drain_for_spend(10), (std::pair<std::int32_t, std::int32_t>{0, 0}));

  sim::economy::Economy economy;
  economy.storage = stored_ore();
  economy.set_credits(10);
  // The 10 credits go first, the missing 30 are drained from storage as above, and the 20 of
  // change come back as credits.
  economy.spend_money(40);
  EXPECT_EQ(economy.credits(), 20);
  // Spending counts the price of 40, not the 60 given up for it (10 credits and two units of 25).
  EXPECT_EQ(economy.spent_credits(), 40);
}

}  // namespace
