#pragma once

// The movement, locomotion and flight keys of an object type (not read yet).

#include <string_view>

#include "rules/ini_parser.h"
#include "rules/object_type/category.h"

namespace rules::object_type {

struct ObjectMovementKeys {
  static ObjectMovementKeys read(std::string_view, const ini_parser::IniSection&, ObjectCategory) { return {}; }
};

}  // namespace rules::object_type
