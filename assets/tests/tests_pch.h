#pragma once

// Precompiled once for every unit of the assets tests (cmake/Tilmark.cmake):
// the headers most of them reach. A unit still includes what it uses.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/error.h"
#include "assets/shared_bytes.h"
#include "util/error.h"
