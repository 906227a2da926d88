/*
 * Pins down how rule types are turned into sorted entries and folded, part by part, into a hash of
 * the rules. The collectors take object types, often with a filter and a value function, and order
 * the results by upper-cased or stored id; the folds then write them into a StateHasher. The exact
 * tests write the expected sequence by hand into a second hasher and compare finish(), so order,
 * counts and presence marks all matter. The recurring scheme is a count before a list, 0 or 1
 * before an optional value, and a 0xFF byte after a text.
 */
#include "rules/rules_hash_entries.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/helios_auto_death.h"

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
namespace rhe = rules::rules_hash_entries;
using rhe::CategoryKey;
using rules::saved_real::Real64;
using rules::superweapon_type::TechnoTypeReference;
using util::state_hasher::StateHasher;

// max_debris serves as a plain tag here: it tells types with equal ids apart and shows which of
// them an entry came from.
ObjectType type(ObjectCategory category, std::string id, std::int32_t value = 0) {
  ObjectType t;
  t.category = category;
  t.id = std::move(id);
  t.max_debris = value;
  return t;
}

// The filter and the value function the collector tests share: accept the type, and read back the
// tag that type() stored.
auto every(const ObjectType&) { return true; }
auto debris(const ObjectType& t) { return t.max_debris; }

// Mirrors how the folds write a text: its bytes, then 0xFF, a byte that UTF-8 does not use. The
// end mark keeps "AB" followed by "C" apart from "A" followed by "BC". Feature tags are written
// differently, with their length in front and no end mark.
void write_text(StateHasher& h, std::string_view text) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  h.write_u8(0xFF);
}

// The two UTF-8 bytes of the accented letter pass through unchanged, and so do the backquote and
// the brace, the characters just before a and just after z.
TEST(RulesHashEntries, UpperCasesOnlyAsciiLetters) {
  EXPECT_EQ(rhe::upper_ascii("cr\xC3\xA8me_b1"), "CR\xC3\xA8ME_B1");
  EXPECT_EQ(rhe::upper_ascii(" a`{z "), " A`{Z ");
}

// The category decides first, so the building AAA comes last. Within the vehicles a prefix
// precedes the longer id, TAN, TANK, TANKB. The underscore (0x5F) follows the capital letters, and
// the accented letter comes last because bytes compare as unsigned (0xC3). Sorting the ids as
// stored would put _x before tankb.
TEST(RulesHashEntries, CategoryFirstThenUpperCasedIdBytes) {
  const std::vector<ObjectType> types{
      type(ObjectCategory::Building, "AAA"), type(ObjectCategory::Vehicle, "tankb"),
      type(ObjectCategory::Vehicle, "TANK"), type(ObjectCategory::Infantry, "zed"),
      type(ObjectCategory::Vehicle, "Tan"),  type(ObjectCategory::Vehicle, "\xC3\xA9"),
      type(ObjectCategory::Vehicle, "_x"),
  };
  const auto entries = rhe::category_entries(types, every, debris);
  std::vector<CategoryKey> keys;
  for (const auto& entry : entries) keys.push_back(entry.first);
  const std::vector<CategoryKey> expected{
      {ObjectCategory::Infantry, "ZED"},  {ObjectCategory::Vehicle, "TAN"}, {ObjectCategory::Vehicle, "TANK"},
      {ObjectCategory::Vehicle, "TANKB"}, {ObjectCategory::Vehicle, "_X"},  {ObjectCategory::Vehicle, "\xC3\xA9"},
      {ObjectCategory::Building, "AAA"},
  };
  EXPECT_EQ(keys, expected);
}

// Three vehicles share the key TANK with the tags 1, 3 and 4, and the map keeps 4, from the last
// one in source order. The aircraft differs in category and stays an entry of its own.
TEST(RulesHashEntries, EqualKeysKeepTheLaterType) {
  const std::vector<ObjectType> types{
      type(ObjectCategory::Vehicle, "Tank", 1), type(ObjectCategory::Aircraft, "TANK", 2),
      type(ObjectCategory::Vehicle, "TANK", 3), type(ObjectCategory::Vehicle, "tank", 4)};
  const auto entries = rhe::category_entries(types, every, debris);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair{CategoryKey{ObjectCategory::Vehicle, "TANK"}, std::int32_t{4}}));
  EXPECT_EQ(entries[1], (std::pair{CategoryKey{ObjectCategory::Aircraft, "TANK"}, std::int32_t{2}}));

  // Unlike the map, the key list has one key per accepted type, repeats included; category_key_set
  // then reduces it to the distinct keys in the same order.
  const auto list = rhe::category_key_list(types, every);
  const std::vector<CategoryKey> repeated{{ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Aircraft, "TANK"}};
  EXPECT_EQ(list, repeated);
  const std::vector<CategoryKey> once{{ObjectCategory::Vehicle, "TANK"}, {ObjectCategory::Aircraft, "TANK"}};
  EXPECT_EQ(rhe::category_key_set(list), once);
}

