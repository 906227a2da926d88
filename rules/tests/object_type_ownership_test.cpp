// The ownership, cost, production and base-planning keys of object types,
// the build categories, the owner masks and the factory kinds.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "log_capture.h"
#include "object_type_sections.h"
#include "rules/object_type.h"
#include "rules/onyx_switch.h"

namespace {

using namespace object_type_test;
using namespace rules::object_type;

// Kept in 64 bits to match the wide values of the table below. As the default of BuildLimit and
// AIBuildLimit it amounts to no limit.
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Each row gives a key, the value expected without it, a text, the value expected from that text
// and a probe for the field. A category may follow where the key depends on one.
TEST(ObjectTypeOwnership, KeysReadIntoTheirFields) {
  // Floating-point fields are compared by their bits: 0x3F800000 is 1.0, so the bonuses and the
  // build time multiplier are neutral by default. A percent sign divides by a hundred, so 50%
  // gives 0.5. A multiplier of 1e39 is past the single range and becomes infinity, 0x7F800000.
  // NotHuman counts for infantry only, hence its second row, which stays 0 for a vehicle.
  // Trainable starts at 1 for vehicles and at 0 for buildings. AIPlanningCount turns 300 into 300
  // - 256 = 44.
  expect_keys({
      {"Cost", 0, "1200", 1200, [](const ObjectType& t) { return t.ownership.cost; }},
      {"Soylent", 0, "300", 300, [](const ObjectType& t) { return t.ownership.soylent; }},
      {"Points", 0, "15", 15, [](const ObjectType& t) { return t.ownership.points; }},
      {"FactoryPlant", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.factory_plant; }},
      // Singles: the value is read in single precision and then narrowed
      // toward zero, so 0.3 and 0.1 keep their nearest singles.
      {"InfantryCostBonus", 0x3F800000, "0.3", 0x3E99999A,
       [](const ObjectType& t) { return t.ownership.cost_bonuses[0].bits(); }},
      {"UnitsCostBonus", 0x3F800000, "0.5", 0x3F000000,
       [](const ObjectType& t) { return t.ownership.cost_bonuses[1].bits(); }},
      {"AircraftCostBonus", 0x3F800000, "2", 0x40000000,
       [](const ObjectType& t) { return t.ownership.cost_bonuses[2].bits(); }},
      {"BuildingsCostBonus", 0x3F800000, "0.1", 0x3DCCCCCD,
       [](const ObjectType& t) { return t.ownership.cost_bonuses[3].bits(); }},
      {"DefensesCostBonus", 0x3F800000, "50%", 0x3F000000,
       [](const ObjectType& t) { return t.ownership.cost_bonuses[4].bits(); }},
      {"Trainable", 1, "no", 0, [](const ObjectType& t) { return t.ownership.trainable; }},
      {"Trainable", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.trainable; }, ObjectCategory::Building},
      {"NotHuman", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.not_human; }, ObjectCategory::Infantry},
      {"NotHuman", 0, "yes", 0, [](const ObjectType& t) { return t.ownership.not_human; }},
      {"DontScore", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.dont_score; }},
      {"Nominal", 0, "true", 1, [](const ObjectType& t) { return t.ownership.nominal; }},
      {"SpecialThreatValue", 0, "0.5", 0x3FE0000000000000,
       [](const ObjectType& t) { return static_cast<std::int64_t>(t.ownership.special_threat_value.bits()); }},
      {"ThreatPosed", 0, "25", 25, [](const ObjectType& t) { return t.ownership.threat_posed; }},
      {"LeadershipRating", 5, "9", 9, [](const ObjectType& t) { return t.ownership.leadership_rating; }},
      {"ThreatAvoidanceCoefficient", 0, "2", 0x4000000000000000,
       [](const ObjectType& t) { return static_cast<std::int64_t>(t.ownership.threat_avoidance_coefficient.bits()); }},
      {"BuildTimeMultiplier", 0x3F800000, "0.1", 0x3DCCCCCD,
       [](const ObjectType& t) { return t.ownership.build_time_multiplier.bits(); }},
      {"BuildTimeMultiplier", 0x3F800000, "1e39", 0x7F800000,
       [](const ObjectType& t) { return t.ownership.build_time_multiplier.bits(); }},
      {"DoubleOwned", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.double_owned; }},
      {"AIBasePlanningSide", -1, "2", 2, [](const ObjectType& t) { return t.ownership.ai_base_planning_side; }},
      {"AIBuildThis", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.ai_build_this; }},
      {"AllowedToStartInMultiplayer", 1, "no", 0,
       [](const ObjectType& t) { return t.ownership.allowed_to_start_in_multiplayer; }},
      {"BuildLimit", kMax, "1", 1, [](const ObjectType& t) { return t.ownership.build_limit; }},
      {"AIBuildLimit", kMax, "3", 3, [](const ObjectType& t) { return t.ownership.ai_build_limit; }},
      {"ForbidParallelAIQueues", 0, "yes", 1,
       [](const ObjectType& t) { return t.ownership.forbid_parallel_ai_queues; }},
      // Only the low eight bits are kept, and only for buildings.
      {"AIPlanningCount", 0, "300", 44, [](const ObjectType& t) { return t.ownership.ai_planning_count; },
       ObjectCategory::Building},
      {"AIPlanningCount", 0, "300", 0, [](const ObjectType& t) { return t.ownership.ai_planning_count; }},
      {"RequiresStolenAlliedTech", 0, "yes", 1,
       [](const ObjectType& t) { return t.ownership.requires_stolen_allied_tech; }},
      {"RequiresStolenSovietTech", 0, "yes", 1,
       [](const ObjectType& t) { return t.ownership.requires_stolen_soviet_tech; }},
      {"RequiresStolenThirdTech", 0, "yes", 1,
       [](const ObjectType& t) { return t.ownership.requires_stolen_third_tech; }},
      {"Power", 0, "-150", -150, [](const ObjectType& t) { return t.ownership.power; }},
      {"PixelSelectionBracketDelta", 0, "12", 12,
       [](const ObjectType& t) { return t.ownership.pixel_selection_bracket_delta; }},
      {"Adjacent", 3, "6", 6, [](const ObjectType& t) { return t.ownership.adjacent; }},
      {"ProtectWithWall", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.protect_with_wall; }},
      {"WantsExtraSpace", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.wants_extra_space; }},
      {"BaseNormal", 1, "no", 0, [](const ObjectType& t) { return t.ownership.base_normal; }},
      {"EligibileForAllyBuilding", 0, "yes", 1,
       [](const ObjectType& t) { return t.ownership.eligibile_for_ally_building; }},
      {"Crewed", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.crewed; }},
      {"PreventAttackMove", 0, "yes", 1, [](const ObjectType& t) { return t.ownership.prevent_attack_move; }},
  });
}

