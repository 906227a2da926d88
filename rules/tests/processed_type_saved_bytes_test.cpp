// The exact saved bytes of the processed type's reference, weapon slot and
// factory records, the Onyx house records, the registry's type lists and
// the families table: what the writer gives, what the reader takes back,
// and the bytes it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/native_processing/onyx_house_state.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/native_processing/processed_type/read_states.h"
#include "rules/native_processing/processed_type/references.h"
#include "rules/native_processing/processed_type_saved.h"
#include "rules/native_processing/registry_state.h"
#include "rules/superweapon_type.h"
#include "saved_byte_words.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
namespace pt = rules::native_processing::processed_type;
namespace sw = rules::superweapon_type;
using rules::object_type::ObjectCategory;
using Bytes = std::vector<std::uint8_t>;
using saved_test::bytes_of;
using saved_test::expect_saved;
using saved_test::hex;
using saved_test::refusal;

sw::TechnoTypeReference reference(ObjectCategory category, std::string id) { return {category, std::move(id)}; }

// An absent text is a single zero byte. A present one is 01, its length in eight bytes, low byte
// first, and then its characters, so the warhead AB below gives 01, 02 with seven zeros, and the
// two letters.
TEST(SavedProcessedTypeReferences, EmptyRecordsAndKeys) {
  expect_saved(pt::AnimTypeReferences{}, hex("z13"));
  expect_saved(pt::VoxelAnimTypeReferences{}, hex("z6"));
  pt::VoxelAnimTypeReferences voxel;
  voxel.warhead = "AB";
  expect_saved(voxel, hex("00 00 00 00 01 02 z7 'AB 00"));
  expect_saved(pt::WarheadAnimReadState{}, hex("z20"));
  pt::WarheadAnimReadState webbed;
  webbed.web = rules::warhead_type::WarheadWeb{};
  // The flag byte of web is already among the 20 zeros of the empty record, so a present web adds
  // only its own 13 bytes.
  EXPECT_EQ(bytes_of(webbed).size(), 33u);
  expect_saved(pt::SelectAnimRulesState{}, hex("z32"));
  // Two animations of one name keep two keys, byte for byte.
  pt::AnimTypeReferences anims;
  anims.next = "Fire";
  // The length 12 is given because the text begins with a zero byte, at which a plain C string
  // would end. It counts that byte and the 11 characters after it, and is saved as 0C.
  anims.spawns = std::string("\0ANIM:7:FIRE", 12);
  expect_saved(anims, hex("01 04 z7 'Fire 01 0C z7 00 'ANIM:7:FIRE z11"));
  pt::TechnoTypeReferences techno;
  techno.convert_script = reference(ObjectCategory::Building, "GAPOWR");
  const Bytes with_script = bytes_of(techno);
  // The 83 bytes of the empty record already hold the flag of convert_script. The reference adds
  // its category in four bytes, the length in eight and the six letters of GAPOWR, 101 in all.
  EXPECT_EQ(with_script.size(), 83u + 4u + 8u + 6u);
  expect_saved(techno, with_script);
}

TEST(SavedWeaponSlotsAndFactories, DefaultBytesAndOptionalRecords) {
  EXPECT_EQ(bytes_of(pt::WeaponSlots{}).size(), 972u);
  const Bytes weapon = bytes_of(pt::WeaponReadState{});
  EXPECT_EQ(weapon.size(), 37u);
  // The last two fields are 32-bit numbers, low byte first: hex 14 is 20 and hex 15 is 21.
  EXPECT_EQ(Bytes(weapon.end() - 8, weapon.end()), hex("14 00 00 00 15 00 00 00"));

  pt::OnyxFactoryOwners owners;
  owners.phase = 2;
  expect_saved(std::optional<pt::OnyxFactoryOwners>{}, hex("00"));
  expect_saved(std::optional<pt::OnyxFactoryOwners>(owners), hex("01 02 00 00 00 z24 00 00"));
  // -1 is saved as four bytes FF, while a country index takes two bytes. Each list has its own
  // eight-byte count, so the third list, still empty, is the z8 before the two flags.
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
  // 01 for a present record, then the phase 2 in four bytes. The bytes of fields_ follow with
  // nothing between, so they are taken from the writer and not spelled out.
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
  // A present but empty list is not the same as an absent one: the flag 00 becomes 01, followed by
  // a zero count in eight bytes. So the end is nine bytes long, but the record grows only by
  // eight.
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
  // The z24 is the three empty lists before paradrop_infantry[3], each an eight-byte zero count.
  // With the two filled lists emptied again the zeros are 32 + 24 + 8 + 16 + 3 + 8 + 16 = 107, the
  // size checked above.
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
    // Dropping the eight-byte count leaves the bare entry, so that entries can be joined behind
    // one count in whatever order the test needs.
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
  // With the count cut off, byte 0 is the low byte of the family index. 17 is the first value past
  // Projectile, 16. The count of 1 goes in front only afterwards, or this write would hit the
  // count.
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
  // This must stop the test on failure, because the position is used below to overwrite the eight
  // bytes of the count.
  ASSERT_LT(at, cold.size());
  ASSERT_EQ(cold[at], 0u);
  for (std::uint64_t count : {std::uint64_t{1} << 40, ~std::uint64_t{0}}) {
    Bytes bad = cold;
    for (int i = 0; i < 8; ++i) bad[at + i] = static_cast<std::uint8_t>(count >> (8 * i));
    // The bytes after the count read as entries until one fails.
    EXPECT_NE(refusal<NativeRulesRegistryState>(bad), "read") << count;
  }
  // The counts are 2^64 - 1 and 2^40 again, but nothing follows them, so the first element already
  // meets the end of the input.
  for (const Bytes& huge : {hex("FF FF FF FF FF FF FF FF"), hex("00 00 00 00 00 01 00 00")}) {
    EXPECT_EQ(refusal<std::vector<pt::ProcessedType>>(huge), "unexpected end of input");
    EXPECT_EQ(refusal<std::vector<sw::TechnoTypeReference>>(huge), "unexpected end of input");
  }
}

}  // namespace
