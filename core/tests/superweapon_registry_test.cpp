// The superweapons of every house: construction, lookups, the load check,
// the state-hash fold and the saved form.

#include "sim/superweapon/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/entry_points.h"
#include "util/state_hasher.h"

namespace {

namespace reg = sim::superweapon::registry;
using sim::intern::InternedId;
using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;

// A new hasher is used on each call, so the result depends on the registry alone and can be
// compared with the finish of a hasher fed by hand.
std::uint64_t fold(const reg::SuperWeapons& supers) {
  StateHasher h;
  supers.hash_state(h);
  return h.finish();
}

// The base values of a fresh instance started at `tick`.
void fold_base(StateHasher& h, InternedId type, std::int32_t tick) {
  // The order and width of these writes are the contract: the expected hashes below match only if
  // the registry makes the same writes in the same sequence. The -1 is not custom_recharge_time,
  // since the "recharge" case sets that field to 90 and still expects this base unchanged.
  h.write_u32(type.value);
  h.write_u8(0);
  h.write_u8(0);
  h.write_u8(0);
  h.write_i32(tick);
  h.write_i32(0);
  h.write_i32(-1);
  h.write_i32(-100);
}

// The registry is keyed by house and then by type, and construction fills one house at a time. The
// first call passes no native-ID cursor, the second passes one, so both ways of building are
// covered with the same interner and registry.
TEST(SuperWeaponRegistry, AHouseGetsOneFreshInstancePerListedTypeInternedInListOrder) {
  sim::intern::StringInterner interner;
  const InternedId house = interner.intern("ALPHA");
  reg::SuperWeapons supers;
  reg::construct_house_supers_from_names(interner, std::nullopt, supers, 7, {"Curtain", "Storm", "Nuke"}, house);
  const reg::HouseSupers& made = supers.at(house);
  ASSERT_EQ(made.size(), 3u);
  // Interning follows the list: the ids rise in list order.
  const std::vector<std::string> names = {"Curtain", "Storm", "Nuke"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const InternedId type = *interner.get(names[i]);
    // The interner hands out consecutive ids and the house was interned just before the list, so
    // "Curtain" gets house + 1, "Storm" house + 2 and "Nuke" house + 3.
    EXPECT_EQ(type.value, house.value + 1 + i);
    const reg::SuperWeaponInstance& s = made.at(type);
    EXPECT_EQ(s.type_id, type);
    EXPECT_EQ(s.owner, house);
    EXPECT_EQ(s.charge_start_tick, 7);
    EXPECT_EQ(s.ready_tick, -100);
    EXPECT_EQ(s.custom_recharge_time, -1);
    // One check covers four flags and the native id: a single flag set, or an id present, makes
    // the whole expression true and fails. The native id must be absent because no cursor was
    // given.
    EXPECT_FALSE(s.is_active || s.is_ready || s.is_suspended || s.one_time || s.native_unique_id);
    EXPECT_TRUE(s.can_lose);
  }
  // Id 90 was never issued. These two lookups answer null for a missing house and for a missing
  // type, unlike at, which stops the process when the house has no entry.
  EXPECT_EQ(supers.get(InternedId{90}), nullptr);
  EXPECT_EQ(supers.instance_mut(house, InternedId{90}), nullptr);

  // Native ids: five types advance the cursor by five.
  std::int32_t cursor = 40;
  const InternedId beta = interner.intern("BETA");
  reg::construct_house_supers_from_names(interner, reg::NativeIdCursor{cursor, true}, supers, 0,
                                         {"A", "B", "C", "D", "E"}, beta);
  // The cursor holds the last id given out and is advanced before each use: starting from 40, "A"
  // takes 41 and "E" takes 45, which is also where the caller's variable ends. The next house
  // built from this cursor would therefore start at 46.
  EXPECT_EQ(cursor, 45);
  EXPECT_EQ(supers.at(beta).at(*interner.get("A")).native_unique_id, 41);
  EXPECT_EQ(supers.at(beta).at(*interner.get("E")).native_unique_id, 45);
}

// Each case makes its own interner and registry inside the lambda, so nothing carries over from
// one case to the next. The sentence has to appear in what the dying process prints, which ties
// the stop to the intended check and not to some other failure.
TEST(SuperWeaponRegistryDeathTest, BrokenConstructionInvariantsStop) {
  struct Case {
    std::function<void()> run;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {[] {
         sim::intern::StringInterner interner;
         reg::SuperWeapons supers;
         // Two spellings that differ only in case count as the same type, so this list holds a
         // duplicate and is refused.
         reg::construct_house_supers_from_names(interner, std::nullopt, supers, 0, {"Storm", "STORM"}, InternedId{0});
       },
       "distinct Super type registry"},
      {[] {
         sim::intern::StringInterner interner;
         reg::SuperWeapons supers;
         reg::construct_house_supers_from_names(interner, std::nullopt, supers, 0, {"Storm"}, InternedId{0});
         // The first call succeeds and leaves an entry for the house. The second stops because
         // that entry exists, even though the list is the same.
         reg::construct_house_supers_from_names(interner, std::nullopt, supers, 0, {"Storm"}, InternedId{0});
       },
       "a House constructs its Supers once"},
      {[] {
         sim::intern::StringInterner interner;
         reg::SuperWeapons supers;
         std::int32_t closed = 0;
         // The flag beside the cursor says whether native ids may be issued. With false,
         // construction stops instead of going on without ids, which is what passing no cursor
         // does.
         reg::construct_house_supers_from_names(interner, reg::NativeIdCursor{closed, false}, supers, 0, {"Storm"},
                                                InternedId{0});
       },
       "admitted campaign native-ID cursor"},
      {[] { (void)reg::SuperWeapons{}.at(InternedId{2}); }, "no entry found for key"},
  };
  // EXPECT_DEATH runs the lambda in a child process, so a stop there ends only the child and the
  // loop can go on to the next case.
  for (const Case& c : cases) EXPECT_DEATH(c.run(), c.sentence);
}

TEST(SuperWeaponRegistry, ChargeRemainingPaidSelectionAndTheLaunchHistoryCheck) {
  struct Case {
    std::int32_t start;
    std::int32_t duration;
    std::int32_t now;
    std::int32_t left;
  };
  // A start of -1 means the charge is not counting, so the duration comes back as it is, even when
  // negative. With start 10 and duration 100, tick 60 has used 50 and leaves 50, while tick 500 is
  // long past the end and gives 0, not a negative rest.
  for (const Case& c : std::vector<Case>{{-1, 300, 50, 300}, {-1, -5, 50, -5}, {10, 100, 60, 50}, {10, 100, 500, 0}}) {
    reg::SuperWeaponInstance s;
    s.charge_start_tick = c.start;
    s.charge_duration = c.duration;
    EXPECT_EQ(s.charge_remaining(c.now), c.left) << c.start << " " << c.duration << " " << c.now;
  }

  reg::SuperWeapons supers;
  const InternedId house{1};
  supers.houses[house][InternedId{5}].paid_selection = reg::PaidSuperWeaponSelection{InternedId{5}, InternedId{6}, 9};
  supers.houses[house][InternedId{3}].paid_selection = reg::PaidSuperWeaponSelection{InternedId{3}, InternedId{4}, 2};
  // The bare subscript adds an instance with default values and no paid selection, which the
  // lookup has to pass over.
  supers.houses[house][InternedId{2}];
  // The selection with sequence 2 is returned, although the one with sequence 9 was added first. A
  // house without an entry gives an empty result, so callers must test it before use.
  EXPECT_EQ(supers.paid_selection(house)->sequence, 2u);
  EXPECT_FALSE(supers.paid_selection(InternedId{7}));

  EXPECT_TRUE(supers.validate_onyx_launch_history());
  // The rule ties two fields together: a count of zero needs no frame, but a count of 2 is refused
  // until a last launch frame is set. Setting frame 40 on the same instance makes the whole
  // registry pass again.
  supers.houses[house][InternedId{5}].onyx_launch_count = 2;
  const auto refused = supers.validate_onyx_launch_history();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "nonzero successful-launch count without a last frame");
  supers.houses[house][InternedId{5}].onyx_last_launch_frame = 40;
  EXPECT_TRUE(supers.validate_onyx_launch_history());
}

