// The exact saved bytes of the super weapon, reference, weapon slot and
// Onyx house records: what the writer gives, what the reader takes back,
// and the bytes it refuses.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/mission_data.h"
#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/native_processing/processed_type/read_states.h"
#include "rules/native_processing/processed_type/references.h"
#include "rules/native_processing/processed_type_saved.h"
#include "rules/native_processing/registry_state.h"
#include "rules/superweapon_influence.h"
#include "rules/superweapon_targeting.h"
#include "rules/superweapon_type.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
namespace pt = rules::native_processing::processed_type;
namespace sw = rules::superweapon_type;
namespace tg = rules::superweapon_targeting;
using rules::object_type::ObjectCategory;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;

// Words of hex digit pairs: "01 00 'ab" gives the bytes 01 00 and the
// letters ab; "z8" gives eight zero bytes.
Bytes hex(std::string_view text) {
  Bytes out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (word[0] == 'z') {
      out.insert(out.end(), std::stoul(std::string(word.substr(1))), 0);
    } else if (word[0] == '\'') {
      out.insert(out.end(), word.begin() + 1, word.end());
    } else if (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
               std::isxdigit(static_cast<unsigned char>(word[1]))) {
      out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(word), nullptr, 16)));
    } else {
      ADD_FAILURE() << "not a byte word: " << word;
    }
    at = end;
  }
  return out;
}

// The value writes exactly these bytes, and they read back to the value and
// write again to themselves.
template <class T>
void expect_saved(const T& value, const Bytes& expected) {
  EXPECT_EQ(bytes_of(value), expected);
  auto read = sc::deserialize<T>(expected);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  EXPECT_TRUE(read->value == value);
  EXPECT_EQ(bytes_of(read->value), expected);
}

template <class T>
std::string refusal(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  return read ? std::string("read") : read.error().message();
}

sw::TechnoTypeReference reference(ObjectCategory category, std::string id) { return {category, std::move(id)}; }