// Empty tokens between commas are dropped, but the rest are neither trimmed nor folded: "Alpha,
// beta" yields " beta" with its leading space. A name written that way will not match a lookup
// that expects it bare.
TEST(ObjectTypeOwnership, OwnerListsKeepTheirTokensAsWritten) {
  const ObjectType type = read("Owner=Alpha,,Beta\nRequiredHouses=Alpha, beta\nForbiddenHouses=,Gamma,\n");
  EXPECT_EQ(type.ownership.owner, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(type.ownership.required_houses, (std::vector<std::string>{"Alpha", " beta"}));
  EXPECT_EQ(type.ownership.forbidden_houses, (std::vector<std::string>{"Gamma"}));
  EXPECT_FALSE(type.ownership.required_houses_given_but_empty);

  EXPECT_FALSE(read("").ownership.required_houses_given_but_empty);
  // A blank value counts as not given, so the flag stays false, just as it does without the key.
  EXPECT_FALSE(read("RequiredHouses=  \n").ownership.required_houses_given_but_empty);
  // Here the value has text but holds no names, which is the one case that sets the flag. An empty
  // list alone could not tell this from an absent key, and the house masks treat the two in
  // opposite ways.
  const ObjectType commas = read("RequiredHouses=,,\n");
  EXPECT_TRUE(commas.ownership.required_houses.empty());
  EXPECT_TRUE(commas.ownership.required_houses_given_but_empty);
}

// The stock way cuts the list to a short buffer, while the onyx way, switched on by the third
// argument of read, keeps all of it.
TEST(ObjectTypeOwnership, OwnerListBufferFollowsTheOnyxFlag) {
  // Each name carries the offset at which it starts, as in Owner0, Owner7 and Owner14, so no two
  // are alike. The loop stops at exactly 300 characters.
  std::string owners;
  while (owners.size() < 300) owners += "Owner" + std::to_string(owners.size()) + ",";
  const std::string body = "Owner=" + owners + "\n";
  std::size_t stock_bytes = 0;
  // One is added per name for its comma, so the sum can be compared with the length of the written
  // list.
  for (const std::string& name : read(body).ownership.owner) stock_bytes += name.size() + 1;
  std::size_t onyx_bytes = 0;
  for (const std::string& name : read(body, ObjectCategory::Vehicle, true).ownership.owner) {
    onyx_bytes += name.size() + 1;
  }
  EXPECT_LE(stock_bytes, 128u);
  // Whole names end at 120 characters and the next would end at 129, past the buffer. A sum above
  // 120 therefore shows that the name at the cut is kept as a shortened piece and not dropped.
  EXPECT_GT(stock_bytes, 120u);
  EXPECT_EQ(onyx_bytes, owners.size());
}

// Case and outer spaces are ignored. The spelling "Resoure" is accepted beside "resource" and has
// to keep working, since both are matched. Defense and an empty value name no category and give
// Unset.
TEST(ObjectTypeOwnership, BuildCategorySpellings) {
  struct Case {
    std::string_view value;
    BuildCategory category;
  };
  const Case cases[] = {
      {"Tech", BuildCategory::Tech},
      {"Resoure", BuildCategory::Resource},
      {"resource", BuildCategory::Resource},
      {"POWER", BuildCategory::Power},
      {"Infrastructure", BuildCategory::Infrastructure},
      {" Combat ", BuildCategory::Combat},
      {"Defense", BuildCategory::Unset},
      {"", BuildCategory::Unset},
  };
  for (const Case& c : cases) {
    // Tests the parser by itself and then through the BuildCat key, so a failure shows which of
    // the two steps broke.
    EXPECT_EQ(build_category_from_ini(c.value), c.category) << c.value;
    EXPECT_EQ(read("BuildCat=" + std::string(c.value) + "\n").ownership.build_cat, c.category) << c.value;
  }
  EXPECT_EQ(read("").ownership.build_cat, BuildCategory::Unset);
}

// An unknown word logs a warning and changes nothing, so the result is whatever the layers before
// it left, or Same when there were none. For "any" followed by " far " the type stays at Any, and
// the message quotes the trimmed word.
TEST(ObjectTypeOwnership, TargetZoneScanTypeWarnsAndKeepsTheRunningValue) {
  struct Case {
    std::vector<std::string> layers;
    TargetZoneScanType expected;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {{"InRange"}, TargetZoneScanType::InRange, {}},
      {{"ANY"}, TargetZoneScanType::Any, {}},
      {{"nearby"}, TargetZoneScanType::Same, {"[Thing] TargetZoneScanType=nearby: expected same, any or inrange"}},
      {{"any", " far "}, TargetZoneScanType::Any, {"[Thing] TargetZoneScanType=far: expected same, any or inrange"}},
  };
  // Drops messages left over from earlier tests; otherwise the first case, which expects none,
  // could fail because of them.
  rules_test::capture_logs().take();
  for (const Case& c : cases) {
    rules::ini_parser::IniFile projection;
    for (const std::string& value : c.layers) {
      // Every value goes in as its own rules pass. The reader must then still see the earlier
      // values, because the last one alone would lose the "any" of the fourth case.
      projection.merge_rules_projection(
          rules::ini_parser::IniFile::load_plain("[Thing]\nTargetZoneScanType=" + value + "\n"));
    }
    rules::onyx_switch::OnyxWay way(rules::onyx_switch::kStockWay);
    const ObjectType type =
        ObjectType::from_ini_section("Thing", projection.section_or_empty("Thing"), ObjectCategory::Vehicle);
    EXPECT_EQ(type.ownership.target_zone_scan_type, c.expected) << c.layers.back();
    // Taking the messages also empties the log, so each case starts without those of the one
    // before.
    EXPECT_EQ(rules_test::capture_logs().take_messages(), c.warnings);
  }
}

// Reads are recorded with the extension that owns the key, and an ordinary key such as Cost is
// recorded as Plain. Moving a key to another kind of reader fails here even if its value stays
// right.
TEST(ObjectTypeOwnership, ExtensionKeysAreRecordedAsTheirExtensions) {
  using rules::onyx_switch::ReadKind;
  const auto section_text = section(
      "AIBuildLimit=2\nAIPlanningCount=1\nForbidParallelAIQueues=yes\n"
      "TargetZoneScanType=any\nCost=10\n");
  rules::onyx_switch::OnyxWay way(rules::onyx_switch::kStockWay);
  // Runs the reader while noting its reads, and returns the object together with the notes. The
  // category is Building because AIPlanningCount is read for buildings only.
  const auto [type, reads] = rules::onyx_switch::record(
      [&] { return ObjectType::from_ini_section("Thing", section_text, ObjectCategory::Building); });
  EXPECT_TRUE(reads.contains(ReadKind::NPatch, "Thing", "AIBuildLimit"));
  EXPECT_TRUE(reads.contains(ReadKind::NPatch, "Thing", "AIPlanningCount"));
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "Thing", "ForbidParallelAIQueues"));
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "Thing", "TargetZoneScanType"));
  EXPECT_TRUE(reads.contains(ReadKind::Plain, "Thing", "Cost"));
  // The recorded run still has to produce the normal result.
  EXPECT_EQ(type.ownership.ai_build_limit, 2);
}

