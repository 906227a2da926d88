#include "sim/vision/planes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::vision::Cell;
using sim::vision::InternedId;
using sim::vision::OwnerVisibility;
using sim::vision::Planes;
using sim::vision::RevealWrite;
using sim::vision::SourceCountWrite;

const InternedId kRed{1};
const InternedId kBlue{2};

TEST(Planes, DeferredWritesQueueAndSettleInOrder) {
  Planes planes;
  planes.defer_except({kBlue});
  const std::vector<Cell> interior = {{2, 2}};
  // A deferred write for a house without a plane makes the plane first.
  planes.write(kRed, 6, 6, RevealWrite{false}, interior);
  ASSERT_EQ(planes.raw().size(), 1u);
  EXPECT_EQ(planes.raw().at(kRed).visibility.width, 6);
  EXPECT_TRUE(planes.raw().at(kRed).waiting());
  EXPECT_DEATH(planes.get(kRed), "a sight plane read while its writes wait");
  // An empty list is still queued; a count change on the border is queued.
  planes.write(kRed, 6, 6, RevealWrite{true}, {});
  planes.write(kRed, 6, 6, SourceCountWrite{true, true}, std::vector<Cell>{{0, 0}});
  EXPECT_EQ(planes.raw().at(kRed).writes.size(), 3u);
  // A reveal on the border is applied at once, after the queued writes.
  planes.write(kRed, 6, 6, RevealWrite{false}, std::vector<Cell>{{0, 3}});
  EXPECT_FALSE(planes.raw().at(kRed).waiting());
  EXPECT_EQ(planes.raw().at(kRed).visibility.shroud_knowledge[14].counter, -1);
  EXPECT_EQ(planes.raw().at(kRed).visibility.shroud_knowledge[18].counter, -1);
  EXPECT_EQ(planes.raw().at(kRed).visibility.shroud_knowledge[0].local_sources, 1u);
  // A house that writes through is applied at once.
  planes.write(kBlue, 6, 6, RevealWrite{false}, interior);
  EXPECT_FALSE(planes.raw().at(kBlue).waiting());
  planes.write(kRed, 6, 6, RevealWrite{true}, interior);
  planes.settle();
  ASSERT_NE(planes.get(kRed), nullptr);
  EXPECT_EQ(planes.get(kRed)->shroud_knowledge[14].counter, 0);
  EXPECT_EQ(planes.get(InternedId{9}), nullptr);
  // After settle nothing is deferred.
  planes.write(kRed, 6, 6, RevealWrite{false}, interior);
  EXPECT_FALSE(planes.raw().at(kRed).waiting());
}

TEST(Planes, JournalReportsChangedPlanes) {
  Planes planes;
  planes.note(kRed);  // closed: no effect
  planes.get_or_insert(kRed, 4, 4);
  planes.open_journal();
  EXPECT_DEATH(planes.open_journal(), "plane journals do not nest");
  const std::vector<Cell> cell = {{1, 1}};
  // Changed and changed back: unchanged.
  planes.write(kRed, 4, 4, SourceCountWrite{true, true}, cell);
  planes.write(kRed, 4, 4, SourceCountWrite{true, false}, cell);
  // Noted without a plane and still without one: unchanged; one that gains
  // a plane: changed.
  planes.note(InternedId{7});
  planes.write(kBlue, 4, 4, RevealWrite{false}, cell);
  const auto changes = planes.end_journal();
  const std::vector<std::pair<InternedId, bool>> expected = {{kRed, false}, {kBlue, true}, {InternedId{7}, false}};
  EXPECT_EQ(changes, expected);
  EXPECT_TRUE(planes.end_journal().empty());
}

TEST(Planes, InsertReturnsTheOldPlaneSettled) {
  Planes planes;
  planes.defer_except({});
  planes.write(kRed, 4, 4, SourceCountWrite{false, true}, std::vector<Cell>{{1, 2}});
  const auto old = planes.insert(kRed, OwnerVisibility::make(4, 4));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->shroud_knowledge[9].allied_sources, 1u);
  EXPECT_FALSE(planes.raw().at(kRed).waiting());
  EXPECT_EQ(planes.get(kRed)->shroud_knowledge[9].allied_sources, 0u);
  EXPECT_FALSE(planes.insert(kBlue, OwnerVisibility::make(4, 4)));
}

}  // namespace