TEST(SuperWeaponRegistry, TheFoldWritesOnlyTheSectionsThatDifferFromTheDefaults) {
  const InternedId house{2};
  const InternedId type{4};
  // A fresh instance folds its type and seven base values.
  reg::SuperWeapons fresh;
  sim::intern::StringInterner interner;
  interner.intern("H0");
  interner.intern("H1");
  interner.intern("H2");
  interner.intern("T3");
  // Ids start at 0, so the four names interned above take 0 to 3 and "T4" becomes 4, matching the
  // constants house and type. Interning another name earlier would shift the type and break each
  // expected hash.
  reg::construct_house_supers_from_names(interner, std::nullopt, fresh, 12, {"T4"}, house);
  StateHasher base;
  base.write_u32(house.value);
  fold_base(base, type, 12);
  EXPECT_EQ(fold(fresh), base.finish());

  // A case pairs a change to one instance with the extra writes that change should cause. An empty
  // section means the change must leave the hash as it was.
  struct Case {
    std::string name;
    std::function<void(reg::SuperWeaponInstance&)> change;
    std::function<void(StateHasher&)> section;
  };
  const std::vector<Case> cases = {
      {"recharge", [](auto& s) { s.custom_recharge_time = 90; },
       [](StateHasher& h) {
         write_tag(h, "super-recharge-time-v377");
         h.write_i32(90);
       }},
      {"grant flags", [](auto& s) { s.can_lose = false; },
       [](StateHasher& h) {
         // Changing can_lose alone is enough to bring in this section, and it then carries two
         // bytes, not just the changed one.
         write_tag(h, "super-grant-flags-v1");
         h.write_u8(0);
         h.write_u8(0);
       }},
      {"building charges",
       [](auto& s) {
         s.charge_owner = 30;
         s.building_charges = {{31, 8}};
       },
       [](StateHasher& h) {
         write_tag(h, "super-building-charges-v2");
         // The 1 marks that a charge owner is present and is followed by its value 30. Then comes
         // the number of building charges, and for each one the building and its charge, here 31
         // and 8.
         h.write_isize(1);
         h.write_usize(30);
         h.write_usize(1);
         h.write_usize(31);
         h.write_i32(8);
       }},
      {"paid sequence alone", [](auto& s) { s.paid_sequence = 3; },
       [](StateHasher& h) {
         write_tag(h, "paid-super-selection-v1");
         h.write_usize(3);
         // The selection itself is absent, which is written as 0. The section still appears,
         // because a nonzero paid_sequence is enough to call for it.
         h.write_isize(0);
       }},
      {"native id", [](auto& s) { s.native_unique_id = 77; },
       [](StateHasher& h) {
         write_tag(h, "super-native-identity-v1");
         h.write_i32(77);
       }},
      {"chrono cell",
       [](auto& s) {
         s.chrono_cell = {5, 6};
       },
       [](StateHasher& h) {
         write_tag(h, "chrono-super-v1");
         h.write_u16(5);
         h.write_u16(6);
         h.write_isize(0);
       }},
      {"fade", [](auto& s) { s.fade_countdown = 4; },
       [](StateHasher& h) {
         write_tag(h, "force-shield-fade-v1");
         h.write_i32(4);
         // The length counts the three coordinates, not bytes. They are still zero here, so 12
         // zero bytes follow.
         h.write_u64(3);
         const std::uint8_t zeros[12] = {};
         h.write(zeros);
       }},
      // A launch count without a frame folds nothing; the timer place and
      // the owner are never folded.
      {"unfolded",
       [](auto& s) {
         s.onyx_launch_count = 3;
         s.timer_place = 8;
       },
       [](StateHasher&) {}},
  };
  for (const Case& c : cases) {
    // Each case starts from a copy of the fresh registry, so exactly one change separates it from
    // the base hash.
    reg::SuperWeapons changed = fresh;
    c.change(changed.houses[house][type]);
    StateHasher by_hand;
    by_hand.write_u32(house.value);
    fold_base(by_hand, type, 12);
    // The section goes in after the base values, so an optional section extends the fold without
    // altering what comes before it.
    c.section(by_hand);
    EXPECT_EQ(fold(changed), by_hand.finish()) << c.name;
  }
}

