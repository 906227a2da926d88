/*
 * Splits a map's cells into numbered nodes by scanline flood fill and groups the nodes into
 * connected components. rebuild_node_indices scans the cells row by row, starts a node at an
 * unclaimed cell that has a class, fills its row with fill_run and hands that run to flood, which
 * works outward through the rows above and below. Both write ids into one shared array and
 * contacts with earlier nodes into one set of buckets. build_base_zone_components turns the
 * buckets into adjacency lists and walks them breadth first. Scan order and bucket order decide
 * ids and neighbour order, so reordering a loop changes the results.
 */
#include "map/base_zone_build.h"

#include <algorithm>
#include <deque>

#include "util/panic.h"

namespace map::base_zone_build {

namespace {

// Leftward a cell may differ from the one taken before it by at most 1 level, rightward by at most
// 3; contacts and steps between rows allow 1.
constexpr std::uint32_t kTakenStepLeft = 1;
constexpr std::uint32_t kTakenStepRight = 3;
constexpr std::uint32_t kContactStep = 1;

void append_unique(std::vector<std::uint32_t>& list, std::uint32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// Both bytes are widened to 32 bits before subtracting, so the gap cannot wrap. For 0xFF and 0x01
// it is 254 unsigned but 2 signed, where 0xFF reads as -1.
std::uint32_t level_gap(std::uint8_t a, std::uint8_t b, bool signed_levels) {
  const std::int32_t x = signed_levels ? static_cast<std::int8_t>(a) : a;
  const std::int32_t y = signed_levels ? static_cast<std::int8_t>(b) : b;
  return static_cast<std::uint32_t>(x > y ? x - y : y - x);
}

std::optional<std::size_t> base_record_index(std::int32_t x, std::int32_t y, std::uint16_t width,
                                             std::uint16_t height) {
  // The signs are tested before the casts, since a negative coordinate cast to size_t would become
  // a huge index. With width 10, (1, 2) gives 21.
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
}

// The order within a pair counts: (18, 5) goes to bucket 2 * 16 + 5 = 37 and (5, 18) to 5 * 16 + 2
// = 82, so both can be stored. into_adjacency merges them.
void BaseEdgeBuckets::register_native_pair(std::uint32_t a, std::uint32_t b) {
  auto& bucket = buckets_[(a % 16) * 16 + (b % 16)];
  const std::pair pair{a, b};
  if (std::find(bucket.begin(), bucket.end(), pair) == bucket.end()) bucket.push_back(pair);
}

std::vector<std::vector<std::uint32_t>> BaseEdgeBuckets::into_adjacency(std::uint32_t node_count) const {
  // One slot more than the node count lets an id index its list directly.
  std::vector<std::vector<std::uint32_t>> lists(static_cast<std::size_t>(node_count) + 1);
  for (const auto& bucket : buckets_) {
    for (const auto& [a, b] : bucket) {
      util::check_invariant(a <= node_count && b <= node_count, "zone edge node ids are at most the node count");
      // Each pair is entered in both directions, and append_unique drops the repeat when the
      // reversed pair is stored too.
      append_unique(lists[a], b);
      append_unique(lists[b], a);
    }
  }
  return lists;
}

void register_scanline_edge(BaseEdgeBuckets& buckets, std::int32_t neighbour_x, std::int32_t neighbour_y,
                            std::int32_t x, std::int32_t y, std::uint32_t node, std::uint8_t movement_class,
                            std::span<const std::uint32_t> node_ids, std::span<const std::uint8_t> levels,
                            bool signed_levels, std::uint16_t width, std::uint16_t height) {
  const auto neighbour = base_record_index(neighbour_x, neighbour_y, width, height);
  if (!neighbour) return;
  util::check_invariant(*neighbour < node_ids.size() && *neighbour < levels.size(),
                        "zone node and level arrays cover every cell");
  const std::uint32_t other = node_ids[*neighbour];
  // A neighbour that has no node yet leaves no contact; a node started there later can record one
  // from its own side.
  if (other == 0 || other == node) return;
  const auto current = base_record_index(x, y, width, height);
  // The class of the node being filled decides whether height is ignored, not the neighbour's
  // class.
  bool record = movement_class == kHeightBlindClass;
  if (current) {
    util::check_invariant(*current < levels.size(), "zone level array covers every cell");
    record = record || level_gap(levels[*current], levels[*neighbour], signed_levels) <= kContactStep;
  }
  if (record) buckets.register_native_pair(other, node);
}

// The class and level spans are views, so the caller's arrays must outlive this object. Id 0 marks
// a cell that no run has claimed.
BaseZoneFill::BaseZoneFill(std::span<const std::uint8_t> classes, std::span<const std::uint8_t> levels,
                           bool signed_levels, std::uint16_t width, std::uint16_t height)
    : node_ids_(static_cast<std::size_t>(width) * height, 0),
      classes_(classes),
      levels_(levels),
      width_(width),
      height_(height),
      signed_levels_(signed_levels) {
  util::check_invariant(classes.size() == node_ids_.size() && levels.size() == node_ids_.size(),
                        "zone class and level arrays cover every cell");
}

ScanlineRun BaseZoneFill::fill_run(std::int32_t x, std::int32_t y, std::uint8_t seed_level, std::uint32_t node,
                                   std::uint8_t movement_class) {
  // Tests class and step only, not the id already stored, so a run can write over a cell claimed
  // earlier.
  const auto takes = [&](std::int32_t cx, std::uint8_t previous, std::uint32_t step) {
    const std::size_t i = index(cx, y);
    return classes_[i] == movement_class && level_gap(levels_[i], previous, signed_levels_) <= step;
  };
  std::uint8_t previous = seed_level;
  // Each cell is compared with the one taken before it, not with the seed, so a slope of levels 5,
  // 4, 3, 2 is one run.
  std::int32_t left = x;
  for (; left >= 0 && takes(left, previous, kTakenStepLeft); --left) {
    node_ids_[index(left, y)] = node;
    previous = levels_[index(left, y)];
  }
  register_scanline_edge(buckets_, left, y, left + 1, y, node, movement_class, node_ids_, levels_, signed_levels_,
                         width_, height_);

  // The rightward walk starts again at x, from the level of the leftmost taken cell.
  previous = left + 1 < width_ ? levels_[index(left + 1, y)] : seed_level;
  // The seed cell is tested again here. With seed level 5 and leftmost level 2 the gap of 3 passes
  // and the walk goes on; with leftmost level 1 the gap is 4, nothing is taken and right_stop
  // equals x.
  std::int32_t right = x;
  for (; right < width_ && takes(right, previous, kTakenStepRight); ++right) {
    node_ids_[index(right, y)] = node;
    previous = levels_[index(right, y)];
  }
  register_scanline_edge(buckets_, right, y, right - 1, y, node, movement_class, node_ids_, levels_, signed_levels_,
                         width_, height_);
  return ScanlineRun{x, y, left, right, left, false};
}

// Works depth first over an explicit stack, so a large region costs heap memory rather than call
// depth. The top run examines columns left_stop to right_stop, one beyond each of its ends, which
// brings in diagonal neighbours.
void BaseZoneFill::flood(ScanlineRun root, std::uint32_t node, std::uint8_t movement_class) {
  std::vector<ScanlineRun> stack = {root};
  while (!stack.empty()) {
    ScanlineRun& run = stack.back();
    if (run.cursor > run.right_stop) {
      if (!run.phase) {
        run.phase = true;
        run.cursor = run.left_stop;
        continue;
      }
      // Copied because pop_back destroys the element that run refers to.
      const ScanlineRun child = run;
      stack.pop_back();
      if (stack.empty()) break;
      ScanlineRun& parent = stack.back();
      // The parent's cursor still stands at the child's seed column. For seed 4 and right_stop 9
      // the extent is 5: a parent in the upper phase resumes at 9, one in the lower phase at 8,
      // which already has the id and is passed over.
      const std::int32_t extent = child.right_stop - child.seed_x;
      parent.cursor += parent.phase ? extent - 1 : extent;
      continue;
    }
    const std::int32_t ny = run.phase ? run.y + 1 : run.y - 1;
    // The level compared is that of the run's cell one column right of the cursor, held to the
    // last cell. For left_stop 2 and right_stop 6, cursors 2 to 6 compare with columns 3, 4, 5, 5,
    // 5.
    const std::int32_t compare_x = std::min(run.cursor + 1, run.right_stop - 1);
    const auto neighbour = base_record_index(run.cursor, ny, width_, height_);
    const auto compare = base_record_index(compare_x, run.y, width_, height_);
    if (!neighbour || !compare) {
      ++run.cursor;
      continue;
    }
    const std::uint32_t gap = level_gap(levels_[*compare], levels_[*neighbour], signed_levels_);
    const std::uint32_t other = node_ids_[*neighbour];
    if (other != 0) {
      if (other != node && (gap <= kContactStep || movement_class == kHeightBlindClass)) {
        buckets_.register_native_pair(other, node);
      }
      ++run.cursor;
      continue;
    }
    if (classes_[*neighbour] == movement_class && gap <= kContactStep) {
      // The cursor stays here while the child is worked through and moves on when the child is
      // popped.
      const std::int32_t child_x = run.cursor;
      const ScanlineRun child = fill_run(child_x, ny, levels_[*neighbour], node, movement_class);
      stack.push_back(child);  // `run` may dangle from here on
      continue;
    }
    ++run.cursor;
  }
}

NodeIndices rebuild_node_indices(std::span<const std::uint8_t> classes, std::span<const std::uint8_t> levels,
                                 bool signed_levels, std::uint16_t width, std::uint16_t height) {
  BaseZoneFill fill(classes, levels, signed_levels, width, height);
  // Without a classed cell this stays 1 and the node count is 0.
  std::uint32_t next = 1;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
      if (classes[i] == kNoClass || fill.node_ids()[i] != 0) continue;
      // The run's right_stop can equal x when its rightward walk takes nothing; the max below then
      // keeps the scan from moving back.
      const ScanlineRun root = fill.fill_run(x, y, levels[i], next, classes[i]);
      fill.flood(root, next, classes[i]);
      ++next;
      // Resume at the root run's rightmost cell, which is taken and so skipped.
      x = std::max(x, root.right_stop - 1) - 1;
    }
  }
  NodeIndices out;
  out.node_count = next - 1;
  out.buckets = fill.buckets();
  out.node_ids = std::move(fill).take_node_ids();
  return out;
}

std::vector<std::uint8_t> node_movement_classes(std::span<const std::uint8_t> classes,
                                                std::span<const std::uint32_t> node_ids, std::uint32_t node_count) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(node_count) + 1, kNoClass);
  util::check_invariant(classes.size() == node_ids.size(), "zone class array covers every cell");
  for (std::size_t i = 0; i < node_ids.size(); ++i) {
    const std::uint32_t k = node_ids[i];
    if (k == 0) continue;
    util::check_invariant(k <= node_count, "zone node ids are at most the node count");
    // kNoClass doubles as the mark for "not set yet", so the first cell in row-major order
    // decides. Entry 0 keeps it.
    if (out[k] == kNoClass) out[k] = classes[i];
  }
  return out;
}

