// Radio contacts between objects: the contact table, Hello and OverOut on
// both sides, alliances, full tables, tethers and broadcasts.

#include "sim/match/world_radio.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/alliances.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/radio/contact_reads.h"
#include "sim/radio/contact_table.h"
#include "wall_field_builders.h"

namespace {

namespace world_radio = sim::match::world_radio;
namespace contact_table = sim::radio::contact_table;
using sim::intern::InternedId;
using sim::radio::RadioMessage;
using sim::radio::contacts::Contacts;
using sim::world::Simulation;
using Slots = std::vector<std::optional<std::uint64_t>>;

// Drives the radio calls of small worlds and compares both objects' slot lists, tethers, health
// and credits with the expected outcome. A test builds a World, adds objects with a chosen number
// of contact slots, sends messages through transmit and reads the tables straight from the entity
// store. Objects must be added before they are read, and the order of sends matters, since a later
// message meets the contacts left by the earlier ones. The first test works on a bare contact
// table without a world, and the last one sets rules, types and credits before it sends a repair
// step.
struct World {
  rules::ruleset::RuleSet rules;
  Simulation world = Simulation::construct({});
  InternedId red = world.interner.intern("RED");
  InternedId blue = world.interner.intern("BLUE");

  // Both houses start with no credits and no alliance set, so a test that needs money or allies
  // has to set them itself.
  World() {
    for (const InternedId house : {red, blue}) {
      EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(house, 0, std::nullopt, false, 0, 10)));
    }
  }
  // A live object of the owner with that many contact slots.
  void add(std::uint64_t id, InternedId owner, std::size_t slots = 1) {
    // The owner should be one of the registered houses. Health is set above zero because a
    // receiver without health refuses a Hello, and the slots are written out empty so that their
    // number is exactly the one asked for.
    auto& e = live_object::add(world, id, sim::entity_store::EntityCategory::Unit, owner);
    e.health.current = 100;
    e.seldom->radio_contacts.write().slots.assign(slots, std::nullopt);
  }
  // Returns a copy, so a list read before a message does not follow the change. The id must be in
  // the store, because the result of get is used directly.
  Slots slots(std::uint64_t id) const { return world.substrate.store.get(id)->seldom->radio_contacts->slots; }
  RadioMessage send(std::uint64_t from, std::uint64_t to, RadioMessage message) {
    return world_radio::transmit(world, rules, from, to, message);
  }
};

// Starting from empty, 7, empty: admitting 7 finds it at index 1 and adds nothing, 9 takes index 0
// and 4 takes index 2. The table is then full, so 5 gets no index and leaves the slots as they
// were.
TEST(ContactTable, AdmitFillsTheFirstFreeSlotOrFindsTheHeldOne) {
  Contacts table{{std::nullopt, 7, std::nullopt}};
  EXPECT_EQ(contact_table::admit(table, 7), 1u);
  EXPECT_EQ(contact_table::admit(table, 9), 0u);
  EXPECT_EQ(contact_table::admit(table, 4), 2u);
  EXPECT_EQ(contact_table::admit(table, 5), std::nullopt);
  EXPECT_EQ(table.slots, (Slots{9, 7, 4}));
  // A full table still has room for an id it already holds, which is why 7 passes here and 5 does
  // not.
  EXPECT_TRUE(contact_table::has_free_or(table, 7));
  EXPECT_FALSE(contact_table::has_free_or(table, 5));
  EXPECT_TRUE(contact_table::contains(table, 4));
  EXPECT_FALSE(contact_table::is_empty(table));
  // The live ids come in slot order, not in the order of admission: 9 went in after 7 but stands
  // first.
  EXPECT_EQ(contact_table::iter_live(table), (std::vector<std::uint64_t>{9, 7, 4}));
  EXPECT_TRUE(contact_table::is_empty(Contacts{}));
}

TEST(WorldRadio, HelloPutsEachInTheOthersTableAndOverOutTakesBothOut) {
  World w;
  w.add(1, w.red);
  w.add(2, w.red, 2);
  EXPECT_EQ(w.send(1, 2, RadioMessage::Hello), RadioMessage::Roger);
  // The sender has one slot and the receiver two, so the receiver keeps a free one. That shows the
  // entry lands in the first free slot on either side.
  EXPECT_EQ(w.slots(1), (Slots{2}));
  EXPECT_EQ(w.slots(2), (Slots{1, std::nullopt}));
  EXPECT_EQ(sim::radio::contact_reads::first_contact(w.world.substrate.store, 1), 2u);
  // Already held: Roger without asking the receiver.
  EXPECT_EQ(w.send(1, 2, RadioMessage::Hello), RadioMessage::Roger);
  // The repeated Hello must not fill the receiver's second slot with another 1.
  EXPECT_EQ(w.slots(2), (Slots{1, std::nullopt}));

  EXPECT_EQ(w.send(1, 2, RadioMessage::OverOut), RadioMessage::Roger);
  EXPECT_EQ(w.slots(1), (Slots{std::nullopt}));
  EXPECT_EQ(w.slots(2), (Slots{std::nullopt, std::nullopt}));
  // The techno layer answers Roger even with nothing left to clear.
  EXPECT_EQ(w.send(1, 2, RadioMessage::OverOut), RadioMessage::Roger);
}

