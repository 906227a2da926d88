#include "sim/match/world_chrono_shift.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Only the clear verdict admits a shifted object; every blocked verdict
// passes the cell over.
TEST(WorldChronoShift, OnlyAClearCellAdmitsAShiftedObject) {
  struct Case {
    std::int32_t verdict;
    bool admits;
  };
  for (const Case& c :
       {Case{0, true}, Case{1, false}, Case{2, false}, Case{5, false}, Case{6, false}, Case{7, false}}) {
    EXPECT_EQ(sim::match::world_chrono_shift::entry_admits(c.verdict), c.admits) << c.verdict;
  }
}

}  // namespace