// Owner names become bits in 32-bit masks, one bit per country index. The expected triples hold
// the owner, required and forbidden masks in that order.
TEST(HouseMasks, DeriveFromOwnerLists) {
  // The negative index and the one above 31 are there on purpose, to show how an index that does
  // not fit the mask is folded into it.
  const std::map<std::string, std::int32_t> countries = {{"alpha", 0}, {"beta", 1}, {"<random>", -2}, {"far", 33}};
  // Stands in for the country lookup: it folds ASCII capitals and returns -1 for an unknown name,
  // which must set no bit.
  auto index = [&](std::string_view name) {
    std::string folded;
    for (char c : name) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const auto found = countries.find(folded);
    return found == countries.end() ? -1 : found->second;
  };
  using Names = std::vector<std::string>;
  struct Case {
    Names owner, required;
    bool required_empty;
    Names forbidden;
    HouseMasks expected;
  };
  // Alpha and BETA set bits 0 and 1, and Nobody is skipped. Without required houses that mask is
  // all ones, so every house qualifies, but a list given with no names makes it 0, so none does.
  // Only the low five bits of an index count: -2 becomes 30, which gives 1 << 30, and 33 becomes
  // 1, which gives 0b10. In the last row an empty owner list gives 0, and the unknown forbidden
  // name adds nothing.
  const Case cases[] = {
      {{"Alpha", "BETA", "Nobody"}, {}, false, {}, {0b11, 0xFFFFFFFF, 0}},
      {{"<Random>"}, {}, true, {"far"}, {1u << 30, 0, 0b10}},
      {{}, {"beta"}, false, {"Nobody"}, {0, 0b10, 0}},
  };
  for (const Case& c : cases) {
    ObjectOwnershipKeys keys;
    keys.owner = c.owner;
    keys.required_houses = c.required;
    keys.required_houses_given_but_empty = c.required_empty;
    keys.forbidden_houses = c.forbidden;
    EXPECT_EQ(HouseMasks::derive(keys, index), c.expected);
  }
}

// Two numbers lead to each factory kind, such as 1 and 40 for units or 15 and 16 for infantry.
TEST(FactoryType, ForProductionRtti) {
  struct Case {
    std::int32_t rtti;
    std::optional<FactoryType> expected;
  };
  // The rows without a kind include neighbours of valid numbers, 0, 4 and 41, as well as a
  // negative one, so a range check in place of exact matches would fail. Callers have to handle
  // the empty result.
  const Case cases[] = {
      {1, FactoryType::UnitType},
      {40, FactoryType::UnitType},
      {2, FactoryType::AircraftType},
      {3, FactoryType::AircraftType},
      {6, FactoryType::BuildingType},
      {7, FactoryType::BuildingType},
      {15, FactoryType::InfantryType},
      {16, FactoryType::InfantryType},
      {0, std::nullopt},
      {4, std::nullopt},
      {41, std::nullopt},
      {-1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(for_production_rtti(c.rtti), c.expected) << c.rtti;
}

}  // namespace