// A refused Hello is not without effect: the sender gives up its old contact first and does not
// get it back. With one slot holding 3, asking 2 ends with the sender empty and 3 empty as well.
TEST(WorldRadio, RefusedHellosLeaveTheSendersTableAsTheCasesSay) {
  struct Case {
    std::string name;
    bool one_way_alliance = false;
    bool receiver_full = false;
    bool receiver_dead = false;
    RadioMessage reply;
  };
  const std::vector<Case> cases = {
      {"allied one way only", true, false, false, RadioMessage::Negative},
      {"receiver's table full", false, true, false, RadioMessage::Negative},
      {"receiver without health", false, false, true, RadioMessage::Negative},
  };
  for (const Case& c : cases) {
    // A new world for each case, so no contact or alliance carries over into the next.
    World w;
    // The sender's one slot is taken: a new Hello first closes it.
    w.add(1, w.red);
    w.add(3, w.red);
    ASSERT_EQ(w.send(1, 3, RadioMessage::Hello), RadioMessage::Roger) << c.name;
    w.add(2, c.one_way_alliance ? w.blue : w.red);
    // Red counts blue as an ally but blue does not count red, and the sender is red. One direction
    // is not enough for the Hello to be accepted.
    if (c.one_way_alliance) sim::house::set_alliance(w.world, w.red, w.blue, true);
    if (c.receiver_full) {
      // Object 2 has one slot, and 4 takes it before 1 asks.
      w.add(4, w.red);
      ASSERT_EQ(w.send(4, 2, RadioMessage::Hello), RadioMessage::Roger) << c.name;
    }
    // Health goes to zero after the object is added, so it is still in the store. This tests a
    // receiver that is present but dead, not a missing one.
    if (c.receiver_dead) w.world.substrate.store.get_mut(2)->health.current = 0;
    EXPECT_EQ(w.send(1, 2, RadioMessage::Hello), c.reply) << c.name;
    EXPECT_EQ(w.slots(1), (Slots{std::nullopt})) << c.name;
    // The former contact must be released on its own side too, or 3 would still hold an object
    // that no longer holds it.
    EXPECT_EQ(w.slots(3), (Slots{std::nullopt})) << c.name;
  }
}

TEST(WorldRadio, OverOutClearsEverySenderSlotButOnlyTheReceiversFirst) {
  World w;
  w.add(1, w.red, 3);
  w.add(2, w.red, 2);
  // The tables are written directly because Hello finds a contact already held and does not add it
  // twice. The sender holds 2 in its first and third slots and the receiver holds 1 in both.
  w.world.substrate.store.get_mut(1)->seldom->radio_contacts.write().slots = {2, std::nullopt, 2};
  w.world.substrate.store.get_mut(2)->seldom->radio_contacts.write().slots = {1, 1};
  EXPECT_EQ(w.send(1, 2, RadioMessage::OverOut), RadioMessage::Roger);
  EXPECT_EQ(w.slots(1), (Slots{std::nullopt, std::nullopt, std::nullopt}));
  // One OverOut takes one entry from the receiver, so its second 1 stays, while both of the
  // sender's entries for 2 are gone.
  EXPECT_EQ(w.slots(2), (Slots{std::nullopt, 1}));
  // A sender whose receiver is gone still clears its own side.
  w.world.substrate.store.get_mut(1)->seldom->radio_contacts.write().slots = {9, std::nullopt, std::nullopt};
  // No object 9 was ever added, so nobody can answer and the reply is Static. The sender's slot is
  // cleared all the same and does not keep a dead id.
  EXPECT_EQ(w.send(1, 9, RadioMessage::OverOut), RadioMessage::Static);
  EXPECT_EQ(w.slots(1), (Slots{std::nullopt, std::nullopt, std::nullopt}));
}

TEST(WorldRadio, TethersBindBothWaysAndUntetherReleasesBoth) {
  World w;
  w.add(1, w.red);
  w.add(2, w.red);
  // No Hello comes first: a tether does not need a radio contact between the two.
  EXPECT_EQ(w.send(1, 2, RadioMessage::TetherTo), RadioMessage::Roger);
  const auto& store = w.world.substrate.store;
  EXPECT_EQ(sim::radio::contact_reads::tether_partner(store, 2), 1u);
  EXPECT_EQ(sim::radio::contact_reads::tether_partner(store, 1), 2u);
  // Already tethered: Static.
  EXPECT_EQ(w.send(1, 2, RadioMessage::TetherTo), RadioMessage::Static);
  EXPECT_EQ(w.send(1, 2, RadioMessage::Untether), RadioMessage::Roger);
  EXPECT_EQ(sim::radio::contact_reads::tether_partner(store, 1), std::nullopt);
  EXPECT_EQ(sim::radio::contact_reads::tether_partner(store, 2), std::nullopt);
}

