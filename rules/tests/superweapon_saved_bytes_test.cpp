// The exact saved bytes of the super weapon and techno type reference
// records: what the writer gives, what the reader takes back, and the bytes
// it refuses.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/mission_data.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_type_saved.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"
#include "saved_byte_words.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
namespace pt = rules::native_processing::processed_type;
namespace sw = rules::superweapon_type;
namespace tg = rules::superweapon_targeting;
using rules::object_type::ObjectCategory;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;
using saved_test::expect_saved;
using saved_test::hex;
using saved_test::refusal;

sw::TechnoTypeReference reference(ObjectCategory category, std::string id) { return {category, std::move(id)}; }

// In the hex text, z7 stands for seven zero bytes and a quote starts literal characters. A
// reference is saved as its category in four bytes, an eight-byte length and then the text, all
// little-endian, so an empty infantry reference is twelve zero bytes.
TEST(SavedTechnoTypeReference, FormsAndRefusals) {
  using Pair = std::array<std::optional<sw::TechnoTypeReference>, 2>;
  using List = std::vector<sw::TechnoTypeReference>;
  expect_saved(reference(ObjectCategory::Vehicle, "ABC"), hex("01 00 00 00 03 z7 'ABC"));
  expect_saved(reference(ObjectCategory::Infantry, ""), hex("z12"));
  expect_saved(reference(ObjectCategory::Building, "Gap"), hex("03 00 00 00 03 z7 'Gap"));
  // A list starts with an eight-byte count. Making it optional puts one tag byte in front, which
  // keeps an absent list (00) distinct from an empty one (01 and a zero count).
  expect_saved(List{}, hex("z8"));
  expect_saved(std::optional<List>{}, hex("00"));
  expect_saved(std::optional<List>(List{}), hex("01 z8"));
  // A fixed-size array writes no count: two absent elements are just their two tag bytes.
  expect_saved(Pair{}, hex("00 00"));
  expect_saved(Pair{std::nullopt, reference(ObjectCategory::Aircraft, "O")}, hex("00 01 02 00 00 00 01 z7 'O"));
  // No case folding on either side.
  expect_saved(List{reference(ObjectCategory::Vehicle, "mTnK"), reference(ObjectCategory::Vehicle, "MTNK")},
               hex("02 z7 01 00 00 00 04 z7 'mTnK 01 00 00 00 04 z7 'MTNK"));

  EXPECT_EQ(refusal<sw::TechnoTypeReference>(hex("04 00 00 00 z8")),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  EXPECT_EQ(refusal<std::optional<sw::TechnoTypeReference>>(hex("02")), "invalid Option tag 2");
  // The length promises two bytes and one follows, so the input runs out.
  EXPECT_EQ(refusal<sw::TechnoTypeReference>(hex("01 00 00 00 02 z7 C3")), "unexpected end of input");
  // FF cannot occur in UTF-8 text. The exact message is left open; the check just requires that
  // the read does not succeed.
  EXPECT_NE(refusal<sw::TechnoTypeReference>(hex("01 00 00 00 01 z7 FF")), "read");
}

TEST(SavedSuperWeaponTargeting, TechnoInfluenceAndTargetingBytes) {
  rules::superweapon_influence::TechnoSuperWeaponRules techno;
  expect_saved(techno, hex("00 00 00 01 00 01"));
  // Setting the range turns its tag from 00 to 01 and adds four bytes for the integer, taking the
  // record from six bytes to ten.
  techno.designator_range = 10;
  expect_saved(techno, hex("00 01 0A 00 00 00 00 01 00 01"));
  expect_saved(rules::superweapon_influence::SuperWeaponInfluence{}, hex("z8 00 z8 00"));
  // Each mask is a single byte: land and water combine to 03, and the owner bit is 01.
  expect_saved(tg::TargetRequirements{tg::kTargetLand | tg::kTargetWater, tg::kHouseOwner}, hex("03 01"));
  // Masks keep any byte.
  expect_saved(tg::TargetRequirements{0xFF, 0xFF}, hex("FF FF"));

  // 16 fields, 31 bytes while the four optionals are absent.
  tg::OnyxSuperWeaponTargetingState state;
  const Bytes cold = bytes_of(state);
  ASSERT_EQ(cold.size(), 31u);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 4), hex("00 00 00 00"));
  // Growth from 31 to 33 bytes shows that the constraints are saved in two bytes, since the tag
  // was already there.
  state.constraints_ = 4;
  EXPECT_EQ(bytes_of(state).size(), 33u);
  // Preference, AI target and AI house add one byte each to the 33, which gives 36.
  state.preference_ = tg::Preference::Defensive;
  state.ai_target = tg::kTargetAll;
  state.ai_house = tg::kHouseEnemies;
  const Bytes full = bytes_of(state);
  ASSERT_EQ(full.size(), 36u);
  // The slice starts after the two leading bytes: tag 01 and constraints 04 00, then tag 01 and
  // preference 02.
  EXPECT_EQ(Bytes(full.begin() + 2, full.begin() + 7), hex("01 04 00 01 02"));
  // manual (two bytes) then ai_target and ai_house after the flags and masks.
  EXPECT_EQ(Bytes(full.begin() + 15, full.begin() + 19), hex("01 FF 01 04"));
  expect_saved(state, full);
  // An absent preference takes the mode's default: force shields defend.
  tg::OnyxSuperWeaponTargetingState shield;
  shield.mode = tg::TargetingMode::ForceShield;
  EXPECT_EQ(shield.preference(), tg::Preference::Defensive);

  Bytes bad = cold;
  // Byte 0 holds a bool and byte 2 an option tag. Both take just 0 or 1, but each has its own
  // message, so the refusal shows which kind of field was being read.
  bad[0] = 2;
  EXPECT_EQ(refusal<tg::OnyxSuperWeaponTargetingState>(bad), "invalid bool byte 2");
  bad = cold;
  bad[2] = 2;
  EXPECT_EQ(refusal<tg::OnyxSuperWeaponTargetingState>(bad), "invalid Option tag 2");
}

