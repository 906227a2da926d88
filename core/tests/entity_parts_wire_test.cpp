/*
 * Pins how the building part, the Onyx part and the rarely used part of an entity are saved.
 * Values are serialized and then either read back and compared or matched with literal bytes, so a
 * moved, resized or reordered field fails here. Further tests cover the JSON and layout-text
 * forms, refusal of damaged input, reading an older layout that lacks fields, and the walk that
 * checks saved ids against a limit. The sizes and offsets are part of the save format: changing
 * one means that earlier saves need a previous-layout description to stay readable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/snapshot/saved_ids.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout_describer.h"

namespace {

using sim::game_entity::BuildingPart;
using sim::game_entity::OnyxPart;
using sim::game_entity::Seldom;
using sim::intern::InternedId;
using sim::timer::CdTimer;
namespace save_codec = util::save_codec;

// Besides returning the value read back, this checks that no bytes are left over, so a reader that
// consumes too little is caught even when the value looks right.
template <class T>
T round_trip(const T& value) {
  auto bytes = save_codec::serialize(value);
  EXPECT_TRUE(bytes) << bytes.error().message();
  auto back = save_codec::deserialize<T>(*bytes);
  EXPECT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  return std::move(back->value);
}

TEST(EntityPartsWire, DefaultPartsComeBackAbsent) {
  Seldom seldom;
  // Asking for write access makes the part present while its contents stay default. Presence alone
  // is not saved, so code must not use an empty but present part as a flag.
  seldom.onyx.write();
  seldom.distributed_fire.write();
  const Seldom back = round_trip(seldom);
  EXPECT_FALSE(back.onyx.is_present());
  EXPECT_FALSE(back.distributed_fire.is_present());

  // The full default part is written for an entity that holds none.
  auto with_default = save_codec::serialize(Seldom{});
  auto onyx_alone = save_codec::serialize(OnyxPart{});
  ASSERT_TRUE(with_default && onyx_alone);
  // The comparison below steps back from the end by the Onyx part's size, which needs at least
  // that many bytes.
  ASSERT_GE(with_default->size(), onyx_alone->size());
  // The default Onyx part must be the tail of the record, so a field saved after it would break
  // this check.
  EXPECT_TRUE(std::equal(onyx_alone->begin(), onyx_alone->end(), with_default->end() - onyx_alone->size()));
}

// The shared defaults' bytes, as their field tables give them: all zero but
// the listed runs.
std::vector<std::uint8_t> zeros_with(std::size_t size,
                                     std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> runs) {
  // Each pair gives an offset and the bytes to put there. A run has to end within the given size,
  // since the copy does not check it.
  std::vector<std::uint8_t> bytes(size, 0);
  for (const auto& [at, run] : runs) std::copy(run.begin(), run.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

TEST(EntityPartsWire, DefaultPartsWriteTheirTablesBytes) {
  const auto building = zeros_with(61, {{26, {0xFF, 0xFF, 0xFF, 0xFF}}, {34, {1, 1}}});
  EXPECT_EQ(*save_codec::serialize(BuildingPart{}), building);
  BuildingPart repairing;
  repairing.repairing = true;
  auto repairing_bytes = building;
  // Changing one byte of the default table, and not just looking at that byte, also proves that
  // the flag disturbs nothing else.
  repairing_bytes[14] = 1;
  EXPECT_EQ(*save_codec::serialize(repairing), repairing_bytes);
  // A planted charge: its 8-byte countdown and the planter's optional id.
  BuildingPart charged;
  charged.pending_c4_detonation.pending = sim::c4_plant::PendingC4Detonation{CdTimer::started(10, 90), 7};
  const auto charged_bytes = *save_codec::serialize(charged);
  // The growth of 17 is the 8-byte countdown, one tag byte for the optional planter and 8 bytes
  // for its id. The tag saying whether a charge is planted is already among the 61 bytes.
  ASSERT_EQ(charged_bytes.size(), 61u + 17);
  EXPECT_EQ(round_trip(charged), charged);

  const std::vector<std::uint8_t> ff = {0xFF, 0xFF, 0xFF, 0xFF};
  const auto onyx = zeros_with(165, {{13, {0xFF, 0xFF, 0xFF, 0x7F}},
                                     {23, {0xF0, 0x3F}},
                                     {86, ff},
                                     {95, ff},
                                     {114, ff},
                                     {122, ff},
                                     {140, ff},
                                     {148, ff},
                                     {156, ff}});
  EXPECT_EQ(*save_codec::serialize(OnyxPart{}), onyx);
  OnyxPart slot;
  slot.onyx_wave_weapon_slot = 2;
  auto slot_bytes = onyx;
  // The slot number is saved as it is at offset 31, and the other 164 bytes stay at their
  // defaults.
  slot_bytes[31] = 2;
  EXPECT_EQ(*save_codec::serialize(slot), slot_bytes);
}

// A building's online latch is one byte, read back whatever it holds.
TEST(EntityPartsWire, TheOnlineLatchIsAByte) {
  BuildingPart part;
  part.building_online.online = static_cast<sim::building_power::OnlineLatch>(7);
  auto bytes = *save_codec::serialize(part);
  // Offset 34 lies in the run of ones in the default table above, so the 7 replaces a 1. The
  // reader has to keep the number and not reduce it to true or false.
  EXPECT_EQ(bytes[34], 7);
  EXPECT_EQ(round_trip(part).building_online.online, part.building_online.online);
}

TEST(EntityPartsWire, FilledPartsRoundTrip) {
  OnyxPart onyx;
  // Only the sign bit is set, which is negative zero. An ordinary floating-point comparison would
  // call it equal to zero, so the raw bits have to survive the trip.
  onyx.attached_firepower = util::native_x87::NativeF64Bits::from_bits(0x8000000000000000);
  onyx.original_factory_country = 4;
  onyx.onyx_dock_reload_timers = {3, -1};
  onyx.display_production_to = {InternedId{2}, InternedId{5}};
  // Only the middle of the three timers is started, so a shifted or reversed order would show.
  onyx.cash_upgrade_timers[1] = CdTimer::started(10, 20);
  onyx.vehicle_driver.captured.owner = 3;
  onyx.onyx_raid.owner_before_raid = InternedId{1};
  onyx.radar_jam = {sim::radar_jammer::RadarJammer{-5, true}, {3, 4}};
  onyx.onyx_prism = {{1, 2}, 9, -3, 4, -5};
  EXPECT_EQ(round_trip(onyx), onyx);

  BuildingPart building = BuildingPart::for_structure();
  building.tesla_charge = {{8, 6}, true};
  building.building_light = {true, 5};
  building.secret_lab_fallback = {rules::object_type::ObjectCategory::Aircraft, InternedId{7}};
  building.building_sale = sim::building_construction::BuildingDown{true, InternedId{2}};
  building.building_loss_index = -3;
  // An emplaced gate with default contents must still come back as present, unlike the default
  // sparse parts in the first test.
  building.building_gate.emplace();
  EXPECT_EQ(round_trip(building), building);

  Seldom seldom;
  seldom.initial_owner = InternedId{6};
  seldom.display_type_override = InternedId{8};
  seldom.auto_death_timer = CdTimer::started(5, 9);
  seldom.shield.emplace();
  seldom.web = 44;
  // The filled Onyx part is nested here to check that a part with non-default contents survives
  // inside the record that holds it.
  seldom.onyx = sim::game_entity::Sparse<OnyxPart>::filled(onyx);
  seldom.control_group = 3;  // not saved
  const Seldom back = round_trip(seldom);
  EXPECT_EQ(back.initial_owner, InternedId{6});
  EXPECT_EQ(back.display_type_override, InternedId{8});
  EXPECT_EQ(back.auto_death_timer, seldom.auto_death_timer);
  EXPECT_TRUE(back.shield);
  EXPECT_EQ(back.web, 44u);
  EXPECT_EQ(*back.onyx, onyx);
  // The group was set to 3 before saving and must come back empty; after a load it has to be set
  // again by other means.
  EXPECT_FALSE(back.control_group);
}

TEST(EntityPartsWire, CashUpgradeTimersHaveNoCount) {
  OnyxPart onyx;
  // Serialized before the multiplier is set, so the record still ends in the single byte of an
  // absent optional. The JSON text is taken afterwards, with the multiplier present.
  auto base = save_codec::serialize(onyx);
  onyx.factory_plant_multiplier = util::native_x87::NativeF64Bits::from_bits(1);
  auto json = save_codec::to_json_text(onyx);
  ASSERT_TRUE(base && json);
  // Three timers of eight bytes each, then the absent multiplier's byte.
  ASSERT_GE(base->size(), 25u);
  // The last 25 bytes are 3 x 8 for the timers and 1 for the multiplier. The range stops before
  // that last byte and shows three stopped timers back to back, with nothing between them.
  EXPECT_EQ(std::vector<std::uint8_t>(base->end() - 25, base->end() - 1),
            std::vector<std::uint8_t>({0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                       0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0}));
  // The fixed number of timers is still shown as an ordinary list in JSON.
  EXPECT_NE(json->find("\"cash_upgrade_timers\":["), std::string::npos);
}

// The small wrappers of the rarely used part are saved, shown and described
// as the plain values they hold.
TEST(EntityPartsWire, InfantrySpotIsSavedAsAnOptionalSpot) {
  using sim::movement::infantry_action::InfantrySpot;
  struct Case {
    InfantrySpot spot;
    std::vector<std::uint8_t> bytes;
    std::string json;
    InfantrySpot back;
  };
  // A held spot takes a tag byte and its number, an empty one only the tag. Spot 0 is a real spot
  // and must not be taken for none. The number of a spot that is not held is lost, so 4 comes back
  // as the default 2.
  const std::vector<Case> cases = {
      {{true, 3}, {1, 3}, "3", {true, 3}},
      {{true, 0}, {1, 0}, "0", {true, 0}},
      {{false, 2}, {0}, "null", {false, 2}},
      // A spot that is not held is not saved: it reads back as the default.
      {{false, 4}, {0}, "null", {false, 2}},
  };
  for (const Case& c : cases) {
    const auto bytes = save_codec::serialize(c.spot);
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(*bytes, c.bytes) << int{c.spot.spot};
    const auto back = save_codec::deserialize<InfantrySpot>(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, c.back);
    const auto json = save_codec::to_json_text(c.spot);
    ASSERT_TRUE(json) << json.error().message();
    EXPECT_EQ(*json, c.json);
    const auto parsed = save_codec::parse_json(*json);
    ASSERT_TRUE(parsed);
    // The JSON route must lose and restore the same things as the bytes do, so both are held to
    // the same expected value.
    const auto from_json = save_codec::from_json<InfantrySpot>(*parsed);
    ASSERT_TRUE(from_json) << from_json.error().message();
    EXPECT_EQ(*from_json, c.back);
  }
  // Only 0 and 1 are valid tags. The reader must refuse a 2 and not treat it as present, or it
  // would misread the bytes that follow.
  const std::vector<std::uint8_t> bad_tag = {2, 3};
  const auto refused = save_codec::deserialize<InfantrySpot>(bad_tag);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("invalid Option tag"), std::string::npos) << refused.error().message();
}

TEST(EntityPartsWire, WrappedFieldsAreDescribedAsTheirSavedValues) {
  auto text = save_codec::layout::describe<Seldom>();
  ASSERT_TRUE(text) << text.error().message();
  for (const std::string_view field :
       {"sub_cell:option<u8>", "chrono_warp_delay:i32", "original_factory_country:option<CountryIdx>"}) {
    EXPECT_NE(text->find(field), std::string::npos) << field << " in\n" << *text;
  }
  EXPECT_NE(text->find("\nCountryIdx struct(u16)\n"), std::string::npos) << *text;
  // The wrapper's own name must stay out of the layout text, because the field is described as the
  // plain optional byte it is saved as. CountryIdx, in contrast, keeps an entry of its own.
  EXPECT_EQ(text->find("InfantrySpot"), std::string::npos) << *text;

  // Every 32-bit delay comes back unchanged; -1 is saved as FF FF FF FF.
  Seldom seldom;
  // The field is unsigned in memory but described as a signed 32-bit value; all bits set is the
  // case where the two readings differ most, and it must not be clamped.
  seldom.chrono_warp_delay = 0xFFFFFFFFu;
  seldom.sub_cell = {true, 4};
  const Seldom back = round_trip(seldom);
  EXPECT_EQ(back.chrono_warp_delay, 0xFFFFFFFFu);
  EXPECT_EQ(back.sub_cell, seldom.sub_cell);
  OnyxPart onyx;
  // The largest 16-bit number is an ordinary value here: it comes back as present and not as an
  // absent country.
  onyx.original_factory_country = 0xFFFF;
  EXPECT_EQ(round_trip(onyx).original_factory_country, std::optional<std::uint16_t>(0xFFFF));
}

TEST(EntityPartsWire, TruncatedInputIsRefused) {
  BuildingPart building = BuildingPart::for_structure();
  auto bytes = save_codec::serialize(building);
  ASSERT_TRUE(bytes);
  // The cuts try no bytes at all, half the record and one byte too few. The last would slip
  // through if the final field were not checked for length.
  for (std::size_t cut : {std::size_t{0}, bytes->size() / 2, bytes->size() - 1}) {
    auto back = save_codec::deserialize<BuildingPart>(std::span(bytes->data(), cut));
    EXPECT_FALSE(back) << cut;
  }
}

TEST(EntityPartsWire, OlderSeldomFillsLackedElements) {
  Seldom current;
  // A timer started at 0 differs from a stopped one, so the check below can tell the replacement
  // from the value that was left out.
  current.auto_death_timer = CdTimer::started(0, 0);
  static constexpr std::string_view kLacked[] = {"auto_death_timer", "web"};
  const save_codec::FieldList lists[] = {{"Seldom", kLacked}};
  auto older = save_codec::serialize_older(current, lists);
  ASSERT_TRUE(older);
  // A stopped timer is not all zero bytes, so zero filling would give a different timer; this is
  // why the field needs replacement bytes. The field web has none and reads back as 0.
  static constexpr std::uint8_t kStopped[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  const save_codec::AbsentBytes replacement[] = {{"Seldom", "auto_death_timer", kStopped}};
  const save_codec::PreviousLayout previous{.lacking_fields = lists, .absent_bytes = replacement};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto back = save_codec::deserialize_previous_with_removals<Seldom>(*older, previous, insertions, removals);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->value.auto_death_timer, CdTimer{});
  EXPECT_EQ(back->value.web, 0u);
  // One insertion is reported for each of the two lacked fields, whether it was filled from
  // replacement bytes or with zeros.
  EXPECT_EQ(insertions.size(), 2u);
}

TEST(EntityPartsWire, SavedIdWalkNamesTheRecord) {
  OnyxPart onyx;
  // The limit in the walk is 5, so id 1 passes and 9 is refused. The error names the part, the
  // field and the id at fault, even though the id is the second of a pair.
  onyx.display_production_to = {InternedId{1}, InternedId{9}};
  auto walked = sim::snapshot::saved_ids::walk(onyx, 5);
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().owner(), "OnyxPart");
  EXPECT_EQ(walked.error().field(), "display_production_to");
  EXPECT_EQ(walked.error().id(), 9u);

  Seldom seldom;
  // An id must be below the limit: 5 is refused with limit 5 and accepted with limit 6.
  seldom.initial_owner = InternedId{5};
  auto seldom_walk = sim::snapshot::saved_ids::walk(seldom, 5);
  ASSERT_FALSE(seldom_walk);
  EXPECT_EQ(seldom_walk.error().owner(), "Seldom");
  EXPECT_EQ(seldom_walk.error().field(), "initial_owner");
  EXPECT_TRUE(sim::snapshot::saved_ids::walk(seldom, 6));
}

}  // namespace
