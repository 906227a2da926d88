#pragma once

// Precompiled once for every unit of the rules tests (cmake/Tilmark.cmake):
// the headers most of them reach. A unit still includes what it uses.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "rules/ini_parser.h"
#include "rules/native_processing/onyx_rules_ext.h"
#include "rules/object_type.h"
#include "rules/sound_ini.h"
#include "util/save_codec/save_codec.h"

#include "saved_bytes.h"