TEST(SavedSuperWeaponEffects, DefaultBytesAndStates) {
  expect_saved(sw::OnyxSpyPlaneRules{}, hex("00 01 00 00 00 1F 00 00 00"));
  expect_saved(sw::OnyxEMPulseRules{}, hex("00 00 20 00 00 00 00 z8 FF FF FF FF"));
  expect_saved(sw::OnyxMutateRules{}, hex("00 00 00 00"));
  expect_saved(sw::OnyxNukeRules{}, hex("00 00 00 00"));
  expect_saved(sw::OnyxChronosphereRules{}, hex("z10"));
  expect_saved(sw::OnyxDominatorRules{}, hex("z18"));
  const Bytes lightning = bytes_of(sw::OnyxLightningRules{});
  // The order and width of every field are fixed by this string; adding, removing or moving a
  // field changes it and with it the data that can be read back.
  EXPECT_EQ(lightning, hex("00 00 00 01 00 00 00 00 FF FF FF FF 00 z8 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(lightning.size(), 29u);

  // The three states of a twice-optional name.
  sw::OnyxNukeRules nuke;
  // The outer value is present and the inner one is not, so the field grows from 00 to 01 00. That
  // is how an explicit "no name" stays apart from a field left unset.
  nuke.take_off = std::optional<std::string>();
  expect_saved(nuke, hex("00 00 01 00 00"));
  nuke.take_off = std::optional<std::string>("TKOF");
  expect_saved(nuke, hex("00 00 01 01 04 z7 'TKOF 00"));
  // An absent list is one byte, a present empty one its tag and count.
  sw::OnyxLightningRules storm;
  storm.clouds = std::vector<std::string>{};
  Bytes with_clouds = lightning;
  // In the default bytes offset 24 holds the tag of the absent cloud list. That one byte is
  // swapped for a tag and an eight-byte count, so the record grows from 29 bytes to 37.
  with_clouds.erase(with_clouds.begin() + 24);
  const Bytes tag_and_count = hex("01 z8");
  with_clouds.insert(with_clouds.begin() + 24, tag_and_count.begin(), tag_and_count.end());
  expect_saved(storm, with_clouds);

  using rules::mission_data::MissionType;
  sw::OnyxSpyPlaneRules plane;
  // The mission is saved as a four-byte index in the last four bytes. The default is 1F, or 31,
  // and this one is 20, or 32, the highest index accepted; 33 is refused below.
  plane.mission = MissionType::SpyplaneOverfly;
  expect_saved(plane, hex("00 01 00 00 00 20 00 00 00"));
  plane.mission = MissionType::None;
  expect_saved(plane, hex("00 01 00 00 00 00 00 00 00"));
  EXPECT_EQ(refusal<sw::OnyxSpyPlaneRules>(hex("00 01 00 00 00 21 00 00 00")),
            "invalid value: integer `33`, expected variant index 0 <= i < 33");
  // Any byte reads for the radar outage's houses.
  Bytes affects = lightning;
  // The byte is cast back from the enum because EE matches no single named value; the reader has
  // to keep it unchanged.
  affects.back() = 0xEE;
  EXPECT_EQ(static_cast<std::uint8_t>(sc::deserialize<sw::OnyxLightningRules>(affects)->value.radar_outage_affects),
            0xEE);
}

TEST(SavedSuperWeaponDelivery, DefaultBytesOwnersAndPlanes) {
  expect_saved(sw::UnitDeliveryRules{}, hex("z8 00 00 00 00 01 00"));
  sw::UnitDeliveryRules delivery;
  delivery.owner = sw::DeliveryOwner::Civilian;
  // In the saved order the types come first, whatever order they are assigned in here: the list,
  // the owner as a four-byte index, a flag byte, and the optional sound with its tag.
  delivery.types = {reference(ObjectCategory::Infantry, "E1")};
  delivery.activation_sound = "Chime";
  expect_saved(delivery, hex("01 z7 00 00 00 00 02 z7 'E1 03 00 00 00 01 01 05 z7 'Chime"));
  // After the empty list the owner index is 4, one past the last of the four owners.
  EXPECT_EQ(refusal<sw::UnitDeliveryRules>(hex("z8 04 00 00 00 01 00")),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  expect_saved(sw::SuperWeaponBuildingRequirements{}, hex("z16"));
  expect_saved(sw::OnyxDropPodRules{}, hex("00 00 00 00 00 00 00 00 00 40 z8"));
  // Pods fall from 1500 at 40, at an angle of pi/2.
  expect_saved(rules::native_processing::onyx_rules_ext::OnyxDropPodGlobalRules{},
               hex("00 z8 z4 z4 z8 00 DC 05 00 00 28 00 00 00 18 2D 44 54 FB 21 F9 3F 00 00"));

  // Each owner kind: its u32 index, then its value.
  sw::OnyxParaDropRules paradrop;
  // The index is the position of the alternative in the variant, so reordering the alternatives
  // changes the saved form. The default owner has no value, and its list of planes follows the
  // index at once; the number 2 takes four bytes, and Ash a length and its text.
  paradrop.lists = {
      {sw::OnyxParaDropDefault{}, {sw::OnyxParaDropPlane{}}}, {std::int32_t{2}, {}}, {std::string("Ash"), {}}};
  expect_saved(paradrop, hex("03 z7 "
                             "00 00 00 00 01 z7 00 z8 z8 "
                             "01 00 00 00 02 00 00 00 z8 "
                             "02 00 00 00 03 z7 'Ash z8"));
  EXPECT_EQ(refusal<sw::OnyxParaDropRules>(hex("01 z7 03 00 00 00 z8")),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
}

TEST(SavedSuperWeaponPresentation, LightingTextsAndMessages) {
  expect_saved(sw::OnyxSuperWeaponLighting{}, hex("01 00 00 00 00"));
  sw::OnyxSuperWeaponLighting lit;
  // The leading flag byte is followed by four optional integers. 80 is 50 in hex, so the second
  // byte turns into a tag with four value bytes, and the record grows from five bytes to nine.
  lit.ambient = 80;
  expect_saved(lit, hex("01 01 50 00 00 00 00 00 00"));
  // A negative override is kept as saved and applies as none.
  lit.red = -5;
  expect_saved(lit, hex("01 01 50 00 00 00 01 FB FF FF FF 00 00"));
  EXPECT_FALSE(lit.overrides()[1]);
  expect_saved(std::optional<sw::OnyxSuperWeaponLighting>{}, hex("00"));
  expect_saved(sw::OnyxSuperWeaponEva{}, hex("00 00 00"));
  // The first text is empty and the other four have defaults. Lengths are in hex: 0C is the 12
  // characters of TXT_CHARGING and 10 the 16 of TXT_FIRESTORM_ON.
  expect_saved(sw::OnyxSuperWeaponTexts{},
               hex("z8 08 z7 'TXT_HOLD 09 z7 'TXT_READY 0C z7 'TXT_CHARGING 10 z7 'TXT_FIRESTORM_ON"));
  expect_saved(sw::OnyxSuperWeaponMessages{}, hex("z8 z8 00 FF FF FF FF z8 z8 z8 z8 z8"));

  sw::OnyxSuperWeaponPresentation presentation;
  const Bytes cold = bytes_of(presentation);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 8), hex("00 00 00 00 00 07 00 00"));
  EXPECT_EQ(cold.back(), 0x07);
  // The animation is the first field, so its three states can be checked at the front of the
  // record without knowing the rest: 00 when unset, 01 00 for an explicit none, and two tags with
  // the text for a name.
  presentation.animation = std::optional<std::string>();
  const Bytes none = bytes_of(presentation);
  EXPECT_EQ(Bytes(none.begin(), none.begin() + 2), hex("01 00"));
  presentation.animation = std::optional<std::string>("Glow");
  const Bytes named = bytes_of(presentation);
  EXPECT_EQ(Bytes(named.begin(), named.begin() + 14), hex("01 01 04 z7 'Glow"));
  Bytes all = cold;
  // The timer visibility is the last byte. Bits beyond the default 07 must come through the reader
  // unchanged.
  all.back() = 0xFF;
  auto read = sc::deserialize<sw::OnyxSuperWeaponPresentation>(all);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(static_cast<std::uint8_t>(read->value.timer_visibility), 0xFF);
}

TEST(SavedSuperWeaponLaunch, RangeChargeAndAvailabilityBytes) {
  expect_saved(sw::OnyxSuperWeaponAvailability{}, hex("01 01 FF FF FF FF 00 00 00 00 FF FF FF FF 00"));
  sw::OnyxSuperWeaponAvailability nobody;
  // The default mask has all 32 bits set, so it admits any house; zero clears the four bytes at
  // offset 2 and leaves the others as they were.
  nobody.required_houses = 0;
  expect_saved(nobody, hex("01 01 00 00 00 00 00 00 00 00 FF FF FF FF 00"));
  expect_saved(sw::OnyxSuperWeaponCharge{}, hex("z12"));
  sw::OnyxSuperWeaponCharge charge;
  // These are the bits of the double 1.5. The value is saved as raw bits in little-endian order,
  // so 3F F8 ends up at the end of its eight bytes.
  charge.charge_to_drain_ratio_ = rules::superweapon_type::NativeF64Bits::from_bits(0x3FF8000000000000ull);
  expect_saved(charge, hex("00 00 01 00 00 00 00 00 00 F8 3F z8 00"));

  // The unset range is the float -1.0 as its bits and the integer -1.
  sw::OnyxSuperWeaponLaunch launch;
  const Bytes cold = bytes_of(launch);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 13), hex("01 00 00 00 00 00 00 80 BF FF FF FF FF"));
  auto read = sc::deserialize<sw::OnyxSuperWeaponLaunch>(cold);
  ASSERT_TRUE(read) << read.error().message();
  // Bits are compared rather than floats, which proves the exact pattern survived the round trip.
  EXPECT_EQ(read->value.range_.first.bits(), 0xBF800000u);
  EXPECT_EQ(read->value.range_.second, -1);
  // Three protect options, two numbers, two empty lists, an empty text.
  EXPECT_EQ(Bytes(cold.begin() + 13, cold.begin() + 48), hex("00 00 00 z4 z4 z8 z8 z8"));
  // The group is the four-byte integer right after the leading flag, and -1 gives four FF bytes.
  launch.group_ = -1;
  const Bytes grouped = bytes_of(launch);
  EXPECT_EQ(Bytes(grouped.begin() + 1, grouped.begin() + 5), hex("FF FF FF FF"));
  // The warhead follows the ten chronosphere bytes.
  const std::size_t warhead_at = 48 + 10;
  // Each state is checked at the warhead's own offset first and then by a round trip of the whole
  // record, which also shows that the fields after it still line up when its length changes.
  for (const auto& [state, bytes] : std::initializer_list<std::pair<sw::OptionalReference, Bytes>>{
           {std::nullopt, hex("00")},
           {std::optional<std::string>(), hex("01 00")},
           {std::optional<std::string>("WH"), hex("01 01 02 z7 'WH")}}) {
    launch.warhead = state;
    const Bytes written = bytes_of(launch);
    EXPECT_EQ(Bytes(written.begin() + warhead_at, written.begin() + warhead_at + bytes.size()), bytes);
    expect_saved(launch, written);
  }
  Bytes bad = cold;
  bad[0] = 2;
  EXPECT_EQ(refusal<sw::OnyxSuperWeaponLaunch>(bad), "invalid bool byte 2");
  // Cuts the record at every length from zero to one byte short. The reader must refuse each
  // prefix and not fill a missing tail with defaults; the assert stops at the first cut that
  // behaves otherwise.
  for (std::size_t cut = 0; cut < cold.size(); ++cut) {
    ASSERT_EQ(refusal<sw::OnyxSuperWeaponLaunch>(Bytes(cold.begin(), cold.begin() + cut)), "unexpected end of input")
        << cut;
  }
}

