#pragma once

// Precompiled once for every unit of the map tests (cmake/Tilmark.cmake):
// the headers most of them reach. A unit still includes what it uses.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "map/resolved_terrain/grid.h"
#include "test_support/capture_log.h"
