#pragma once

// Precompiled once for every unit of the i18n tests (cmake/Tilmark.cmake):
// the headers most of them reach. A unit still includes what it uses.

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/catalog.h"
#include "i18n/pseudo.h"
