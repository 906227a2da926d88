#include "rules/rules_hash_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
namespace rhe = rules::rules_hash_entries;
using rhe::CategoryKey;
using util::state_hasher::StateHasher;

ObjectType type(ObjectCategory category, std::string id, std::int32_t value = 0) {
  ObjectType t;
  t.category = category;
  t.id = std::move(id);
  t.max_debris = value;
  return t;
}

auto every(const ObjectType&) { return true; }
auto debris(const ObjectType& t) { return t.max_debris; }

void write_text(StateHasher& h, std::string_view text) {
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  h.write_u8(0xFF);
}

TEST(RulesHashEntries, UpperCasesOnlyAsciiLetters) {
  EXPECT_EQ(rhe::upper_ascii("cr\xC3\xA8me_b1"), "CR\xC3\xA8ME_B1");
  EXPECT_EQ(rhe::upper_ascii(" a`{z "), " A`{Z ");
}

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

TEST(RulesHashEntries, EqualKeysKeepTheLaterType) {
  const std::vector<ObjectType> types{
      type(ObjectCategory::Vehicle, "Tank", 1), type(ObjectCategory::Aircraft, "TANK", 2),
      type(ObjectCategory::Vehicle, "TANK", 3), type(ObjectCategory::Vehicle, "tank", 4)};
  const auto entries = rhe::category_entries(types, every, debris);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair{CategoryKey{ObjectCategory::Vehicle, "TANK"}, std::int32_t{4}}));
  EXPECT_EQ(entries[1], (std::pair{CategoryKey{ObjectCategory::Aircraft, "TANK"}, std::int32_t{2}}));

  const auto list = rhe::category_key_list(types, every);
  const std::vector<CategoryKey> repeated{{ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Vehicle, "TANK"},
                                          {ObjectCategory::Aircraft, "TANK"}};
  EXPECT_EQ(list, repeated);
  const std::vector<CategoryKey> once{{ObjectCategory::Vehicle, "TANK"}, {ObjectCategory::Aircraft, "TANK"}};
  EXPECT_EQ(rhe::category_key_set(list), once);
}

TEST(RulesHashEntries, ExactEncodingOfASmallEntryMap) {
  const std::vector<ObjectType> types{type(ObjectCategory::Vehicle, "mtnk", -1),
                                      type(ObjectCategory::Infantry, "E1", 7)};
  const auto entries = rhe::category_entries(types, every, [](const ObjectType& t) {
    return std::pair{t.max_debris, std::optional<std::string>(t.id == "E1" ? std::nullopt : std::optional(t.id))};
  });
  StateHasher folded;
  rhe::fold_category_entries(folded, entries);

  StateHasher expected;
  expected.write_u64(2);
  expected.write_i64(0);
  write_text(expected, "E1");
  expected.write_u32(7);
  expected.write_i64(0);
  expected.write_i64(1);
  write_text(expected, "MTNK");
  expected.write_u64(0xFFFF'FFFFull);
  expected.write_i64(1);
  write_text(expected, "mtnk");
  EXPECT_EQ(folded.finish(), expected.finish());

  StateHasher empty;
  rhe::fold_category_entries(empty, rhe::CategoryEntries<std::int32_t>{});
  StateHasher count_zero;
  count_zero.write_u64(0);
  EXPECT_EQ(empty.finish(), count_zero.finish());
}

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
  const rhe::UpperIdEntries<std::int32_t> ordered{{"GATE", 1}, {"GATE", 3}, {"GATE", 0}};
  EXPECT_EQ(by_types, ordered);
}

TEST(RulesHashEntries, NameMapsKeepTheLastInSourceOrder) {
  const std::vector<std::pair<std::string, int>> pairs{{"Lamp", 1}, {"b", 2}, {"LAMP", 3}, {"Lamp", 4}};
  const rhe::UpperIdEntries<int> upper{{"B", 2}, {"LAMP", 4}};
  EXPECT_EQ(rhe::upper_id_map(pairs), upper);
  const std::vector<std::pair<std::string_view, int>> stored{{"LAMP", 3}, {"Lamp", 4}, {"b", 2}};
  EXPECT_EQ(rhe::stored_id_map(pairs), stored);
}

}  // namespace