TEST(WorldRadio, BroadcastVisitsEachSlotOnceAndMissingObjectsGiveStatic) {
  World w;
  w.add(1, w.red, 3);
  for (std::uint64_t id : {2u, 3u, 4u}) {
    w.add(id, w.red);
    // The three Hellos fill the sender's three slots in turn, so the broadcast below has a full
    // table to walk.
    ASSERT_EQ(w.send(1, id, RadioMessage::Hello), RadioMessage::Roger);
  }
  // Each OverOut empties a slot of the table being walked. The broadcast must still reach 2, 3 and
  // 4, so clearing one slot may not make it skip the next.
  world_radio::broadcast_object_message(w.world, w.rules, 1, RadioMessage::OverOut);
  EXPECT_EQ(w.slots(1), (Slots{std::nullopt, std::nullopt, std::nullopt}));
  for (std::uint64_t id : {2u, 3u, 4u}) EXPECT_EQ(w.slots(id), (Slots{std::nullopt})) << id;

  // The broadcast left object 1 without contacts, so there is no one to transmit to and the answer
  // is Static.
  EXPECT_EQ(world_radio::transmit_to_contact(w.world, w.rules, 1, RadioMessage::Hello), RadioMessage::Static);
  // With one side missing, a Hello is refused with Negative whichever side it is, while another
  // message to a missing receiver gives Static.
  EXPECT_EQ(w.send(1, 77, RadioMessage::Hello), RadioMessage::Negative);
  EXPECT_EQ(w.send(77, 1, RadioMessage::Hello), RadioMessage::Negative);
  EXPECT_EQ(w.send(1, 77, RadioMessage::AnimStop), RadioMessage::Static);
  // A code whose handler is not an object message answers Static.
  EXPECT_EQ(w.send(1, 2, RadioMessage::Docking), RadioMessage::Static);
}

// Healing stops at full strength but the step keeps its full price: 97 + 8 is cut to 100, the
// reply changes to Repaired and 10 credits still become 8. An owner with 1 credit cannot pay 2, so
// neither health nor credits change.
TEST(WorldRadio, ARepairStepPaysAndHealsOrAnswersWhyNot) {
  struct Case {
    const char* name;
    sim::entity_store::EntityCategory category;
    std::int32_t health;
    std::int32_t credits;
    bool moving;
    RadioMessage reply;
    std::int32_t health_after;
    std::int32_t credits_after;
  };
  using sim::entity_store::EntityCategory;
  // Strength 100, RepairStep 8, IRepairStep 4, a step cost of 2.
  const Case cases[] = {
      {"a damaged vehicle", EntityCategory::Unit, 50, 10, false, RadioMessage::Roger, 58, 8},
      {"three short of full", EntityCategory::Unit, 97, 10, false, RadioMessage::Repaired, 100, 8},
      {"an owner short of money", EntityCategory::Unit, 50, 1, false, RadioMessage::CannotAfford, 50, 1},
      {"infantry heal for nothing", EntityCategory::Infantry, 50, 0, false, RadioMessage::Roger, 54, 0},
      {"an undamaged vehicle", EntityCategory::Unit, 100, 10, false, RadioMessage::Negative, 100, 10},
      {"a vehicle on its way", EntityCategory::Unit, 50, 10, true, RadioMessage::Negative, 50, 10},
  };
  for (const Case& c : cases) {
    World w;
    w.rules.general.repair_step = 8;
    w.rules.general.infantry_repair_step = 4;
    // With a cost of 100, a strength of 100 and a step of 8, the share of 0.25 comes to the 2
    // credits of the table. Changing one of these numbers changes the expected credits.
    w.rules.general.repair_percent = util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(0.25));
    wall_field::add_type(w.rules, rules::object_type::ObjectCategory::Vehicle, "BUGGY", 100, 0).ownership.cost = 100;
    wall_field::add_type(w.rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 0);
    w.world.houses.at_mut(w.red).economy.set_credits(c.credits);
    w.add(1, w.red);
    auto& e = *w.world.substrate.store.get_mut(1);
    // The object was added as a vehicle, so its category is replaced here. The type must be of the
    // same kind, or the step would be worked out from the wrong sort of type.
    e.category = c.category;
    e.type_ref = w.world.interner.intern(c.category == EntityCategory::Infantry ? "TROOPER" : "BUGGY");
    e.health.current = c.health;
    // A movement target is enough to count as on its way; the object does not have to have left
    // its cell.
    if (c.moving) e.navigation.nav_com = sim::components::NavTargetRef::cell(9, 9);
    w.add(2, w.red);
    // Object 2 sends and object 1 is healed. Both belong to red, so the credits checked below are
    // those of the one house involved.
    EXPECT_EQ(w.send(2, 1, RadioMessage::RepairStep), c.reply) << c.name;
    EXPECT_EQ(w.world.substrate.store.get(1)->health.current, c.health_after) << c.name;
    EXPECT_EQ(w.world.houses.at(w.red).economy.credits(), c.credits_after) << c.name;
  }
}

}  // namespace