TEST(SavedTechnoTypeReference, FormsAndRefusals) {
  using Pair = std::array<std::optional<sw::TechnoTypeReference>, 2>;
  using List = std::vector<sw::TechnoTypeReference>;
  expect_saved(reference(ObjectCategory::Vehicle, "ABC"), hex("01 00 00 00 03 z7 'ABC"));
  expect_saved(reference(ObjectCategory::Infantry, ""), hex("z12"));
  expect_saved(reference(ObjectCategory::Building, "Gap"), hex("03 00 00 00 03 z7 'Gap"));
  expect_saved(List{}, hex("z8"));
  expect_saved(std::optional<List>{}, hex("00"));
  expect_saved(std::optional<List>(List{}), hex("01 z8"));
  expect_saved(Pair{}, hex("00 00"));
  expect_saved(Pair{std::nullopt, reference(ObjectCategory::Aircraft, "O")}, hex("00 01 02 00 00 00 01 z7 'O"));
  // No case folding on either side.
  expect_saved(List{reference(ObjectCategory::Vehicle, "mTnK"), reference(ObjectCategory::Vehicle, "MTNK")},
               hex("02 z7 01 00 00 00 04 z7 'mTnK 01 00 00 00 04 z7 'MTNK"));

  EXPECT_EQ(refusal<sw::TechnoTypeReference>(hex("04 00 00 00 z8")),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  EXPECT_EQ(refusal<std::optional<sw::TechnoTypeReference>>(hex("02")), "invalid Option tag 2");
  EXPECT_EQ(refusal<sw::TechnoTypeReference>(hex("01 00 00 00 02 z7 C3")), "unexpected end of input");
  EXPECT_NE(refusal<sw::TechnoTypeReference>(hex("01 00 00 00 01 z7 FF")), "read");
}

TEST(SavedSuperWeaponTargeting, TechnoInfluenceAndTargetingBytes) {
  rules::superweapon_influence::TechnoSuperWeaponRules techno;
  expect_saved(techno, hex("00 00 00 01 00 01"));
  techno.designator_range = 10;
  expect_saved(techno, hex("00 01 0A 00 00 00 00 01 00 01"));
  expect_saved(rules::superweapon_influence::SuperWeaponInfluence{}, hex("z8 00 z8 00"));
  expect_saved(tg::TargetRequirements{tg::kTargetLand | tg::kTargetWater, tg::kHouseOwner}, hex("03 01"));
  // Masks keep any byte.
  expect_saved(tg::TargetRequirements{0xFF, 0xFF}, hex("FF FF"));

  // 16 fields, 31 bytes while the four optionals are absent.
  tg::OnyxSuperWeaponTargetingState state;
  const Bytes cold = bytes_of(state);
  ASSERT_EQ(cold.size(), 31u);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 4), hex("00 00 00 00"));
  state.constraints_ = 4;
  EXPECT_EQ(bytes_of(state).size(), 33u);
  state.preference_ = tg::Preference::Defensive;
  state.ai_target = tg::kTargetAll;
  state.ai_house = tg::kHouseEnemies;
  const Bytes full = bytes_of(state);
  ASSERT_EQ(full.size(), 36u);
  EXPECT_EQ(Bytes(full.begin() + 2, full.begin() + 7), hex("01 04 00 01 02"));
  // manual (two bytes) then ai_target and ai_house after the flags and masks.
  EXPECT_EQ(Bytes(full.begin() + 15, full.begin() + 19), hex("01 FF 01 04"));
  expect_saved(state, full);
  // An absent preference takes the mode's default: force shields defend.
  tg::OnyxSuperWeaponTargetingState shield;
  shield.mode = tg::TargetingMode::ForceShield;
  EXPECT_EQ(shield.preference(), tg::Preference::Defensive);

  Bytes bad = cold;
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
  EXPECT_EQ(lightning, hex("00 00 00 01 00 00 00 00 FF FF FF FF 00 z8 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(lightning.size(), 29u);

  // The three states of a twice-optional name.
  sw::OnyxNukeRules nuke;
  nuke.take_off = std::optional<std::string>();
  expect_saved(nuke, hex("00 00 01 00 00"));
  nuke.take_off = std::optional<std::string>("TKOF");
  expect_saved(nuke, hex("00 00 01 01 04 z7 'TKOF 00"));
  // An absent list is one byte, a present empty one its tag and count.
  sw::OnyxLightningRules storm;
  storm.clouds = std::vector<std::string>{};
  Bytes with_clouds = lightning;
  with_clouds.erase(with_clouds.begin() + 24);
  const Bytes tag_and_count = hex("01 z8");
  with_clouds.insert(with_clouds.begin() + 24, tag_and_count.begin(), tag_and_count.end());
  expect_saved(storm, with_clouds);

  using rules::mission_data::MissionType;
  sw::OnyxSpyPlaneRules plane;
  plane.mission = MissionType::SpyplaneOverfly;
  expect_saved(plane, hex("00 01 00 00 00 20 00 00 00"));
  plane.mission = MissionType::None;
  expect_saved(plane, hex("00 01 00 00 00 00 00 00 00"));
  EXPECT_EQ(refusal<sw::OnyxSpyPlaneRules>(hex("00 01 00 00 00 21 00 00 00")),
            "invalid value: integer `33`, expected variant index 0 <= i < 33");
  // Any byte reads for the radar outage's houses.
  Bytes affects = lightning;
  affects.back() = 0xEE;
  EXPECT_EQ(static_cast<std::uint8_t>(sc::deserialize<sw::OnyxLightningRules>(affects)->value.radar_outage_affects),
            0xEE);
}

TEST(SavedSuperWeaponDelivery, DefaultBytesOwnersAndPlanes) {
  expect_saved(sw::UnitDeliveryRules{}, hex("z8 00 00 00 00 01 00"));
  sw::UnitDeliveryRules delivery;
  delivery.owner = sw::DeliveryOwner::Civilian;
  delivery.types = {reference(ObjectCategory::Infantry, "E1")};
  delivery.activation_sound = "Chime";
  expect_saved(delivery, hex("01 z7 00 00 00 00 02 z7 'E1 03 00 00 00 01 01 05 z7 'Chime"));
  EXPECT_EQ(refusal<sw::UnitDeliveryRules>(hex("z8 04 00 00 00 01 00")),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  expect_saved(sw::SuperWeaponBuildingRequirements{}, hex("z16"));
  expect_saved(sw::OnyxDropPodRules{}, hex("00 00 00 00 00 00 00 00 00 40 z8"));
  // Pods fall from 1500 at 40, at an angle of pi/2.
  expect_saved(rules::native_processing::onyx_rules_ext::OnyxDropPodGlobalRules{},
               hex("00 z8 z4 z4 z8 00 DC 05 00 00 28 00 00 00 18 2D 44 54 FB 21 F9 3F 00 00"));

  // Each owner kind: its u32 index, then its value.
  sw::OnyxParaDropRules paradrop;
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
  lit.ambient = 80;
  expect_saved(lit, hex("01 01 50 00 00 00 00 00 00"));
  // A negative override is kept as saved and applies as none.
  lit.red = -5;
  expect_saved(lit, hex("01 01 50 00 00 00 01 FB FF FF FF 00 00"));
  EXPECT_FALSE(lit.overrides()[1]);
  expect_saved(std::optional<sw::OnyxSuperWeaponLighting>{}, hex("00"));
  expect_saved(sw::OnyxSuperWeaponEva{}, hex("00 00 00"));
  expect_saved(sw::OnyxSuperWeaponTexts{},
               hex("z8 08 z7 'TXT_HOLD 09 z7 'TXT_READY 0C z7 'TXT_CHARGING 10 z7 'TXT_FIRESTORM_ON"));
  expect_saved(sw::OnyxSuperWeaponMessages{}, hex("z8 z8 00 FF FF FF FF z8 z8 z8 z8 z8"));

  sw::OnyxSuperWeaponPresentation presentation;
  const Bytes cold = bytes_of(presentation);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 8), hex("00 00 00 00 00 07 00 00"));
  EXPECT_EQ(cold.back(), 0x07);
  presentation.animation = std::optional<std::string>();
  const Bytes none = bytes_of(presentation);
  EXPECT_EQ(Bytes(none.begin(), none.begin() + 2), hex("01 00"));
  presentation.animation = std::optional<std::string>("Glow");
  const Bytes named = bytes_of(presentation);
  EXPECT_EQ(Bytes(named.begin(), named.begin() + 14), hex("01 01 04 z7 'Glow"));
  Bytes all = cold;
  all.back() = 0xFF;
  auto read = sc::deserialize<sw::OnyxSuperWeaponPresentation>(all);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(static_cast<std::uint8_t>(read->value.timer_visibility), 0xFF);
}

