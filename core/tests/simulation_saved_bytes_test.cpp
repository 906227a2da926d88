// The world's saved form read from crafted and cut bytes of a running
// match's save.

#include "sim/snapshot/simulation_saved.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "simulation_saved_support.h"

namespace {

using frame_match::Match;
using simulation_saved_support::Bytes;
using simulation_saved_support::load;
using simulation_saved_support::save;
using simulation_saved_support::start;

TEST(SimulationSaved, CraftedEntityMapBytesGetClearErrors) {
  Match match;
  match.add_tank({2, 3}, 3);
  auto bytes = save(match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The entity map: one entry, key 3, whose record begins with its id 3.
  Bytes entry(24, 0);
  entry[0] = 1;
  entry[8] = 3;
  entry[16] = 3;
  const auto at = std::search(bytes->begin(), bytes->end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes->end());
  const std::size_t offset = static_cast<std::size_t>(at - bytes->begin());
  const std::vector<std::pair<std::function<void(Bytes&)>, std::string>> cases = {
      {[&](Bytes& b) { b[offset + 8] = 4; }, "entity record under id 4 holds id 3"},
      {[&](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(offset), 8, 0xFF); }, ""},
  };
  for (const auto& [craft, message] : cases) {
    Bytes crafted = *bytes;
    craft(crafted);
    auto read = load(crafted);
    ASSERT_FALSE(read) << message;
    EXPECT_NE(read.error().message().find(message), std::string::npos) << read.error().message();
  }
}

TEST(SimulationSaved, TruncatedSavesGetClearErrors) {
  Match match;
  start(match);
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(match.frame()) << f;
  auto bytes = save(match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // Every byte of the header and the record's first fields, then a sample
  // through the entities and the map.
  std::vector<std::size_t> cuts;
  for (std::size_t n = 0; n < 4096 && n < bytes->size(); ++n) cuts.push_back(n);
  for (std::size_t n = 4096; n < bytes->size(); n += 997) cuts.push_back(n);
  cuts.push_back(bytes->size() - 1);
  for (const std::size_t n : cuts) {
    const Bytes cut(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
    auto read = load(cut);
    ASSERT_FALSE(read) << n;
    EXPECT_FALSE(read.error().message().empty()) << n;
  }
}

}  // namespace
