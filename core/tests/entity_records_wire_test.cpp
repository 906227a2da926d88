/*
 * Compares the saved bytes of several simulation records with byte strings put together by hand,
 * then reads those same strings back into records. Small builders make the little-endian pieces,
 * cat joins them in field order, and expect_bytes runs both directions. Since the expected side
 * never goes through the codec, a moved field, a changed width or a renumbered variant fails here
 * even if writer and reader still agree with each other. The last test feeds in variant indexes
 * beyond their lists and expects the reader to refuse them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/anim_class/damage_fire.h"
#include "sim/components/shield.h"
#include "sim/docking/bunker_install.h"
#include "sim/game_entity/lifecycle.h"
#include "sim/game_entity/object_sight.h"
#include "sim/production/production_repair.h"
#include "sim/subsystem_records/airstrike.h"
#include "sim/subsystem_records/capture_manager.h"
#include "sim/subsystem_records/credit_income.h"
#include "sim/subsystem_records/slave_manager.h"
#include "sim/subsystem_records/spawn_manager.h"
#include "util/save_codec/entry_points.h"

// The saved bytes of the object records whose subsystems are not all built
// yet, written by hand from their field tables.

namespace {

using sim::intern::InternedId;
using sim::timer::CdTimer;
namespace save_codec = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

// Little-endian pieces of an expected byte string.
Bytes le(std::uint64_t value, int width) {
  Bytes out;
  // The low byte goes first, so le(3, 2) gives 03 00. Bits above the requested width are dropped,
  // and width must stay at 8 or below to keep the shift inside 64 bits.
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return out;
}
Bytes u8(std::uint8_t v) { return {v}; }
Bytes u32(std::uint32_t v) { return le(v, 4); }
// Going through the unsigned 32-bit type keeps the two's complement pattern, so -1 becomes FF FF
// FF FF.
Bytes i32(std::int32_t v) { return le(static_cast<std::uint32_t>(v), 4); }
Bytes u64(std::uint64_t v) { return le(v, 8); }
// An absent optional is one zero byte with no payload after it, so its size differs from that of a
// present one.
Bytes none() { return {0}; }
Bytes some(const Bytes& value) {
  Bytes out{1};
  out.insert(out.end(), value.begin(), value.end());
  return out;
}
// Start comes before duration, eight bytes in all. A timer that a test never touches is expected
// as timer(-1, 0).
Bytes timer(std::int32_t start, std::int32_t duration) {
  Bytes out = i32(start);
  const Bytes d = i32(duration);
  out.insert(out.end(), d.begin(), d.end());
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Reading starts from the expected bytes, not from the written ones, so each direction is checked
// against the hand-made string. The check on rest proves that the reader used up every byte. A
// failed ASSERT leaves only this helper, before the error result would be dereferenced; the
// calling test carries on with its next record.
template <class T>
void expect_bytes(const T& value, const Bytes& expected) {
  auto bytes = save_codec::serialize(value);
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(*bytes, expected) << T::kSavedName;
  auto back = save_codec::deserialize<T>(expected);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_TRUE(back->value == value) << T::kSavedName;
}

TEST(EntityRecordsWire, ManagerStatesWriteTheirTables) {
  namespace spawn = sim::spawn_manager;
  spawn::SpawnManagerState carrier;
  carrier.spawn_type = InternedId{6};
  carrier.missile_family = rules::missile_spawn::MissileFamily::DMisl;
  carrier.regen_rate = 100;
  carrier.reload_rate = 50;
  carrier.slots = {{9, spawn::SpawnSlotState::InFlight, CdTimer::started(5, 20), true}};
  carrier.update_timer = CdTimer::started(7, 20);
  carrier.current_target = sim::combat::attack_target::EntityTarget{17};
  carrier.queued_target = sim::combat::attack_target::CellTarget{3, 4};
  carrier.mode = spawn::SpawnManagerMode::Launching;
  // Variants are a 32-bit index followed by the chosen payload: an entity target is index 0 with
  // an 8-byte id, a cell target index 1 with two 16-bit coordinates. The u32(0) before the slot
  // count and the timer(-1, 0) after the update timer are fields the test leaves at their
  // defaults.
  expect_bytes(carrier, cat({u32(6), some(u32(1)), u32(100), u32(50), u32(0), u64(1),
                             cat({some(u64(9)), u32(2), timer(5, 20), u8(1)}), timer(7, 20), timer(-1, 0),
                             some(cat({u32(0), u64(17)})), some(cat({u32(1), le(3, 2), le(4, 2)})), u32(1)}));

  namespace slave = sim::slave_manager;
  slave::SlaveManager master;
  master.slave_type = InternedId{3};
  master.regen_rate = 500;
  master.reload_rate = -1;
  master.nodes = {{std::nullopt, slave::SlaveState::Dead, CdTimer::started(10, 500)},
                  {12, slave::SlaveState::Returning, CdTimer{}}};
  master.state = slave::ManagerState::PackingUp;
  master.frame = 2147483647;
  // The first node has no entity, so its id shrinks to one zero byte while its state and timer are
  // still written. The -1 rate and the largest 32-bit frame show that both fields keep their full
  // signed range.
  expect_bytes(master, cat({u32(3), i32(500), i32(-1), u64(2), cat({none(), u32(6), timer(10, 500)}),
                            cat({some(u64(12)), u32(4), timer(-1, 0)}), timer(-1, 0), u32(6), i32(2147483647)}));

  sim::capture_manager::MindControlLink link;
  // An empty link still takes five bytes, one per field, because absent values are marked and not
  // skipped. The filled link below takes 9 + 1 + 1 + 5 + 5 = 21.
  expect_bytes(link, cat({none(), none(), u8(0), none(), none()}));
  link.controller = 4;
  link.permanent = true;
  link.house_controller = InternedId{2};
  link.house_original_owner = InternedId{1};
  expect_bytes(link, cat({some(u64(4)), none(), u8(1), some(u32(2)), some(u32(1))}));
}

TEST(EntityRecordsWire, ObjectPartsWriteTheirTables) {
  namespace bunker = sim::docking::bunker_install;
  // The second field is a variant whose index 0 has no payload, so nothing follows the index;
  // index 1, on the next line, carries an 8-byte id.
  expect_bytes(bunker::BunkerLinks{}, cat({none(), u32(0)}));
  expect_bytes(bunker::BunkerLinks{8, std::uint64_t{5}}, cat({some(u64(8)), u32(1), u64(5)}));
  expect_bytes(bunker::BunkerRuntime{bunker::BunkerState::WallsUp}, u32(5));

  expect_bytes(sim::production::production_repair::AiSellRepair{true, false, true}, Bytes{1, 0, 1});

  sim::anim_class::damage_fire::DamageFires fires;
  fires.active = true;
  fires.anim_ids[2] = 7;
  // The eight ids form a fixed-size array, so no count comes before them. Setting element 2 must
  // show up as the third optional after the flag.
  expect_bytes(fires, cat({u8(1), none(), none(), some(u64(7)), none(), none(), none(), none(), none()}));

  expect_bytes(sim::credit_income::Drain{2, std::nullopt, 3}, cat({some(u64(2)), none(), some(u64(3))}));

  sim::airstrike::AirstrikeState strike;
  expect_bytes(strike, cat({none(), none(), none()}));
  strike.link = 1;
  // The manager is held by pointer but saved like an optional: a presence byte, then its contents.
  // The reference is good only while strike.manager keeps this same object.
  auto& manager = *(strike.manager = std::make_unique<sim::airstrike::AirstrikeManager>());
  manager.settings = {2, 3, "JET", std::nullopt, 100, 90};
  manager.aircraft = {4};
  manager.remaining = 1;
  manager.busy = true;
  manager.target = 9;
  // A string is saved as a 64-bit length and then its characters with no terminator, here inside
  // an optional: 1, then 3 in eight bytes, then J, E, T.
  const Bytes settings = cat({i32(2), i32(3), some(cat({u64(3), Bytes{'J', 'E', 'T'}})), none(), i32(100), i32(90)});
  // The u8(1) before the settings is the manager's presence byte, and u64(1), u64(4) are the
  // aircraft count and its single id. The closing none is the third field of the strike itself,
  // coming after the whole manager.
  expect_bytes(
      strike, cat({some(u64(1)), none(), u8(1), settings, u64(1), u64(4), i32(1), u8(1), u8(0), some(u64(9)), none()}));

  // A fresh shield: online, self healing on, every timer stopped and not
  // started.
  const Bytes stopped = cat({timer(-1, 0), u8(0)});
  expect_bytes(sim::shield::ShieldState{},
               cat({u64(0), i32(0), u8(1), u8(0), u8(1), u32(0), stopped, stopped, stopped, stopped}));
  sim::shield::ShieldState shield;
  shield.type_name = "S";
  shield.hp = -3;
  shield.last_break_frame = 40;
  shield.timers.respawn.start(40, 200);
  // Each shield timer takes nine bytes, the start and duration pair plus a started flag. Respawn
  // is the last of the four, so only the final group changes, to start 40, duration 200 and flag
  // 1.
  expect_bytes(shield, cat({u64(1), Bytes{'S'}, i32(-3), u8(1), u8(0), u8(1), u32(40), stopped, stopped, stopped,
                            cat({timer(40, 200), u8(1)})}));
}

TEST(EntityRecordsWire, TypeFactsAndSightTimersWriteTheirTables) {
  using sim::world::lifecycle::BuildingTypeFacts;
  expect_bytes(BuildingTypeFacts{}, cat({none(), none(), u8(0), i32(-1), u8(0), u8(0)}));
  // A new building's facts hold the default hidden-occupancy profile.
  const auto facts = sim::world::lifecycle::TypeFacts::new_for(map::entities::EntityCategory::Structure);
  ASSERT_TRUE(facts.building);
  // Round brackets matter in Bytes(8, 0): they make eight zero bytes, while braces would make the
  // two bytes 8 and 0.
  const Bytes profile = cat({u8(1), i32(2), Bytes(8, 0), Bytes(8, 0)});
  expect_bytes(*facts.building, cat({some(profile), none(), u8(0), i32(-1), u8(0), u8(0)}));

  namespace sight = sim::world::object_sight;
  sight::SightRefreshTimers timers;
  timers.initial = CdTimer::started(5, 0);
  expect_bytes(timers, cat({timer(5, 0), u64(0)}));
  // write() creates the part if it is absent, and indexing then adds the entry for viewer 2. An
  // absent part was saved above as a plain count of zero, the same bytes an empty map would give.
  timers.by_viewer.write()[InternedId{2}] = {CdTimer::started(1, 30), 416};
  expect_bytes(timers, cat({timer(5, 0), u64(1), u32(2), timer(1, 30), i32(416)}));
  // An empty map reads back as the absent part.
  auto empty = save_codec::deserialize<sight::SightRefreshTimers>(cat({timer(5, 0), u64(0)}));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->value.by_viewer.is_present());
}

TEST(EntityRecordsWire, VariantIndexesPastTheirListsAreRefused) {
  struct Case {
    const char* name;
    bool refused;
  };
  const auto refused = [](auto parsed) { return !parsed.has_value(); };
  // Apart from the index, each input is complete, so a refusal comes from the index and not from
  // bytes running out. The results are worked out while the table is built; the loop only reports
  // them by name.
  const Case cases[] = {
      {"BunkerState 7", refused(save_codec::deserialize<sim::docking::bunker_install::BunkerRuntime>(u32(7)))},
      {"BunkerLink 2",
       refused(save_codec::deserialize<sim::docking::bunker_install::BunkerLinks>(cat({none(), u32(2), u64(0)})))},
      {"SpawnSlotState 7",
       refused(save_codec::deserialize<sim::spawn_manager::SpawnSlot>(cat({none(), u32(7), timer(0, 0), u8(0)})))},
      {"SlaveState 7",
       refused(save_codec::deserialize<sim::slave_manager::SlaveNode>(cat({none(), u32(7), timer(0, 0)})))},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.refused) << c.name;
  // The last index of each list still reads.
  EXPECT_TRUE(save_codec::deserialize<sim::docking::bunker_install::BunkerRuntime>(u32(6)));
}

}  // namespace