TEST(SavedSuperWeaponLaunch, RangeChargeAndAvailabilityBytes) {
  expect_saved(sw::OnyxSuperWeaponAvailability{}, hex("01 01 FF FF FF FF 00 00 00 00 FF FF FF FF 00"));
  sw::OnyxSuperWeaponAvailability nobody;
  nobody.required_houses = 0;
  expect_saved(nobody, hex("01 01 00 00 00 00 00 00 00 00 FF FF FF FF 00"));
  expect_saved(sw::OnyxSuperWeaponCharge{}, hex("z12"));
  sw::OnyxSuperWeaponCharge charge;
  charge.charge_to_drain_ratio_ = rules::superweapon_type::NativeF64Bits::from_bits(0x3FF8000000000000ull);
  expect_saved(charge, hex("00 00 01 00 00 00 00 00 00 F8 3F z8 00"));

  // The unset range is the float -1.0 as its bits and the integer -1.
  sw::OnyxSuperWeaponLaunch launch;
  const Bytes cold = bytes_of(launch);
  EXPECT_EQ(Bytes(cold.begin(), cold.begin() + 13), hex("01 00 00 00 00 00 00 80 BF FF FF FF FF"));
  auto read = sc::deserialize<sw::OnyxSuperWeaponLaunch>(cold);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.range_.first.bits(), 0xBF800000u);
  EXPECT_EQ(read->value.range_.second, -1);
  // Three protect options, two numbers, two empty lists, an empty text.
  EXPECT_EQ(Bytes(cold.begin() + 13, cold.begin() + 48), hex("00 00 00 z4 z4 z8 z8 z8"));
  launch.group_ = -1;
  const Bytes grouped = bytes_of(launch);
  EXPECT_EQ(Bytes(grouped.begin() + 1, grouped.begin() + 5), hex("FF FF FF FF"));
  // The warhead follows the ten chronosphere bytes.
  const std::size_t warhead_at = 48 + 10;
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
  for (std::size_t cut = 0; cut < cold.size(); ++cut) {
    ASSERT_EQ(refusal<sw::OnyxSuperWeaponLaunch>(Bytes(cold.begin(), cold.begin() + cut)), "unexpected end of input")
        << cut;
  }
}

