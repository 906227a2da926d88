#pragma once

// Object type sections for the tests of the object type reader, and a table
// form for keys read into one field.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser.h"
#include "rules/object_type.h"
#include "rules/onyx_switch.h"

namespace object_type_test {

using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;

inline constexpr ObjectCategory kCategories[] = {ObjectCategory::Infantry, ObjectCategory::Vehicle,
                                                 ObjectCategory::Aircraft, ObjectCategory::Building};

// The section [Thing] of the text "[Thing]\n" + body.
inline rules::ini_parser::IniSection section(std::string_view body) {
  return rules::ini_parser::IniFile::load_plain("[Thing]\n" + std::string(body)).section_or_empty("Thing");
}

// Reads [Thing] with the stock or the Onyx way of reading.
inline ObjectType read(std::string_view body, ObjectCategory category = ObjectCategory::Vehicle, bool onyx = false) {
  rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(onyx));
  return ObjectType::from_ini_section("Thing", section(body), category);
}

// One key read into one field, widened to 64 bits (singles and doubles as
// their bits).
struct KeyCase {
  std::string_view key;
  std::int64_t expected_default;
  std::string_view value;
  std::int64_t expected;
  std::function<std::int64_t(const ObjectType&)> field;
  ObjectCategory category = ObjectCategory::Vehicle;
};

inline void expect_keys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(c.field(read("", c.category)), c.expected_default) << c.key << " default";
    EXPECT_EQ(c.field(read(std::string(c.key) + "=" + std::string(c.value) + "\n", c.category)), c.expected)
        << c.key << "=" << c.value;
  }
}

}  // namespace object_type_test
