#pragma once

// The transport, occupancy, infiltration and pip keys of an object type (not read yet).

#include <string_view>

#include "rules/ini_parser.h"
#include "rules/object_type/category.h"

namespace rules::object_type {

struct ObjectTransportKeys {
  static ObjectTransportKeys read(std::string_view, const ini_parser::IniSection&, ObjectCategory) { return {}; }
};

}  // namespace rules::object_type