TEST(SuperWeaponRegistry, TheSavedFormReadsBackEveryField) {
  reg::SuperWeapons supers;
  reg::SuperWeaponInstance& s = supers.houses[InternedId{1}][InternedId{2}];
  // Designated initializers must follow the order in which the struct declares its members, so
  // moving a member there means moving it here too. The values are chosen to differ from the fresh
  // ones, and the launch count of 1 comes with a frame so that the pair is consistent.
  s = {.placement_anim = 9,
       .paid_selection = reg::PaidSuperWeaponSelection{InternedId{2}, InternedId{3}, 4},
       .charge_owner = 11,
       .building_charges = {{12, 30}, {13, 0}},
       .native_unique_id = -4,
       .timer_place = 2,
       .onyx_last_launch_frame = 70,
       .paid_sequence = 4,
       .type_id = InternedId{2},
       .owner = InternedId{1},
       .charge_start_tick = 50,
       .charge_duration = 900,
       .custom_recharge_time = 400,
       .charge_drain_state = 2,
       .ready_tick = 33,
       .chrono_cell = {7, 8},
       .fade_countdown = 5,
       .fade_coords = {1, -2, 3},
       .onyx_launch_count = 1,
       .is_active = true,
       .is_ready = true,
       .is_suspended = true,
       .one_time = true,
       .can_lose = false};
  // A second house holds an instance left at its defaults, so values that are absent go through
  // the saved form as well.
  supers.houses[InternedId{0}][InternedId{2}];
  const auto bytes = util::save_codec::serialize(supers);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto read = util::save_codec::deserialize<reg::SuperWeapons>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, supers);
}

}  // namespace

