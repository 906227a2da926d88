#include "util/native_heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using util::native_heap::NativeHeap;

// Elements carry a cost and their push order, so ties can be told apart.
struct Node {
  int cost;
  int id;
  friend bool operator==(const Node&, const Node&) = default;
};
const auto by_cost = [](const Node& a, const Node& b) { return a.cost < b.cost; };

std::vector<int> drain_ids(NativeHeap<Node>& heap) {
  std::vector<int> ids;
  while (auto node = heap.pop(by_cost)) ids.push_back(node->id);
  return ids;
}

TEST(NativeHeap, HoldsOneElementLessThanItsBound) {
  NativeHeap<Node> heap(4);
  for (int i = 0; i < 4; ++i) heap.push({10 - i, i}, by_cost);
  EXPECT_EQ(heap.slots.size(), 3u);
  EXPECT_EQ(drain_ids(heap), (std::vector<int>{2, 1, 0}));  // the fourth push was dropped

  for (std::size_t bound : {std::size_t{0}, std::size_t{1}}) {
    NativeHeap<Node> none(bound);
    none.push({1, 1}, by_cost);
    EXPECT_TRUE(none.slots.empty());
  }
}

TEST(NativeHeap, EqualCostsLeaveInTheRetailOrder) {
  NativeHeap<Node> pair(100);
  pair.push({5, 0}, by_cost);
  pair.push({5, 1}, by_cost);
  EXPECT_EQ(pair.slots.front().id, 0);
  EXPECT_EQ(drain_ids(pair), (std::vector<int>{0, 1}));

  // An equal element does not pass its parent; on equal children the left
  // one rises; the last element is placed from the top down.
  NativeHeap<Node> heap(100);
  const int costs[] = {3, 1, 2, 1, 1, 3, 2, 1};
  for (int i = 0; i < 8; ++i) heap.push({costs[i], i}, by_cost);
  EXPECT_EQ(heap.slots, (std::vector<Node>{{1, 1}, {1, 3}, {2, 2}, {1, 7}, {1, 4}, {3, 5}, {2, 6}, {3, 0}}));
  // (2, 6) leaves before (2, 2): it sits in the left child when they meet.
  EXPECT_EQ(drain_ids(heap), (std::vector<int>{1, 3, 7, 4, 6, 2, 0, 5}));
}

TEST(NativeHeap, PopOfAnEmptyHeapChangesNothing) {
  NativeHeap<Node> heap(8);
  EXPECT_EQ(heap.pop(by_cost), std::nullopt);
  EXPECT_TRUE(heap.slots.empty());
  EXPECT_EQ(heap.size, 8u);
}

}  // namespace