TEST(SavedProcessedTypeReferences, EmptyRecordsAndKeys) {
  expect_saved(pt::AnimTypeReferences{}, hex("z13"));
  expect_saved(pt::VoxelAnimTypeReferences{}, hex("z6"));
  pt::VoxelAnimTypeReferences voxel;
  voxel.warhead = "AB";
  expect_saved(voxel, hex("00 00 00 00 01 02 z7 'AB 00"));
  expect_saved(pt::WarheadAnimReadState{}, hex("z20"));
  pt::WarheadAnimReadState webbed;
  webbed.web = rules::warhead_type::WarheadWeb{};
  EXPECT_EQ(bytes_of(webbed).size(), 33u);
  expect_saved(pt::SelectAnimRulesState{}, hex("z32"));
  // Two animations of one name keep two keys, byte for byte.
  pt::AnimTypeReferences anims;
  anims.next = "Fire";
  anims.spawns = std::string("\0ANIM:7:FIRE", 12);
  expect_saved(anims, hex("01 04 z7 'Fire 01 0C z7 00 'ANIM:7:FIRE z11"));
  pt::TechnoTypeReferences techno;
  techno.convert_script = reference(ObjectCategory::Building, "GAPOWR");
  const Bytes with_script = bytes_of(techno);
  EXPECT_EQ(with_script.size(), 83u + 4u + 8u + 6u);
  expect_saved(techno, with_script);
}

TEST(SavedWeaponSlotsAndFactories, DefaultBytesAndOptionalRecords) {
  EXPECT_EQ(bytes_of(pt::WeaponSlots{}).size(), 972u);
  const Bytes weapon = bytes_of(pt::WeaponReadState{});
  EXPECT_EQ(weapon.size(), 37u);
  EXPECT_EQ(Bytes(weapon.end() - 8, weapon.end()), hex("14 00 00 00 15 00 00 00"));

  pt::OnyxFactoryOwners owners;
  owners.phase = 2;
  expect_saved(std::optional<pt::OnyxFactoryOwners>{}, hex("00"));
  expect_saved(std::optional<pt::OnyxFactoryOwners>(owners), hex("01 02 00 00 00 z24 00 00"));
  owners.built_at = {-1};
  owners.allowed = {rules::ruleset::CountryIdx{3}};
  expect_saved(owners, hex("02 00 00 00 01 z7 FF FF FF FF 01 z7 03 00 z8 00 00"));
  pt::OnyxExplicitFactory factory;
  factory.phase = 2;
  factory.explicit_only = true;
  expect_saved(std::optional<pt::OnyxExplicitFactory>(factory), hex("01 02 00 00 00 01"));
}