// A save naming a type or a house its name table never held fails to load:
// the type is checked before the owner, then the paid selection.
TEST(SuperWeaponRegistry, TheSavedIdWalkNamesTheFirstUnissuedId) {
  struct Case {
    std::uint32_t type;
    std::uint32_t owner;
    std::uint32_t destination;
    std::string_view record;
    std::string_view field;
    std::uint32_t id;
  };
  // The first case has both a bad type and a bad owner and must report the type, which proves the
  // order of the checks. The later cases repair the earlier fields one at a time so that the walk
  // gets further.
  for (const Case& c :
       {Case{60, 50, 2, "SuperWeaponInstance", "type_id", 60}, Case{2, 50, 2, "SuperWeaponInstance", "owner", 50},
        Case{2, 1, 70, "PaidSuperWeaponSelection", "destination", 70}}) {
    reg::SuperWeapons supers;
    reg::SuperWeaponInstance& s = supers.houses[InternedId{1}][InternedId{2}];
    s.type_id = InternedId{c.type};
    s.owner = InternedId{c.owner};
    s.paid_selection = reg::PaidSuperWeaponSelection{InternedId{2}, InternedId{c.destination}, 1};
    // The 5 is the size of the name table, so ids 0 to 4 are known. The map keys 1 and 2 pass, and
    // only 50, 60 or 70 can be refused.
    const auto walked = sim::snapshot::saved_ids::walk(supers, 5);
    ASSERT_FALSE(walked) << c.field;
    EXPECT_EQ(walked.error(), sim::snapshot::saved_ids::SavedIdError::unknown(c.record, c.field, c.id))
        << walked.error().message();
  }
  reg::SuperWeapons fine;
  reg::SuperWeaponInstance& kept = fine.houses[InternedId{1}][InternedId{2}];
  kept.type_id = InternedId{2};
  kept.owner = InternedId{1};
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(fine, 5));
}
