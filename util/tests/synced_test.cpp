#include "util/synced.h"

#include <cstdint>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::synced::ChunkedVec;
using util::synced::next_id;
using util::synced::Synced;
using util::synced::SyncMark;

using Range = std::pair<std::size_t, std::size_t>;
using Ranges = std::vector<Range>;

std::vector<std::uint32_t> counting(std::size_t n) {
  std::vector<std::uint32_t> items(n);
  std::iota(items.begin(), items.end(), 0u);
  return items;
}

// Syncs and returns the ranges copied.
Ranges sync_ranges(ChunkedVec<std::uint32_t>& source, ChunkedVec<std::uint32_t>& copy) {
  Ranges ranges;
  source.sync_into_ranges(copy, [&](std::size_t start, std::size_t end) { ranges.emplace_back(start, end); });
  return ranges;
}

TEST(SyncMark, IdentitiesAndPeers) {
  const std::uint64_t a = next_id();
  const std::uint64_t b = next_id();
  EXPECT_NE(a, 0u);
  EXPECT_GT(b, a);

  SyncMark source, copy;
  EXPECT_EQ(source.peer(), 0u);
  EXPECT_FALSE(source.knows(copy));
  source.synced(copy);
  EXPECT_TRUE(source.knows(copy));

  const SyncMark duplicate = copy;  // a fresh identity, no peer
  EXPECT_NE(duplicate.id(), copy.id());
  EXPECT_FALSE(source.knows(duplicate));
  const SyncMark source_copy = source;
  EXPECT_EQ(source_copy.peer(), 0u);

  SyncMark moved = std::move(copy);
  EXPECT_TRUE(source.knows(moved));
  EXPECT_FALSE(source.knows(copy));  // the moved-from mark is new
}

TEST(ChunkedVec, ChunkLayout) {
  struct Case {
    std::size_t len;
    std::size_t chunks;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{256, 1}, Case{257, 2}, Case{513, 3}}) {
    const ChunkedVec<std::uint32_t> from_array(counting(c.len));
    const auto filled = ChunkedVec<std::uint32_t>::filled(9, c.len);
    EXPECT_EQ(from_array.size(), c.len);
    EXPECT_EQ(from_array.chunk_count(), c.chunks) << c.len;
    EXPECT_EQ(filled.chunk_count(), c.chunks) << c.len;
    EXPECT_EQ(from_array.to_vec(), counting(c.len));
    EXPECT_EQ(filled.to_vec(), std::vector<std::uint32_t>(c.len, 9));
  }
  // The last of three chunks holds one item.
  auto source = ChunkedVec<std::uint32_t>::filled(1, 513);
  auto copy = ChunkedVec<std::uint32_t>::filled(1, 513);
  sync_ranges(source, copy);
  source.write(512) = 2;
  EXPECT_EQ(sync_ranges(source, copy), (Ranges{{512, 513}}));
}

TEST(ChunkedVec, IterationAndEquality) {
  ChunkedVec<std::uint32_t> a(counting(600));
  std::vector<std::uint32_t> seen(a.begin(), a.end());
  EXPECT_EQ(seen, counting(600));
  EXPECT_EQ(a[599], 599u);

  // Equal items with different histories, marks and versions.
  auto b = ChunkedVec<std::uint32_t>::filled(0, 600);
  std::uint32_t next = 0;
  for (std::uint32_t& item : b.write_all()) item = next++;
  EXPECT_NE(a.mark().id(), b.mark().id());
  EXPECT_EQ(a, b);
  b.write(3) = 4;
  EXPECT_NE(a, b);
  EXPECT_NE(a, ChunkedVec<std::uint32_t>(counting(599)));
}

TEST(ChunkedVecDeathTest, IndexOutOfRangeStops) {
  ChunkedVec<std::uint32_t> empty;
  EXPECT_EQ(empty.get_mut(0), nullptr);
  EXPECT_EQ(empty.writes(), 0u);
  EXPECT_DEATH(static_cast<void>(std::as_const(empty)[0]), "chunked index in range");
  ChunkedVec<std::uint32_t> vec(counting(10));
  EXPECT_DEATH(vec.write(10), "chunked index in range");
}

TEST(ChunkedVec, WritesCountAndBumpTheVersion) {
  ChunkedVec<std::uint32_t> vec(counting(300));
  std::uint64_t version = vec.version();
  vec.write(1) = 5;
  EXPECT_GT(vec.version(), version);
  version = vec.version();
  ASSERT_NE(vec.get_mut(299), nullptr);
  *vec.get_mut(299) = 1;
  EXPECT_GT(vec.version(), version);
  version = vec.version();
  EXPECT_EQ(vec.get_mut(300), nullptr);
  EXPECT_EQ(vec.version(), version);
  vec.write_all();
  EXPECT_EQ(vec.writes(), 4u);
  EXPECT_EQ(vec[1], 5u);
}