TEST(SavedOnyxHouseState, SidesCountriesAndGlobals) {
  namespace house = rules::native_processing::onyx_house_state;
  namespace ext = rules::native_processing::onyx_rules_ext;
  expect_saved(std::optional<house::OnyxSideState>{}, hex("00"));
  house::OnyxSideState side;
  side.phase = 2;
  Bytes side_bytes = hex("01 02 00 00 00");
  const Bytes extension = bytes_of(side.fields_);
  side_bytes.insert(side_bytes.end(), extension.begin(), extension.end());
  expect_saved(std::optional<house::OnyxSideState>(side), side_bytes);

  // A country without veterans: three zero counts, then its Onyx state.
  house::CountryVeterancyState veterancy;
  Bytes country = hex("z24");
  const Bytes onyx = bytes_of(veterancy.onyx);
  country.insert(country.end(), onyx.begin(), onyx.end());
  expect_saved(veterancy, country);
  EXPECT_EQ(onyx.back(), 0x00);  // start_in_multiplayer_types absent
  house::OnyxCountryState listed;
  listed.start_in_multiplayer_types = std::vector<sw::TechnoTypeReference>{};
  const Bytes listed_bytes = bytes_of(listed);
  EXPECT_EQ(Bytes(listed_bytes.end() - 9, listed_bytes.end()), hex("01 z8"));
  EXPECT_EQ(listed_bytes.size(), onyx.size() + 8);

  // Five hunter-seeker numbers and three bypass switches carry no count. The
  // record starts with "EnemyInsignia" on and "TeamRetaliate" off.
  ext::OnyxGeneralRules general;
  general.hunter_seeker = {1, 2, 3, 4, 5};
  expect_saved(general,
               hex("00 00 01 01 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 z8 00 00 00 00"));
  ext::OnyxGlobalControls controls;
  const Bytes globals = bytes_of(controls);
  EXPECT_EQ(Bytes(globals.begin(), globals.begin() + 23), hex("z4 z8 00 00 00 00 01 01 84 03 00 00 01"));
  expect_saved(controls, globals);
}

TEST(SavedRegistryLists, GeneralTypeListsCarryNoCountsOfTheirArrays) {
  rules::native_processing::registry_state::GeneralTypeLists lists;
  expect_saved(lists, hex("z107"));
  lists.paradrop_infantry[3] = {"E1"};
  lists.secret_lab_choices[0] = {"X"};
  expect_saved(lists, hex("z32 z24 01 z7 02 z7 'E1 z16 00 00 00 01 z7 01 z7 'X z16"));
}