BaseZoneComponents build_base_zone_components(std::span<const std::uint8_t> classes,
                                              std::span<const std::uint8_t> levels, std::uint16_t width,
                                              std::uint16_t height, bool restricting, std::int32_t node_zero) {
  const std::size_t cells = static_cast<std::size_t>(width) * height;
  util::check_invariant(classes.size() == cells && levels.size() == cells,
                        "zone class and level arrays cover every cell");
  NodeIndices indices = rebuild_node_indices(classes, levels, false, width, height);
  const std::uint32_t n = indices.node_count;
  const auto adjacency = indices.buckets.into_adjacency(n);
  const auto node_classes = node_movement_classes(classes, indices.node_ids, n);

  BaseZoneComponents out;
  // 1 is what an ineligible node keeps. The next loop sets eligible nodes to 0, meaning not yet
  // visited.
  out.node_components.assign(static_cast<std::size_t>(n) + 1, 1);
  const auto eligible = [&](std::uint32_t k) {
    const std::uint8_t c = node_classes[k];
    return restricting ? c == 0 : (c == 0 || c == 3 || c == 4);
  };
  for (std::uint32_t k = 1; k <= n; ++k) {
    if (eligible(k)) out.node_components[k] = 0;
  }
  std::int32_t component = 2;
  std::deque<std::uint32_t> queue;
  for (std::uint32_t j = 1; j <= n; ++j) {
    if (!eligible(j) || out.node_components[j] != 0) continue;
    out.node_components[j] = component;
    queue.push_back(j);
    while (!queue.empty()) {
      const std::uint32_t k = queue.front();
      queue.pop_front();
      for (const std::uint32_t m : adjacency[k]) {
        if (m == 0 || !eligible(m) || out.node_components[m] != 0) continue;
        // Numbered on entering the queue rather than on leaving it, so a node with several visited
        // neighbours is queued once.
        out.node_components[m] = component;
        queue.push_back(m);
      }
    }
    ++component;
  }
  out.node_components[0] = node_zero;

  std::vector<std::uint64_t> sizes(static_cast<std::size_t>(n) + 1, 0);
  for (const std::uint32_t k : indices.node_ids) ++sizes[k];
  // sizes[0] counts cells without a node, so the test for largest_node 0 makes node 1 the first
  // candidate whatever that count is. Sizes 50, 4, 9, 9 give node 1, then 2, and the equal node 3
  // does not replace it. Ineligible nodes compete too.
  for (std::uint32_t k = 1; k <= n; ++k) {
    if (sizes[k] > sizes[out.largest_node] || out.largest_node == 0) out.largest_node = k;
  }
  out.cell_nodes = std::move(indices.node_ids);
  return out;
}

}  // namespace map::base_zone_build
