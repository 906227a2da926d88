// The small records of object types: categories and factory kinds, infantry
// pips, art and infiltration, and the hidden-occupancy profile of buildings.

#include <gtest/gtest.h>

#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/object_type/hidden_occupancy.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::object_type;
using Bytes = std::vector<std::uint8_t>;

// Decodes bytes as T and expects nothing to be left over, since a decoder that stops early could
// still return the right value. After a failed decode it returns a default T, so the caller's own
// comparison still runs without touching a missing value.
template <class T>
T read_back(const Bytes& bytes) {
  auto read = sc::deserialize<T>(bytes);
  // The streamed message is evaluated only when the expectation fails, so error() is not called on
  // a successful result.
  EXPECT_TRUE(read) << read.error().message();
  if (!read) return T{};
  EXPECT_TRUE(read->rest.empty());
  return std::move(read->value);
}

// Each row ties one entity category to its object category, factory kind and both spellings. Unit
// pairs with Vehicle and Structure with Building, so the conversions are checked in both
// directions.
TEST(ObjectCategory, NamesConversionsAndSavedForm) {
  struct Case {
    EntityCategory entity;
    ObjectCategory category;
    std::string_view name;
    FactoryType factory;
    std::string_view factory_name;
  };
  const Case cases[] = {
      {EntityCategory::Infantry, ObjectCategory::Infantry, "Infantry", FactoryType::InfantryType, "InfantryType"},
      {EntityCategory::Unit, ObjectCategory::Vehicle, "Vehicle", FactoryType::UnitType, "UnitType"},
      {EntityCategory::Aircraft, ObjectCategory::Aircraft, "Aircraft", FactoryType::AircraftType, "AircraftType"},
      {EntityCategory::Structure, ObjectCategory::Building, "Building", FactoryType::BuildingType, "BuildingType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(from_entity_category(c.entity), c.category);
    EXPECT_EQ(to_entity_category(c.category), c.entity);
    EXPECT_EQ(name(c.category), c.name);
    EXPECT_EQ(for_category(c.category), c.factory);
    EXPECT_EQ(name(c.factory), c.factory_name);
    // The saved form is four bytes wide with the enumerator's value in the lowest byte, while JSON
    // holds the quoted name.
    const Bytes bytes = saved_test::bytes_of(c.category);
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(c.category));
    EXPECT_EQ(read_back<ObjectCategory>(bytes), c.category);
    EXPECT_EQ(*sc::to_json_text(c.category), "\"" + std::string(c.name) + "\"");
  }
  // Valid indexes run from 0 to 3, so 4 is the first value that must be refused.
  auto refused = sc::deserialize<ObjectCategory>(Bytes{4, 0, 0, 0});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 4"), std::string::npos);
}

TEST(InfantryRecords, DefaultsAndSavedFieldByField) {
  EXPECT_EQ(InfantryPips{}, (InfantryPips{.pip = 1, .occupy_pip = 7}));
  EXPECT_EQ(InfantryArt{}, (InfantryArt{.crawls = true, .discharge_frames = {0, 0, 0, 0}}));

  const InfantryPips pips{.pip = 1, .occupy_pip = 7};
  // Two 32-bit little-endian numbers in field order, with no padding or count.
  EXPECT_EQ(saved_test::bytes_of(pips), (Bytes{1, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(read_back<InfantryPips>(saved_test::bytes_of(pips)), pips);

  const InfantryArt art{.crawls = true, .discharge_frames = {1, -1, 0, 2}};
  // One byte for the flag, then four 32-bit numbers without a count, 17 bytes in all; -1 becomes
  // four 0xFF bytes.
  EXPECT_EQ(saved_test::bytes_of(art), (Bytes{1, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(read_back<InfantryArt>(saved_test::bytes_of(art)), art);

  const InfantryInfiltration infiltration{
      .infiltrate = true, .c4 = false, .engineer = true, .agent = false, .thief = std::nullopt, .vehicle_thief = false};
  // The unset thief takes a single 0 byte. The set vehicle_thief takes two, marker 1 and value 0,
  // so "unset" and "false" stay distinct in the saved form.
  EXPECT_EQ(saved_test::bytes_of(infiltration), (Bytes{1, 0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(read_back<InfantryInfiltration>(saved_test::bytes_of(infiltration)), infiltration);
  // The last byte is cut off, so the marker 1 of vehicle_thief has no value after it.
  EXPECT_FALSE(sc::deserialize<InfantryInfiltration>(Bytes{1, 0, 1, 0, 0, 1}));
  EXPECT_FALSE(sc::deserialize<InfantryArt>(Bytes{1, 1, 0, 0}));
}

TEST(BuildingHiddenOccupancy, SavedAndRenderedSlotBySlot) {
  const BuildingHiddenOccupancyProfile defaults;
  EXPECT_TRUE(defaults.can_hide_things);
  EXPECT_EQ(defaults.occupy_height, 2);

  // Empty slots: one 0 byte each, no counts.
  Bytes expected{1, 2, 0, 0, 0};
  // One byte for the flag, four for the height and one marker for each of the 16 slots give 21
  // bytes.
  expected.resize(expected.size() + 16, 0);
  EXPECT_EQ(saved_test::bytes_of(defaults), expected);
  EXPECT_EQ(*sc::to_json_text(defaults),
            "{\"can_hide_things\":true,\"occupy_height\":2,"
            "\"add_occupy\":[null,null,null,null,null,null,null,null],"
            "\"remove_occupy\":[null,null,null,null,null,null,null,null]}");

  BuildingHiddenOccupancyProfile profile;
  profile.can_hide_things = false;
  profile.add_occupy[0] = OccupyOffset{-1, 2};
  profile.remove_occupy[7] = OccupyOffset{3, 4};
  const Bytes bytes = saved_test::bytes_of(profile);
  // A filled slot adds four bytes to its marker, so two filled slots add eight.
  ASSERT_EQ(bytes.size(), 1u + 4u + 16u + 8u);
  // Slots start at offset 5, after flag and height: marker 1, then -1 and 2 as 16-bit
  // little-endian numbers.
  EXPECT_EQ(Bytes(bytes.begin() + 5, bytes.begin() + 10), (Bytes{1, 0xFF, 0xFF, 2, 0}));
  EXPECT_EQ(read_back<BuildingHiddenOccupancyProfile>(bytes), profile);
  const std::string json = *sc::to_json_text(profile);
  EXPECT_NE(json.find("\"add_occupy\":[[-1,2],null,"), std::string::npos) << json;
  EXPECT_NE(json.find(",null,[3,4]]}"), std::string::npos) << json;

  // A slot marker other than 0 or 1, and input that ends inside a slot.
  Bytes bad = bytes;
  bad[5] = 2;
  EXPECT_FALSE(sc::deserialize<BuildingHiddenOccupancyProfile>(bad));
  // Eight bytes end after the marker and the first number of add_occupy[0], so its second number
  // is missing.
  EXPECT_FALSE(sc::deserialize<BuildingHiddenOccupancyProfile>(Bytes(bytes.begin(), bytes.begin() + 8)));
}

}  // namespace