TEST(SavedFamilyMap, AnyEntryOrderReadsAndWritesAscending) {
  using pt::FamiliesTable;
  using pt::ProcessedType;
  using pt::RulesTypeFamily;
  const FamiliesTable weapon{{RulesTypeFamily::Weapon, {ProcessedType("M60")}}};
  const FamiliesTable country{{RulesTypeFamily::Country, {ProcessedType("Ash")}}};
  const FamiliesTable building{{RulesTypeFamily::Building, {}}};
  // Each one-entry map is its count, then the family index and the list.
  auto entry = [](const FamiliesTable& one) {
    const Bytes b = bytes_of(one);
    return Bytes(b.begin() + 8, b.end());
  };
  Bytes shuffled = hex("03 z7");
  for (const FamiliesTable* one : {&weapon, &building, &country}) {
    const Bytes e = entry(*one);
    shuffled.insert(shuffled.end(), e.begin(), e.end());
  }
  EXPECT_EQ(Bytes(shuffled.begin() + 8, shuffled.begin() + 12), hex("0F 00 00 00"));
  auto read = sc::deserialize<FamiliesTable>(shuffled);
  ASSERT_TRUE(read) << read.error().message();
  ASSERT_EQ(read->value.size(), 3u);
  EXPECT_TRUE(read->value.at(RulesTypeFamily::Building).empty());
  EXPECT_EQ(read->value.at(RulesTypeFamily::Weapon)[0].native_stored_id, "M60");
  // Written back: Country (0), Building (7), Weapon (15).
  Bytes ascending = hex("03 z7");
  for (const FamiliesTable* one : {&country, &building, &weapon}) {
    const Bytes e = entry(*one);
    ascending.insert(ascending.end(), e.begin(), e.end());
  }
  EXPECT_EQ(bytes_of(read->value), ascending);
  Bytes bad = entry(weapon);
  bad[0] = 17;
  bad.insert(bad.begin(), {1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(refusal<FamiliesTable>(bad), "invalid value: integer `17`, expected variant index 0 <= i < 17");
}

// Counts far past the input are refused, at once and without reserving
// what they claim.
TEST(SavedFamilyMap, HugeCountsAreRefusedAtTheEndOfTheInput) {
  using rules::native_processing::registry_state::NativeRulesRegistryState;
  const NativeRulesRegistryState empty(false);
  NativeRulesRegistryState one = empty;
  one.families[pt::RulesTypeFamily::Smudge];
  const Bytes cold = bytes_of(empty);
  const Bytes with_one = bytes_of(one);
  // The families count is where the two first differ.
  std::size_t at = 0;
  while (at < cold.size() && cold[at] == with_one[at]) ++at;
  ASSERT_LT(at, cold.size());
  ASSERT_EQ(cold[at], 0u);
  for (std::uint64_t count : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    Bytes bad = cold;
    for (int i = 0; i < 8; ++i) bad[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
    // The bytes after the count read as entries until one fails.
    EXPECT_NE(refusal<NativeRulesRegistryState>(bad), "read") << count;
  }
  for (const Bytes& huge : {hex("FF FF FF FF FF FF FF FF"), hex("00 00 00 00 00 01 00 00")}) {
    EXPECT_EQ(refusal<std::vector<pt::ProcessedType>>(huge), "unexpected end of input");
    EXPECT_EQ(refusal<std::vector<sw::TechnoTypeReference>>(huge), "unexpected end of input");
  }
}

// A processed type saved before the launch's delivery records and the
// presentation's texts and timer existed reads them as their records'
// defaults, not as zero bytes.
TEST(SavedSuperWeaponLaunch, OlderLayoutWithoutDeliveryAndTexts) {
  static constexpr std::string_view kLaunch[] = {"drop_pod", "paradrop"};
  static constexpr std::string_view kPresentation[] = {"texts", "timer_visibility"};
  static constexpr sc::FieldList kLacking[] = {{"OnyxSuperWeaponLaunch", kLaunch},
                                               {"OnyxSuperWeaponPresentation", kPresentation}};
  pt::ProcessedType type("NukeSpecial");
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
  EXPECT_TRUE(read->rest.empty());
  const pt::ProcessedType& back = read->value;
  EXPECT_EQ(back.super_weapon_launch.drop_pod, sw::OnyxDropPodRules{});
  EXPECT_EQ(back.super_weapon_launch.drop_pod.veterancy.bits(), 0x4000000000000000ull);
  EXPECT_EQ(back.super_weapon_launch.paradrop, sw::OnyxParaDropRules{});
  EXPECT_EQ(back.super_weapon_presentation.texts, sw::OnyxSuperWeaponTexts{});
  EXPECT_EQ(static_cast<std::uint8_t>(back.super_weapon_presentation.timer_visibility), 7u);
  EXPECT_EQ(back.super_weapon_presentation.height, 9);
  EXPECT_EQ(back.selection_group, "after");
  EXPECT_EQ(insertions.size(), 4u);
  EXPECT_TRUE(removals.empty());
}

}  // namespace