TEST(ChunkedVec, SyncCopiesOnlyChangedChunks) {
  ChunkedVec<std::uint32_t> source(counting(40000));
  auto copy = ChunkedVec<std::uint32_t>::filled(0, 40000);

  // A new source copies everything, even with nothing written.
  EXPECT_EQ(sync_ranges(source, copy), (Ranges{{0, 40000}}));
  EXPECT_EQ(copy, source);

  // In step and unchanged: nothing copied, the copy's version stays.
  const std::uint64_t version = copy.version();
  EXPECT_EQ(sync_ranges(source, copy), Ranges{});
  EXPECT_EQ(copy.version(), version);

  // Items 5 (twice) and 300 are chunks 0 and 1; item 16384 is bit 0 of the
  // second changed word.
  source.write(5) = 1000;
  source.write(5) = 1001;
  source.write(300) = 1002;
  source.write(16384) = 1003;
  // Tamper with chunk 3 of the copy: a partial sync does not repair it.
  copy.write(800) = 7;
  const std::uint64_t copy_writes = copy.writes();
  EXPECT_EQ(sync_ranges(source, copy), (Ranges{{0, 256}, {256, 512}, {16384, 16640}}));
  EXPECT_GT(copy.version(), version);
  EXPECT_EQ(copy[5], 1001u);
  EXPECT_EQ(copy[300], 1002u);
  EXPECT_EQ(copy[16384], 1003u);
  EXPECT_EQ(copy[800], 7u);
  EXPECT_EQ(copy.writes(), copy_writes);  // receiving marks nothing in the copy

  // A whole write forces a full copy, repairing the tampered chunk.
  source.write_all();
  EXPECT_EQ(sync_ranges(source, copy), (Ranges{{0, 40000}}));
  EXPECT_EQ(copy, source);
}

TEST(ChunkedVec, StrangersReceiveEverything) {
  ChunkedVec<std::uint32_t> source(counting(600));
  auto a = ChunkedVec<std::uint32_t>::filled(0, 600);
  auto b = ChunkedVec<std::uint32_t>::filled(0, 600);
  sync_ranges(source, a);
  // A source remembers only its last copy.
  EXPECT_EQ(sync_ranges(source, b), (Ranges{{0, 600}}));
  EXPECT_EQ(sync_ranges(source, a), (Ranges{{0, 600}}));
  EXPECT_EQ(sync_ranges(source, a), Ranges{});

  // A duplicate of the copy is a stranger.
  ChunkedVec<std::uint32_t> duplicate = a;
  EXPECT_EQ(sync_ranges(source, duplicate), (Ranges{{0, 600}}));

  // So is a copy assigned anew, and so is a copied source.
  duplicate = b;
  EXPECT_EQ(sync_ranges(source, duplicate), (Ranges{{0, 600}}));
  ChunkedVec<std::uint32_t> source_copy = source;
  EXPECT_EQ(sync_ranges(source_copy, duplicate), (Ranges{{0, 600}}));

  // A moved copy keeps its identity and stays in step.
  ChunkedVec<std::uint32_t> moved = std::move(duplicate);
  source_copy.write(0) = 9;
  EXPECT_EQ(sync_ranges(source_copy, moved), (Ranges{{0, 256}}));
  EXPECT_EQ(moved[0], 9u);
}

TEST(ChunkedVec, EmptyVectorSyncsWithANewVersion) {
  ChunkedVec<std::uint32_t> source;
  ChunkedVec<std::uint32_t> copy;
  const std::uint64_t version = copy.version();
  EXPECT_EQ(sync_ranges(source, copy), (Ranges{{0, 0}}));
  EXPECT_GT(copy.version(), version);
}

TEST(ChunkedVec, SyncChangedEqReportsRealChanges) {
  ChunkedVec<std::uint32_t> source(counting(600));
  ChunkedVec<std::uint32_t> copy(counting(600));
  // Forced but equal: nothing copied.
  std::uint64_t version = copy.version();
  EXPECT_FALSE(source.sync_into_changed_eq(copy));
  EXPECT_EQ(copy.version(), version);

  source.write(300) = 300;  // the old value
  EXPECT_FALSE(source.sync_into_changed_eq(copy));
  EXPECT_EQ(copy.version(), version);

  source.write(300) = 1;
  source.write(5) = 5;
  EXPECT_TRUE(source.sync_into_changed_eq(copy));
  EXPECT_GT(copy.version(), version);
  EXPECT_EQ(copy[300], 1u);

  ChunkedVec<std::uint32_t> stranger(counting(600));
  EXPECT_TRUE(source.sync_into_changed_eq(stranger));
  EXPECT_EQ(stranger, source);
}

TEST(ChunkedVec, PlainSyncMatchesRanges) {
  ChunkedVec<std::uint32_t> source(counting(1000));
  ChunkedVec<std::uint32_t> copy(std::vector<std::uint32_t>(1000, 0));
  source.sync_into(copy);
  EXPECT_EQ(copy, source);
  const std::uint64_t version = copy.version();
  source.sync_into(copy);
  EXPECT_EQ(copy.version(), version);
  source.write(999) = 0;
  source.sync_into(copy);
  EXPECT_EQ(copy[999], 0u);
  EXPECT_GT(copy.version(), version);
}

TEST(Synced, CopiesOnlyAfterWrites) {
  Synced<std::map<std::uint64_t, int>> source(std::map<std::uint64_t, int>{{1, 10}});
  Synced<std::map<std::uint64_t, int>> copy;
  EXPECT_FALSE(source.changed());

  // New: no peer yet, so the first sync copies.
  std::uint64_t version = copy.version();
  source.sync_into(copy);
  EXPECT_EQ(copy->at(1), 10);
  EXPECT_GT(copy.version(), version);

  version = copy.version();
  source.sync_into(copy);
  EXPECT_EQ(copy.version(), version);

  source.write()[2] = 20;
  EXPECT_TRUE(source.changed());
  source.sync_into(copy);
  EXPECT_EQ(copy.get().size(), 2u);
  EXPECT_GT(copy.version(), version);
  EXPECT_FALSE(source.changed());

  // A copied source is changed and a stranger.
  Synced<std::map<std::uint64_t, int>> source_copy = source;
  EXPECT_TRUE(source_copy.changed());
  EXPECT_NE(source_copy.mark().id(), source.mark().id());

  const auto restored = Synced<int>::restored(5);
  EXPECT_TRUE(restored.changed());
  EXPECT_EQ(*restored, 5);
}

}  // namespace