// The value is a pair, whose parts are folded one after the other with nothing between them. E1
// goes in first because infantry precedes vehicles, although it is second in the source.
TEST(RulesHashEntries, ExactEncodingOfASmallEntryMap) {
  const std::vector<ObjectType> types{type(ObjectCategory::Vehicle, "mtnk", -1),
                                      type(ObjectCategory::Infantry, "E1", 7)};
  const auto entries = rhe::category_entries(types, every, [](const ObjectType& t) {
    // E1 gets an empty optional and mtnk its id, so both forms of an optional are covered.
    return std::pair{t.max_debris, std::optional<std::string>(t.id == "E1" ? std::nullopt : std::optional(t.id))};
  });
  StateHasher folded;
  rhe::fold_category_entries(folded, entries);

  StateHasher expected;
  expected.write_u64(2);
  expected.write_i64(0);
  write_text(expected, "E1");
  expected.write_u32(7);
  // 0 marks the absent text and nothing follows it; the 1 on the next line is already the category
  // of the second entry.
  expected.write_i64(0);
  expected.write_i64(1);
  write_text(expected, "MTNK");
  // The -1 counts as its unsigned 32-bit pattern, 0xFFFFFFFF. Widening it with its sign would set
  // all 64 bits instead.
  expected.write_u64(0xFFFF'FFFFull);
  expected.write_i64(1);
  // The key was upper-cased, but the value carries the id as stored.
  write_text(expected, "mtnk");
  EXPECT_EQ(folded.finish(), expected.finish());

  // An empty map is not silent: its count of 0 is folded.
  StateHasher empty;
  rhe::fold_category_entries(empty, rhe::CategoryEntries<std::int32_t>{});
  StateHasher count_zero;
  count_zero.write_u64(0);
  EXPECT_EQ(empty.finish(), count_zero.finish());
}

// The three spellings of tank stay as separate entries with the same key. Their order comes from
// the stored bytes, where capitals sort first: TANK (3), Tank (2), tank (1).
TEST(RulesHashEntries, ByUpperIdBreaksTiesByStoredIdThenCategory) {
  const std::vector<std::pair<std::string, int>> pairs{{"tank", 1}, {"Tank", 2}, {"TANK", 3}, {"crème", 4}, {"APC", 5}};
  const auto entries = rhe::by_upper_id(pairs);
  const rhe::UpperIdEntries<int> expected{{"APC", 5}, {"CRèME", 4}, {"TANK", 3}, {"TANK", 2}, {"TANK", 1}};
  EXPECT_EQ(entries, expected);

  // The same id in two categories: the lower category number comes first
  // whatever the object type order.
  const std::vector<ObjectType> types{type(ObjectCategory::Building, "Gate", 3),
                                      type(ObjectCategory::Vehicle, "Gate", 1),
                                      type(ObjectCategory::Infantry, "gate", 0)};
  const auto by_types = rhe::by_upper_id_of_types(types, every, debris);
  // The stored id decides before the category: both Gate entries precede gate, even though
  // infantry has the lowest category number. Between the two, the vehicle (1) precedes the
  // building (3).
  const rhe::UpperIdEntries<std::int32_t> ordered{{"GATE", 1}, {"GATE", 3}, {"GATE", 0}};
  EXPECT_EQ(by_types, ordered);
}

// upper_id_map merges Lamp, LAMP and Lamp into one key and keeps the last value, 4. stored_id_map
// merges just the two exact Lamps, which leaves LAMP with 3 and Lamp with 4; b comes last there
// because lower-case letters sort after capitals.
TEST(RulesHashEntries, NameMapsKeepTheLastInSourceOrder) {
  const std::vector<std::pair<std::string, int>> pairs{{"Lamp", 1}, {"b", 2}, {"LAMP", 3}, {"Lamp", 4}};
  const rhe::UpperIdEntries<int> upper{{"B", 2}, {"LAMP", 4}};
  EXPECT_EQ(rhe::upper_id_map(pairs), upper);
  const std::vector<std::pair<std::string_view, int>> stored{{"LAMP", 3}, {"Lamp", 4}, {"b", 2}};
  EXPECT_EQ(rhe::stored_id_map(pairs), stored);
}

// Folds one record into a fresh hasher, so that digests of two records can be compared directly.
template <class Record>
std::uint64_t digest(const Record& record) {
  StateHasher h;
  rhe::fold_value(h, record);
  return h.finish();
}

// Compares the digest of a default record with that of a record changed in one place. A new
// default record is made for each change, so one change cannot hide that another is not folded; on
// failure the message names the field.
template <class Record>
void expect_each_change_folds(const std::vector<std::pair<const char*, std::function<void(Record&)>>>& changes) {
  const std::uint64_t base = digest(Record{});
  for (const auto& [field, change] : changes) {
    Record changed;
    change(changed);
    EXPECT_NE(digest(changed), base) << field;
  }
}

// A change has to move its field away from the default, or the digests would agree and the check
// would fail. That is why some flags are set to false and some numbers to 0.
TEST(RulesHashRecordFolds, EveryFoldedFieldChangesTheDigest) {
  // The bit pattern of 0.5 as a 64-bit double.
  const Real64 half = Real64::from_bits(0x3FE0000000000000ull);
  const TechnoTypeReference pilot{ObjectCategory::Infantry, "E1"};
  // The record type has to be spelled out because it cannot be deduced from a braced list of
  // lambdas. The generic lambdas then get it from the std::function they are stored in.
  expect_each_change_folds<rules::onyx_bounty::BountyTypeRules>({
      {"values", [](auto& r) { r.values[2] = 5; }},
      {"enabled", [](auto& r) { r.enabled = true; }},
  });
  expect_each_change_folds<rules::onyx_driver::DriverTypeRules>({
      {"operator", [](auto& r) { r.operator_ = rules::onyx_driver::AnyOperator{}; }},
      {"kill_pilots", [](auto& r) { r.kill_pilots = 1; }},
      {"protected_min_health", [&](auto& r) { r.protected_min_health = half; }},
  });
  expect_each_change_folds<rules::onyx_cloak_power::CloakPowerTypeRules>({
      {"powered_by", [](auto& r) { r.powered_by = {"GAPOWR"}; }},
      {"cloak_stages", [](auto& r) { r.cloak_stages = 0; }},
      {"sensor_array_warn", [](auto& r) { r.sensor_array_warn = false; }},
  });
  expect_each_change_folds<rules::onyx_production::ProductionTypeRules>({
      {"cloned_as", [&](auto& r) { r.cloned_as = pilot; }},
      {"factory_plant_multiplier", [&](auto& r) { r.factory_plant_multiplier = half; }},
      {"build_time_multiple_factory", [&](auto& r) { r.build_time_multiple_factory = half; }},
      {"cloning_facility", [](auto& r) { r.cloning_facility = true; }},
  });
  expect_each_change_folds<rules::onyx_veterancy::VeterancyTypeRules>({
      {"spawn_owner_modifier", [&](auto& r) { r.spawn_owner_modifier = half; }},
      {"flash", [](auto& r) { r.flash_[1] = 3; }},
      {"promote_types", [&](auto& r) { r.promote_types[0] = pilot; }},
      {"promote_experience", [&](auto& r) { r.promote_experience_[1] = half; }},
  });
  expect_each_change_folds<rules::onyx_veterancy::AcademyTypeRules>({
      {"ignore", [&](auto& r) { r.ignore = {pilot}; }},
      {"bonus", [&](auto& r) { r.bonus[3] = half; }},
  });
  expect_each_change_folds<rules::onyx_crew::CrewTypeRules>({
      {"pilots", [](auto& r) { r.pilots = 1; }},
      {"side_pilots", [](auto& r) { r.side_pilots = {std::nullopt}; }},
      {"engineer_chance", [](auto& r) { r.engineer_chance = 10; }},
  });
  expect_each_change_folds<rules::onyx_tiberium::TiberiumTechnoRules>({
      {"tiberium_remains", [](auto& r) { r.tiberium_remains_ = false; }},
      {"harvester_kick_delay", [](auto& r) { r.harvester_kick_delay_ = 0; }},
  });
  expect_each_change_folds<rules::onyx_emp::EmpTypeRules>({
      {"sparkles", [](auto& r) { r.sparkles = std::optional<std::string>{}; }},
      {"elite_immune", [](auto& r) { r.elite_immune = true; }},
  });
  // speed uses another wrapper type than the other reals in this test, so the same 0.5 is handed
  // over by its bits.
  expect_each_change_folds<rules::onyx_warhead::AttachEffectRules>({
      {"animation", [](auto& r) { r.animation = "SPARK"; }},
      {"speed", [&](auto& r) { r.speed = util::native_x87::NativeF64Bits::from_bits(half.bits()); }},
      {"initial_delay", [](auto& r) { r.initial_delay = 2; }},
  });
  expect_each_change_folds<rules::onyx_building_type::BuildingTypeExtRules>({
      {"mode", [](auto& r) { r.prism_forwarding.mode = rules::onyx_prism_forwarding::PrismForwardingMode::Yes; }},
      {"targets", [](auto& r) { r.prism_forwarding.targets_ = {"ATESLA"}; }},
      {"elite_support_weapon_index", [](auto& r) { r.prism_forwarding.elite_support_weapon_index_ = 2; }},
  });
  expect_each_change_folds<rules::airstrike::AirstrikeSettings>({
      {"elite_type", [](auto& r) { r.elite_type = "ORCA"; }},
      {"normal_recharge", [](auto& r) { r.normal_recharge = 900; }},
      {"elite_recharge", [](auto& r) { r.elite_recharge = 900; }},
  });
}

// Spells out two encodings in full, because the test before this one shows that a field is folded
// but not where or in what form.
TEST(RulesHashRecordFolds, ExactEncodingOfABountyAndADriver) {
  rules::onyx_bounty::BountyTypeRules bounty;
  bounty.values = {1, -2, 3};
  bounty.enabled = true;
  bounty.display = true;  // not folded
  StateHasher expected_bounty;
  expected_bounty.write_u64(3);
  // The three numbers go in as one block of little-endian bytes after their count; -2 is FE FF FF
  // FF.
  const std::array<std::uint8_t, 12> values{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};
  expected_bounty.write(values);
  expected_bounty.write_u8(1);
  EXPECT_EQ(digest(bounty), expected_bounty.finish());

  rules::onyx_driver::DriverTypeRules driver;
  driver.operator_ =
      std::vector<TechnoTypeReference>{{ObjectCategory::Infantry, "e1"}, {ObjectCategory::Vehicle, "Mtnk"}};
  StateHasher expected_driver;
  // 2 is the index of the list among the alternatives of operator_, and the list's count follows.
  // The ids are folded as stored, so e1 stays in lower case, unlike the key of an entry map.
  expected_driver.write_i64(2);
  expected_driver.write_u64(2);
  expected_driver.write_i64(0);
  write_text(expected_driver, "e1");
  expected_driver.write_i64(1);
  write_text(expected_driver, "Mtnk");
  // From here on come the driver's remaining fields, all at their defaults.
  for (const std::uint8_t flag : {0, 1}) expected_driver.write_u8(flag);
  expected_driver.write_u32(0);
  for (const std::uint8_t flag : {1, 1, 0, 0}) expected_driver.write_u8(flag);
  expected_driver.write_i64(0);
  EXPECT_EQ(digest(driver), expected_driver.finish());

  // AnyOperator carries no data, so its index 1 is followed at once by the same default fields as
  // before.
  driver.operator_ = rules::onyx_driver::AnyOperator{};
  StateHasher any_operator;
  any_operator.write_i64(1);
  for (const std::uint8_t flag : {0, 1}) any_operator.write_u8(flag);
  any_operator.write_u32(0);
  for (const std::uint8_t flag : {1, 1, 0, 0}) any_operator.write_u8(flag);
  any_operator.write_i64(0);
  EXPECT_EQ(digest(driver), any_operator.finish());
}

// Covers an extension that is off, one that plays and has an entry, and one that plays but has no
// entries.
TEST(RulesHashRecordFolds, AnExtensionThatDoesNotPlayFoldsNothing) {
  const std::vector<ObjectType> types{type(ObjectCategory::Vehicle, "Tank", 1)};
  rules::onyx_bounty::BountyTypeRules bounty;
  bounty.enabled = true;
  bool built = false;
  const auto build = [&] {
    built = true;
    // std::cref makes the entry refer to the local bounty, which therefore has to outlive the
    // entries. The fold looks through the reference and gives the same result as folding the
    // bounty itself, as done for the expected value below.
    return rhe::category_entries(types, every, [&](const ObjectType&) { return std::cref(bounty); });
  };
  StateHasher off;
  // The builder is passed as a callable so that its work is skipped when the extension is off; the
  // built flag proves that. Comparing with the state of a fresh hasher shows that the tag was left
  // out as well.
  rhe::fold_extension_feature(off, false, true, "onyx-bounty-rules-v1", build);
  EXPECT_FALSE(built);
  EXPECT_EQ(off.state(), StateHasher{}.state());

  StateHasher on;
  rhe::fold_extension_feature(on, true, false, "onyx-bounty-rules-v1", build);
  StateHasher expected;
  rhe::fold_tag(expected, "onyx-bounty-rules-v1");
  expected.write_u64(1);
  expected.write_i64(1);
  write_text(expected, "TANK");
  rhe::fold_value(expected, bounty);
  EXPECT_EQ(on.finish(), expected.finish());

  // With no entries, neither the tag nor a count of 0 is folded, although the extension plays.
  StateHasher empty_if_any;
  rhe::fold_extension_feature(empty_if_any, true, false, "onyx-bounty-rules-v1",
                              [] { return rhe::CategoryEntries<std::int32_t>{}; });
  EXPECT_EQ(empty_if_any.state(), StateHasher{}.state());
}

// The interface names are set just to show that they do not reach the hash.
TEST(RulesHashRecordFolds, GunnerTurretsFoldExtraTurretsOnlyWhenThereAreAny) {
  rules::gunner_turrets::GunnerTurrets turrets;
  turrets.gunner = true;
  turrets.turrets[0] = 2;
  turrets.ui_names = {"ignored"};
  StateHasher expected;
  expected.write_u8(1);
  expected.write_u8(0);
  expected.write_u64(18);
  // 18 turret numbers of four bytes make the 72 bytes. The 2 sits in the first byte because the
  // numbers are little-endian.
  std::array<std::uint8_t, 72> bytes{};
  bytes[0] = 2;
  expected.write(bytes);
  EXPECT_EQ(digest(turrets), expected.finish());

  // The finish() above leaves the hasher usable, so expected carries on from where it stood. A
  // non-empty extra list appends its count and its data; the empty list before added nothing, not
  // even a count of 0.
  turrets.extra_turrets = {-1};
  expected.write_u64(1);
  const std::array<std::uint8_t, 4> extra{0xFF, 0xFF, 0xFF, 0xFF};
  expected.write(extra);
  EXPECT_EQ(digest(turrets), expected.finish());
}

// built_at goes in as one block of bytes after its count, while the allowed countries are written
// singly as 16-bit numbers. The 300 does not fit in one byte, so a narrower write would show up.
TEST(RulesHashRecordFolds, FactoryOwnersFoldCountriesOneByOne) {
  rules::native_processing::processed_type::OnyxFactoryOwners owners;
  owners.phase = 1;
  owners.built_at = {4, 5};
  owners.allowed = {{7}, {300}};
  owners.permanent = true;
  StateHasher expected;
  expected.write_i32(1);
  expected.write_u64(2);
  const std::array<std::uint8_t, 8> built_at{4, 0, 0, 0, 5, 0, 0, 0};
  expected.write(built_at);
  expected.write_u64(2);
  expected.write_u16(7);
  expected.write_u16(300);
  // Another list, left empty here, still folds its count of 0. That differs from the extra turrets
  // in the test above.
  expected.write_u64(0);
  expected.write_u8(1);
  expected.write_u8(0);
  EXPECT_EQ(digest(owners), expected.finish());
}

// Lamp stays before LAMP although byte order would put LAMP first, so the fold neither sorts nor
// upper-cases. Both entries point to the same settings, and these are folded in full even where
// the flag in the entry is false.
TEST(RulesHashRecordFolds, SpotlightListKeepsObjectTypeOrderAndStoredIds) {
  rules::onyx_spotlight::SpotlightTypeRules lamp;
  lamp.disable_blue = true;
  const std::vector<rhe::SpotlightEntry> entries{{ObjectCategory::Building, "Lamp", true, &lamp},
                                                 {ObjectCategory::Building, "LAMP", false, &lamp}};
  StateHasher folded;
  rhe::fold_spotlight_list(folded, entries);
  StateHasher expected;
  expected.write_u64(2);
  for (const auto& [id, has] : {std::pair{"Lamp", 1}, std::pair{"LAMP", 0}}) {
    // 3 is the category number of a building.
    expected.write_i64(3);
    write_text(expected, id);
    expected.write_u8(static_cast<std::uint8_t>(has));
    expected.write_u32(430);
    expected.write_u32(1024);
    expected.write_u8(lamp.attached_to);
    // The one flag that is set is disable_blue.
    for (const std::uint8_t flag : {0, 0, 1, 0}) expected.write_u8(flag);
  }
  EXPECT_EQ(folded.finish(), expected.finish());
}

// The tuple mixes a reference to an optional with an optional holding a reference; both fold as 0
// when absent and as 1 plus the content when present.
TEST(RulesHashRecordFolds, EmpEntryFoldsAbsentPartsAsZero) {
  rules::onyx_abilities::PromotionAbilities abilities;
  // Index 6 is the last of the seven flags, so a tier that was cut short would change the hash.
  abilities.elite[6] = true;
  const std::optional<rules::onyx_emp::EmpTypeRules> emp;
  const std::optional<rules::onyx_warhead::AttachEffectRules> self;
  StateHasher folded;
  rhe::fold_value(folded, std::tuple{std::cref(emp), std::optional(std::cref(abilities)), std::cref(self), true});

  StateHasher expected;
  expected.write_i64(0);
  expected.write_i64(1);
  for (const auto& tier : {abilities.veteran, abilities.elite}) {
    // Each tier is a list of its own with its count of 7 in front, the veteran tier before the
    // elite one.
    expected.write_u64(7);
    for (const bool flag : tier) expected.write_u8(flag ? 1 : 0);
  }
  expected.write_i64(0);
  expected.write_u8(1);
  EXPECT_EQ(folded.finish(), expected.finish());
}

// The display flag alone makes no entry. One non-zero value is enough, even a negative one, and so
// is the enabled switch without any value.
TEST(RulesHashRecordFolds, BountyEntryNeedsAValueOrTheSwitch) {
  rules::onyx_bounty::BountyTypeRules bounty;
  bounty.display = true;
  EXPECT_FALSE(rhe::has_bounty_entry(bounty));
  bounty.values[1] = -1;
  EXPECT_TRUE(rhe::has_bounty_entry(bounty));
  bounty.values = {};
  bounty.enabled = true;
  EXPECT_TRUE(rhe::has_bounty_entry(bounty));
}

// Sets a few references and leaves the others empty, so that the zeros between them fix the place
// of each group. Moving a field to another group would shift the set values and change the hash.
TEST(RulesHashRecordFolds, TypeReferencesFoldInGroupOrder) {
  ObjectType t = type(ObjectCategory::Vehicle, "Tank");
  t.image = "TNK";
  t.free_unit = "HARV";
  t.docks = {"PROC"};
  t.debris_anims = {"A", "B"};
  StateHasher folded;
  rhe::fold_value(folded, rhe::type_references(t));

  StateHasher expected;
  // The image is a plain text and has no presence mark in front, unlike the optional references
  // after it.
  write_text(expected, "TNK");
  for (int i = 0; i < 6; ++i) expected.write_i64(0);
  expected.write_i64(1);
  write_text(expected, "HARV");
  expected.write_i64(0);
  // docks is a list, so a count precedes its text where free_unit had a presence mark.
  expected.write_u64(1);
  write_text(expected, "PROC");
  for (int i = 0; i < 4; ++i) expected.write_i64(0);
  for (int i = 0; i < 3; ++i) expected.write_u64(0);
  for (int i = 0; i < 2; ++i) expected.write_i64(0);
  for (int i = 0; i < 3; ++i) expected.write_u64(0);
  expected.write_u64(2);
  write_text(expected, "A");
  write_text(expected, "B");
  EXPECT_EQ(folded.finish(), expected.finish());
}

// A name is collected when the table has it in exactly that spelling: glow, the empty name and
// Smoke drop out, and the repeated Glow counts once. The set is ordered, so Flare comes before
// Glow.
TEST(RulesHashEntries, ParticleAlphaImages) {
  const auto particles = [](std::initializer_list<std::string_view> names) {
    std::vector<rules::particle_type::ParticleType> out;
    for (std::string_view name : names) {
      rules::particle_type::ParticleType p;
      p.alpha_image = std::string(name);
      out.push_back(p);
    }
    return out;
  };
  const std::map<std::string, int> table{{"Glow", 1}, {"Flare", 2}};
  const auto used = particles({"Glow", "glow", "", "Flare", "Glow", "Smoke"});
  EXPECT_EQ(rhe::particle_alpha_images(used, table), (rhe::NameSet{"Flare", "Glow"}));
  // With an empty table no name can match, so the result is empty whatever the particles use.
  EXPECT_TRUE(rhe::particle_alpha_images(used, std::map<std::string, int>{}).empty());

  const auto fold = [](const rhe::NameSet& names) {
    StateHasher h;
    rhe::fold_particle_alpha_images(h, names);
    return h.finish();
  };
  // Order of the particle types does not matter.
  EXPECT_EQ(fold(rhe::particle_alpha_images(particles({"Flare", "Glow"}), table)),
            fold(rhe::particle_alpha_images(particles({"Glow", "Flare"}), table)));
  StateHasher expected;
  // 29 is the length of the tag below; it has to change together with the tag.
  expected.write_u64(29);
  const std::string_view tag = "onyx-particle-alpha-images-v1";
  expected.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
  expected.write_u64(2);
  write_text(expected, "Flare");
  write_text(expected, "Glow");
  EXPECT_EQ(fold(rhe::particle_alpha_images(used, table)), expected.finish());
  // When no name is collected, the tag and a count of 0 are still folded, unlike the extension
  // feature without entries.
  StateHasher none;
  none.write_u64(29);
  none.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
  none.write_u64(0);
  EXPECT_EQ(fold(rhe::particle_alpha_images(particles({"Smoke"}), table)), none.finish());
}

// The ids come in pairs that differ in case alone, which shows for each collector whether it
// merges them, keeps them apart or keeps repeated keys. Truck carries a crate but the later TRUCK
// does not, so the merged entry reads false.
TEST(RulesHashEntries, CollectorsByName) {
  std::vector<ObjectType> types{type(ObjectCategory::Vehicle, "Truck"),     type(ObjectCategory::Building, "Barracks"),
                                type(ObjectCategory::Infantry, "spy"),      type(ObjectCategory::Vehicle, "TRUCK"),
                                type(ObjectCategory::Building, "BARRACKS"), type(ObjectCategory::Infantry, "Spy"),
                                type(ObjectCategory::Infantry, "E1")};
  types[0].building_services.carries_crate = true;
  types[1].behaviour.has_spotlight = true;
  types[2].transport.vehicle_thief = true;
  types[5].transport.thief = true;
  types[4].custom_palette_name = "unittem.pal";

  // Ids that differ in case: one map entry, the later type's value.
  EXPECT_EQ(rhe::vehicle_carries_crate(types), (rhe::UpperIdEntries<bool>{{"TRUCK", false}}));
  // The same types stay apart in the lists, in object type order.
  EXPECT_EQ(rhe::building_spotlight_flags(types),
            (std::vector<std::pair<std::string_view, bool>>{{"Barracks", true}, {"BARRACKS", false}}));
  // Barracks has no palette name and is left out. The key is the id as stored.
  EXPECT_EQ(rhe::custom_palettes(types),
            (std::vector<std::pair<std::string_view, std::string_view>>{{"BARRACKS", "unittem.pal"}}));
  // Sorted by key, then the flags with false first; repeats stay.
  EXPECT_EQ(rhe::infantry_theft_flags(types),
            (std::vector<std::tuple<std::string, bool, bool>>{{"SPY", false, true}, {"SPY", true, false}}));
  // E1 above has neither flag and made no entry; no types at all give an empty list too.
  EXPECT_TRUE(rhe::infantry_theft_flags({}).empty());

  // The sort goes by the name as stored, so Laser precedes laser. Next comes the optional name,
  // where an absent one sorts before RadA and RadB. The numbers end up as 5, 9, 2, so they do not
  // decide before the name does.
  std::vector<rhe::RadiationEntry> radiation{
      {"laser", std::nullopt, 1}, {"Laser", "RadB", 2}, {"Laser", std::nullopt, 5}, {"Laser", "RadA", 9}};
  rhe::sort_radiation_entries(radiation);
  EXPECT_EQ(radiation,
            (std::vector<rhe::RadiationEntry>{
                {"Laser", std::nullopt, 5}, {"Laser", "RadA", 9}, {"Laser", "RadB", 2}, {"laser", std::nullopt, 1}}));
}

// The key is the stored id alone, without the category. The building Barracks (1) and the vehicle
// Barracks (3) therefore share one entry and the later value 3 stays, while BARRACKS keeps its
// own.
TEST(RulesHashEntries, AutoDeathEntriesKeyByTheStoredId) {
  using rules::helios_auto_death::AutoDeathBehavior;
  using rules::helios_auto_death::AutoDeathTypeSettings;
  const std::vector<ObjectType> types{type(ObjectCategory::Building, "Barracks", 1),
                                      type(ObjectCategory::Building, "BARRACKS", 2),
                                      type(ObjectCategory::Vehicle, "Barracks", 3)};
  const auto settings = [](const ObjectType& t) {
    AutoDeathTypeSettings a;
    a.after_delay = t.max_debris;
    if (t.max_debris == 2) a.behavior = AutoDeathBehavior::Sell;
    return a;
  };
  const auto entries = rhe::auto_death_entries(types, settings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, "BARRACKS");
  EXPECT_EQ(entries[1].first, "Barracks");
  EXPECT_EQ(entries[1].second.after_delay, 3);
  // Types whose settings equal the defaults make no entry.
  EXPECT_TRUE(rhe::auto_death_entries(types, [](const ObjectType&) { return AutoDeathTypeSettings{}; }).empty());
}

// The vehicle is skipped, and gate and GATE merge into one key, so four types leave a count of 2.
TEST(RulesHashEntries, BuildingBodyConfig) {
  const std::vector<ObjectType> types{type(ObjectCategory::Building, "gate", 1), type(ObjectCategory::Vehicle, "Tank"),
                                      type(ObjectCategory::Building, "GATE", 2),
                                      type(ObjectCategory::Building, "Wall")};
  const auto body_of = [](const ObjectType& t) {
    rhe::BuildingBody body;  // "Wall" has no art entry
    if (t.id != "Wall") body.gate_stages = t.max_debris;
    body.firestorm_wall = t.id == "Wall";
    return body;
  };
  StateHasher folded;
  rhe::fold_building_body_config(folded, types, body_of);

  // The length, 23, and then the bare bytes of the tag without an end mark.
  const auto tag = [](StateHasher& h) {
    h.write_u64(23);
    const std::string_view text = "building-body-config-v1";
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  };
  const auto body = [](StateHasher& h, std::string_view key, bool wall, std::int32_t stages) {
    write_text(h, key);
    h.write_u8(wall ? 1 : 0);
    h.write_i32(stages);
    h.write_u64(4);
    // The defaults of a body: four lists of three 32-bit numbers, each written as its count and
    // then 12 bytes.
    const std::array<std::int32_t, 3> range{0, 1, 0};
    for (int i = 0; i < 4; ++i) {
      h.write_u64(3);
      h.write(std::span(reinterpret_cast<const std::uint8_t*>(range.data()), 12));
    }
  };
  StateHasher expected;
  tag(expected);
  expected.write_u64(2);
  body(expected, "GATE", false, 2);  // the later of the two gates
  // body_of leaves gate_stages alone for Wall, so the default of 9 is folded.
  body(expected, "WALL", true, 9);
  EXPECT_EQ(folded.finish(), expected.finish());

  // Without any types the tag and a count of 0 still go in.
  StateHasher none;
  rhe::fold_building_body_config(none, {}, body_of);
  StateHasher tag_and_zero;
  tag(tag_and_zero);
  tag_and_zero.write_u64(0);
  EXPECT_EQ(none.finish(), tag_and_zero.finish());
}

}  // namespace