// A processed type saved before the launch's delivery records and the
// presentation's texts and timer existed reads them from zero bytes, not as
// their records' defaults.
TEST(SavedSuperWeaponLaunch, OlderLayoutWithoutDeliveryAndTexts) {
  static constexpr std::string_view kLaunch[] = {"drop_pod", "paradrop"};
  static constexpr std::string_view kPresentation[] = {"texts", "timer_visibility"};
  // Names the fields to leave out by record and field. The same list drives the writer and the
  // reader, so both must agree on where the gaps are.
  static constexpr sc::FieldList kLacking[] = {{"OnyxSuperWeaponLaunch", kLaunch},
                                               {"OnyxSuperWeaponPresentation", kPresentation}};
  pt::ProcessedType type("NukeSpecial");
  // The fields to be left out get values of their own first, so a reader that somehow carried them
  // over would fail the checks below. Height and selection group are not on the list and must
  // survive.
  type.super_weapon_launch.drop_pod.veterancy = sw::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  type.super_weapon_presentation.texts.ready = "TXT_GO";
  type.super_weapon_presentation.timer_visibility = tg::kHouseOwner;
  type.super_weapon_presentation.height = 9;
  type.selection_group = "after";
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older) << older.error().message();
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read = sc::deserialize_previous_with_removals<pt::ProcessedType>(*older, {.lacking_fields = kLacking},
                                                                        insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  // Nothing left over means the reader consumed exactly the older, shorter record.
  EXPECT_TRUE(read->rest.empty());
  const pt::ProcessedType& back = read->value;
  // The lacking records decode from zero bytes, not their defaults.
  EXPECT_EQ(back.super_weapon_launch.drop_pod.veterancy.bits(), 0u);
  EXPECT_EQ(back.super_weapon_launch.paradrop, sw::OnyxParaDropRules{});
  EXPECT_TRUE(back.super_weapon_presentation.texts.ready.empty());
  // Zero differs from the ordinary default, whose saved byte is 07, so this tells zero filling
  // apart from default construction.
  EXPECT_EQ(static_cast<std::uint8_t>(back.super_weapon_presentation.timer_visibility), 0u);
  // Kept fields come back whole, which shows that reading stayed aligned around the gaps.
  EXPECT_EQ(back.super_weapon_presentation.height, 9);
  EXPECT_EQ(back.selection_group, "after");
  // One insertion for each field left out: two in the launch record and two in the presentation.
  EXPECT_EQ(insertions.size(), 4u);
  EXPECT_TRUE(removals.empty());
}

}  // namespace
