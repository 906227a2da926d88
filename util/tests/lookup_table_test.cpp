/*
 * Exercises LookupMap and LookupSet: their walking order, bucket growth, lookup, erasure, copying,
 * moving and element lifetimes. Fixed operation lists are played through apply and compared with
 * keys_in_order. Longer runs draw their steps from TestRandom and put the table beside a reference
 * that performs the same steps: OrderModel for the order, std::unordered_map for the contents. The
 * two references complement each other, since the standard map promises no order and the model is
 * a plain vector searched from front to back. Crowded forces hash collisions, and Tracked counts
 * live values.
 */
#include "util/lookup_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "util/lookup_hasher.h"

namespace {

using util::lookup_hasher::LookupMap;
using util::lookup_hasher::LookupSet;

using U64Map = LookupMap<std::uint64_t, int>;

static_assert(std::forward_iterator<U64Map::iterator>);
static_assert(std::forward_iterator<U64Map::const_iterator>);
static_assert(std::forward_iterator<LookupSet<int>::iterator>);
// A set has a single iterator type, so its const and plain forms are interchangeable. For a map
// the conversion goes one way only, from mutable to const.
static_assert(std::is_same_v<LookupSet<int>::iterator, LookupSet<int>::const_iterator>);
static_assert(std::is_convertible_v<U64Map::iterator, U64Map::const_iterator>);
static_assert(!std::is_convertible_v<U64Map::const_iterator, U64Map::iterator>);
// Text keys are searched by any text; other keys only by their own type,
// since the hasher folds each integer width differently.
static_assert(LookupMap<std::string, int>::kLooksUpBy<std::string_view>);
static_assert(LookupMap<std::string, int>::kLooksUpBy<const char*>);
static_assert(!U64Map::kLooksUpBy<std::uint16_t>);

// xorshift64*, for reproducible operation sequences.
class TestRandom {
 public:
  // The seed must not be zero: shifting and xoring a zero state leaves it zero, and next() would
  // then return 0 forever.
  explicit TestRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Requires n > 0, because the remainder by zero is undefined. The result lies in 0 to n - 1.
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t state_;
};

// Copies the keys in walking order. The loop unpacks key and value pairs, so this serves maps
// only; sets are compared through their own iterators.
template <class Map>
std::vector<typename Map::key_type> keys_in_order(const Map& map) {
  std::vector<typename Map::key_type> keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  return keys;
}

struct Insert {
  std::uint64_t key;
};
struct Erase {
  std::uint64_t key;
};
struct Reserve {
  std::size_t count;
};
struct Clear {};
using Op = std::variant<Insert, Erase, Reserve, Clear>;

// Plays one operation on the map. Each inserted value equals its key, which lets the caller notice
// a value that ended up under the wrong key. Clear is handled by the final else, so a new
// alternative added to Op would clear the map until it gets a branch of its own.
void apply(U64Map& map, const Op& op) {
  if (const auto* insert = std::get_if<Insert>(&op)) {
    map.try_emplace(insert->key, static_cast<int>(insert->key));
  } else if (const auto* erase = std::get_if<Erase>(&op)) {
    map.erase(erase->key);
  } else if (const auto* reserve = std::get_if<Reserve>(&op)) {
    map.reserve(reserve->count);
  } else {
    map.clear();
  }
}

TEST(LookupTable, IterationOrderFollowsTheOperations) {
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::uint64_t> order;
  };
  const std::vector<Case> cases = {
      {"insertion order", {Insert{5}, Insert{3}, Insert{9}, Insert{1}}, {5, 3, 9, 1}},
      {"a present key stays put", {Insert{5}, Insert{3}, Insert{5}}, {5, 3}},
      {"erasing moves the last into the hole", {Insert{1}, Insert{2}, Insert{3}, Insert{4}, Erase{2}}, {1, 4, 3}},
      {"erasing the last", {Insert{1}, Insert{2}, Insert{3}, Erase{3}}, {1, 2}},
      {"erase then reinsert", {Insert{1}, Insert{2}, Insert{3}, Erase{1}, Insert{1}}, {3, 2, 1}},
      {"erasing a missing key", {Insert{7}, Insert{8}, Erase{9}}, {7, 8}},
      {"reserving keeps the order", {Insert{4}, Insert{2}, Reserve{100}, Insert{6}}, {4, 2, 6}},
      {"clear starts over", {Insert{4}, Insert{2}, Clear{}, Insert{8}, Insert{4}}, {8, 4}},
      {"erasing everything", {Insert{1}, Insert{2}, Erase{1}, Erase{2}, Insert{3}}, {3}},
      {"across growth",
       {Insert{90}, Insert{10}, Insert{80}, Insert{20}, Insert{70}, Insert{30}, Insert{60}, Insert{40}, Insert{50},
        Erase{10}, Insert{0}, Erase{70}},
       {90, 50, 80, 20, 0, 30, 60, 40}},
  };
  // The growth case, traced: nine inserts pass the limit of six elements for 8 buckets. Erasing 10
  // moves the last key, 50, into position 1. Inserting 0 appends it after 40, and erasing 70 then
  // moves that 0 into position 4, giving 90, 50, 80, 20, 0, 30, 60, 40.
  for (const Case& c : cases) {
    U64Map map;
    for (const Op& op : c.ops) apply(map, op);
    EXPECT_EQ(keys_in_order(map), c.order) << c.name;
    for (std::uint64_t key : c.order) EXPECT_EQ(map.at(key), static_cast<int>(key)) << c.name;
  }

  // Text keys and a set, through the same rule.
  LookupMap<std::string, int> names;
  for (const char* name : {"GAWEAP", "NAWEAP", "GAPOWR", "NAPOWR", "E1"}) names.try_emplace(name, 0);
  // Removing NAWEAP brings E1 into its place, and removing E1 brings NAPOWR there, so the second
  // erase hits an element that has already been moved once.
  names.erase("NAWEAP");
  names.erase("E1");
  names.try_emplace("MTNK", 0);
  EXPECT_EQ(keys_in_order(names), (std::vector<std::string>{"GAWEAP", "NAPOWR", "GAPOWR", "MTNK"}));

  // The repeated 1 is dropped, leaving 3, 1, 4, 5; erasing 3 then puts 5 in front.
  LookupSet<std::uint16_t> tiles{3, 1, 4, 1, 5};
  tiles.erase(3);
  EXPECT_EQ(std::vector<std::uint16_t>(tiles.begin(), tiles.end()), (std::vector<std::uint16_t>{5, 1, 4}));
}

TEST(LookupTable, GrowsByAFixedRuleAndFindsEveryKeyAfterEachRehash) {
  U64Map map;
  // A new map has no buckets at all, and find must cope with that before the first insertion
  // allocates any.
  EXPECT_EQ(map.bucket_count(), 0u);
  EXPECT_EQ(map.find(1), map.end());
  std::size_t rehashes = 0;
  for (std::uint64_t n = 1; n <= 5000; ++n) {
    const std::size_t before = map.bucket_count();
    map[n * 0x10001] = static_cast<int>(n);
    // The smallest power of two, at least 8, whose 4/5 holds every element.
    std::size_t expected = 8;
    while (expected * 4 / 5 < n) expected *= 2;
    // With integer division 8 buckets hold 6 elements, so the seventh insertion doubles to 16,
    // which holds 12, and the thirteenth doubles to 32.
    ASSERT_EQ(map.bucket_count(), expected) << n;
    if (map.bucket_count() != before) {
      ++rehashes;
      // Checking all earlier keys only when the bucket count changed keeps the loop affordable
      // while still covering the moment when entries are placed anew.
      for (std::uint64_t k = 1; k <= n; ++k) ASSERT_EQ(map.at(k * 0x10001), static_cast<int>(k));
    }
  }
  // The step from no buckets to 8 counts as the first rehash. The last one reaches 8192, since
  // 4096 buckets hold only 3276 elements.
  EXPECT_EQ(rehashes, 11u);  // 8, 16, ..., 8192
  EXPECT_EQ(map.size(), 5000u);
  EXPECT_FALSE(map.contains(0));
  EXPECT_FALSE(map.contains(5001 * 0x10001));

  U64Map reserved;
  reserved.reserve(1000);
  // 1024 buckets would hold only 819 elements, so room for 1000 takes 2048, which holds 1638. The
  // thousand insertions that follow must not trigger growth.
  EXPECT_EQ(reserved.bucket_count(), 2048u);
  for (std::uint64_t k = 0; k < 1000; ++k) reserved.try_emplace(k, 0);
  EXPECT_EQ(reserved.bucket_count(), 2048u);
  reserved.reserve(10);  // never shrinks
  EXPECT_EQ(reserved.bucket_count(), 2048u);
  // Clearing drops the elements but keeps the buckets. The old entries must no longer be found in
  // them.
  reserved.clear();
  EXPECT_TRUE(reserved.empty());
  EXPECT_EQ(reserved.bucket_count(), 2048u);
  EXPECT_FALSE(reserved.contains(5));
}

TEST(LookupTable, RemovalAndReinsertion) {
  U64Map map;
  for (std::uint64_t k = 0; k < 2000; ++k) map.try_emplace(k, static_cast<int>(k));
  for (std::uint64_t k = 0; k < 2000; k += 2) EXPECT_EQ(map.erase(k), 1u);
  // Key 0 went in the first pass, so a second erase finds nothing and reports 0 removed.
  EXPECT_EQ(map.erase(0), 0u);
  EXPECT_EQ(map.size(), 1000u);
  for (std::uint64_t k = 0; k < 2000; ++k) {
    EXPECT_EQ(map.contains(k), k % 2 == 1) << k;
    if (k % 2 == 1) {
      EXPECT_EQ(map.at(k), static_cast<int>(k));
    }
  }
  // The even keys come back with negated values, so the check below can tell a new element from a
  // leftover one. Key 0 is the exception, as its negation is also 0.
  for (std::uint64_t k = 0; k < 2000; k += 2) EXPECT_TRUE(map.insert({k, -static_cast<int>(k)}).second);
  EXPECT_EQ(map.size(), 2000u);
  for (std::uint64_t k = 0; k < 2000; ++k)
    EXPECT_EQ(map.at(k), k % 2 == 1 ? static_cast<int>(k) : -static_cast<int>(k));
  for (std::uint64_t k = 0; k < 2000; ++k) map.erase(k);
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
}

TEST(LookupTable, TextKeysAreSearchedByAnyText) {
  LookupMap<std::string, int> map{{"GAWEAP", 1}, {"NAWEAP", 2}, {"a name longer than the small-string buffer", 3}};
  const std::string_view view = "NAWEAP";
  EXPECT_EQ(map.find(view)->second, 2);
  EXPECT_EQ(map.at("GAWEAP"), 1);
  EXPECT_EQ(std::as_const(map).at(std::string_view("a name longer than the small-string buffer")), 3);
  EXPECT_TRUE(map.contains(view.substr(0, 6)));
  // Text matches only as a whole: the first five characters of NAWEAP are a prefix of a stored key
  // but not a key.
  EXPECT_FALSE(map.contains(view.substr(0, 5)));
  EXPECT_EQ(map.count("E1"), 0u);
  EXPECT_EQ(map.find(std::string_view("E1")), map.end());
  EXPECT_EQ(map.erase(std::string_view("GAWEAP")), 1u);
  EXPECT_EQ(map.size(), 2u);

  // A transparent equality works the same way.
  LookupMap<std::string, int, std::equal_to<>> transparent{{"MTNK", 7}};
  EXPECT_EQ(transparent.at(std::string_view("MTNK")), 7);
  LookupSet<std::string> set{"E1", "E2"};
  EXPECT_TRUE(set.contains(std::string_view("E2")));
  EXPECT_FALSE(set.contains("E3"));

  // Here the table stores views, so the characters must outlive it. The string literals do, while
  // the std::string below is needed only during the lookup.
  LookupMap<std::string_view, int> views{{"E1", 1}};
  EXPECT_EQ(views.at(std::string("E1")), 1);
}

TEST(LookupTable, ErasingThroughTheReturnedIteratorVisitsEveryElementOnce) {
  U64Map map;
  for (std::uint64_t k = 0; k < 300; ++k) map.try_emplace(k, 0);
  std::vector<std::uint64_t> visited;
  for (auto it = map.begin(); it != map.end();) {
    visited.push_back(it->first);
    if (it->first % 3 == 0) {
      // The hole is filled by the last element, so the returned iterator stands at the same
      // position with an element not yet visited. Advancing after an erase would skip it.
      it = map.erase(it);
    } else {
      ++it->second;
      ++it;
    }
  }
  // Erasing reorders the walk, so the visited keys are sorted first. A key visited twice or left
  // out would still make the two vectors differ.
  std::sort(visited.begin(), visited.end());
  std::vector<std::uint64_t> all(300);
  for (std::uint64_t k = 0; k < 300; ++k) all[k] = k;
  EXPECT_EQ(visited, all);
  EXPECT_EQ(map.size(), 200u);
  for (std::uint64_t k = 0; k < 300; ++k) {
    EXPECT_EQ(map.contains(k), k % 3 != 0);
    if (k % 3 != 0) {
      // The value is exactly 1 because each surviving element was incremented on a single visit.
      EXPECT_EQ(map.at(k), 1);
    }
  }

  // The order that results is fixed too.
  U64Map small;
  for (std::uint64_t k : {1, 2, 3, 4, 5}) small.try_emplace(k, 0);
  // Traced: erasing 1 gives 5, 2, 3, 4; erasing the 5 now in front gives 4, 2, 3; 4 and 2 are
  // stepped over; erasing 3 at the end leaves 4, 2.
  for (auto it = small.begin(); it != small.end();) it = it->first % 2 == 1 ? small.erase(it) : std::next(it);
  EXPECT_EQ(keys_in_order(small), (std::vector<std::uint64_t>{4, 2}));

  // Erasing the last element returns end().
  const auto after_last = small.erase(std::next(small.begin()));
  EXPECT_EQ(after_last, small.end());
}

// A key whose hash keeps only a few bits, so that many keys share a full
// hash value (same home bucket and fingerprint) and probe runs grow long.
struct Crowded {
  std::uint64_t value = 0;
  unsigned kept_bits = 64;
  template <class H>
  void hash_state(H& h) const {
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for a full-width key.
    // With kept_bits 3 the mask is 7, so 1, 9 and 17 all feed the hasher the same word.
    h.write_u64(kept_bits >= 64 ? value : value & ((std::uint64_t{1} << kept_bits) - 1));
  }
  // Equality compares the full value, so colliding keys stay distinct. It compares kept_bits too,
  // so all keys of one table must be made with the same setting.
  friend bool operator==(const Crowded&, const Crowded&) = default;
};

// Drives one of our maps and std::unordered_map through the same random
// operations and compares their contents.
void differential(std::uint64_t seed, std::size_t steps, std::uint64_t key_range, unsigned kept_bits) {
  const auto make_key = [kept_bits](std::uint64_t k) { return Crowded{k, kept_bits}; };
  LookupMap<Crowded, std::string> ours;
  std::unordered_map<std::uint64_t, std::string> theirs;
  TestRandom random(seed);
  for (std::size_t step = 0; step < steps; ++step) {
    const std::uint64_t k = random.below(key_range);
    const Crowded key = make_key(k);
    // The text runs from 1 to 42 characters, which covers both short strings and ones that need
    // their own allocation.
    const std::string value = std::to_string(random.next() % 1000) + std::string(random.below(40), 'v');
    switch (random.below(10)) {
      case 0:
      case 1: {
        const bool inserted = ours.try_emplace(key, value).second;
        EXPECT_EQ(inserted, theirs.try_emplace(k, value).second);
        break;
      }
      case 2: {
        const bool inserted = ours.insert_or_assign(key, value).second;
        EXPECT_EQ(inserted, theirs.insert_or_assign(k, value).second);
        break;
      }
      case 3:
        // For a missing key, operator[] first creates an empty string, so the result is "x" on
        // both sides.
        ours[key] += "x";
        theirs[k] += "x";
        break;
      case 4: {
        const bool inserted = ours.emplace(key, value).second;
        EXPECT_EQ(inserted, theirs.emplace(k, value).second);
        break;
      }
      case 5:
      case 6:
        EXPECT_EQ(ours.erase(key), theirs.erase(k));
        break;
      case 7:
        // An empty map has no position to draw, and below(0) would divide by zero.
        if (!ours.empty()) {
          auto it = ours.begin();
          std::advance(it, static_cast<std::ptrdiff_t>(random.below(ours.size())));
          // The key is read through the iterator, so the reference map is updated first; once the
          // element is erased, the iterator may no longer be used for that.
          EXPECT_EQ(theirs.erase(it->first.value), 1u);
          ours.erase(it);
        }
        break;
      case 8: {
        const auto it = ours.find(key);
        const auto jt = theirs.find(k);
        ASSERT_EQ(it == ours.end(), jt == theirs.end());
        if (it != ours.end()) {
          EXPECT_EQ(it->second, jt->second);
        }
        break;
      }
      default:
        // This branch is taken in a tenth of the steps and clears in one of 200 of those, about
        // ten times in 20,000 steps, so the tables get time to fill in between.
        if (random.below(200) == 0) {
          ours.clear();
          theirs.clear();
        }
        break;
    }
    ASSERT_EQ(ours.size(), theirs.size());
    // Comparing everything is linear in the table size, so it happens every 97 steps and once more
    // after the last step.
    if (step % 97 == 0 || step + 1 == steps) {
      for (const auto& [key_value, text] : theirs) {
        const auto it = ours.find(make_key(key_value));
        ASSERT_NE(it, ours.end());
        ASSERT_EQ(it->second, text);
      }
      // Every reference key was found in our map, and every walked key must be in the reference.
      // The equal count then rules out an element that the walk yields twice.
      std::size_t walked = 0;
      for (const auto& [key_value, text] : ours) {
        ASSERT_TRUE(theirs.contains(key_value.value));
        ++walked;
      }
      ASSERT_EQ(walked, theirs.size());
    }
  }
}

TEST(LookupTable, MatchesTheStandardMapUnderRandomOperations) {
  struct Case {
    std::uint64_t seed;
    std::uint64_t key_range;
    unsigned kept_bits;
  };
  // The last number of each case sets the crowding: 3 bits leave 8 hash values for 600 keys, 9
  // bits leave 512 for 3000, and 1 bit leaves 2 for 40. The first two cases hash the whole key.
  for (const Case c : {Case{1, 64, 64}, Case{2, 5000, 64}, Case{3, 600, 3}, Case{4, 3000, 9}, Case{5, 40, 1}}) {
    SCOPED_TRACE(c.seed);
    // A failed ASSERT returns only from differential, so the remaining cases still run. The trace
    // names the seed that failed.
    differential(c.seed, 20000, c.key_range, c.kept_bits);
  }
}

// The documented order: inserting appends, erasing moves the last element
// into the hole.
class OrderModel {
 public:
  // A present key keeps both its place and its old value, as try_emplace does in the map.
  void insert(const std::string& key, int value) {
    if (std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.first == key; }) ==
        elements_.end()) {
      elements_.emplace_back(key, value);
    }
  }
  // When the key is already last, the element is moved onto itself. What that leaves behind does
  // not matter, as pop_back removes it right away.
  void erase(const std::string& key) {
    auto it = std::find_if(elements_.begin(), elements_.end(), [&](const auto& e) { return e.first == key; });
    if (it == elements_.end()) return;
    *it = std::move(elements_.back());
    elements_.pop_back();
  }
  const std::vector<std::pair<std::string, int>>& elements() const { return elements_; }

 private:
  std::vector<std::pair<std::string, int>> elements_;
};

TEST(LookupTable, OrderFollowsTheDocumentedRuleAcrossGrowthAndCopies) {
  LookupMap<std::string, int> map;
  OrderModel model;
  TestRandom random(42);
  for (int step = 0; step < 5000; ++step) {
    const std::string key = "key" + std::to_string(random.below(800));
    if (random.below(3) == 0) {
      map.erase(key);
      model.erase(key);
    } else {
      map.try_emplace(key, step);
      model.insert(key, step);
    }
  }
  using Walk = std::vector<std::pair<std::string, int>>;
  // Copying the walk into a vector of pairs compares keys, values and positions in one step.
  EXPECT_EQ(Walk(map.begin(), map.end()), model.elements());
  // Guards against comparing nearly empty tables. Inserts are twice as likely as erases, so the
  // size settles near two thirds of the 800 possible keys, about 533.
  EXPECT_GT(model.elements().size(), 100u);

  // A copy walks like its source, before and after the same further steps.
  auto copy = map;
  EXPECT_EQ(copy.bucket_count(), map.bucket_count());
  EXPECT_EQ(Walk(copy.begin(), copy.end()), model.elements());
  // Both tables get the same steps, while the model gets them once. This shows that the copy
  // shares no state with its source and continues by the same rule.
  for (auto* m : {&copy, &map}) {
    m->erase("key5");
    m->try_emplace("fresh", 0);
  }
  model.erase("key5");
  model.insert("fresh", 0);
  EXPECT_EQ(Walk(copy.begin(), copy.end()), model.elements());
  EXPECT_EQ(Walk(map.begin(), map.end()), model.elements());
}

TEST(LookupTable, EqualityIgnoresOrder) {
  const U64Map forward{{1, 10}, {2, 20}, {3, 30}};
  const U64Map backward{{3, 30}, {2, 20}, {1, 10}};
  // Makes sure the two walks really differ, as the equality below would otherwise prove nothing
  // about order.
  EXPECT_NE(keys_in_order(forward), keys_in_order(backward));
  EXPECT_EQ(forward, backward);
  // These three differ in one respect each: a value, the number of elements, and a key at equal
  // size.
  EXPECT_NE(forward, (U64Map{{1, 10}, {2, 20}, {3, 31}}));
  EXPECT_NE(forward, (U64Map{{1, 10}, {2, 20}}));
  EXPECT_NE(forward, (U64Map{{1, 10}, {2, 20}, {4, 30}}));
  EXPECT_EQ(U64Map{}, U64Map{});
  EXPECT_EQ((LookupSet<int>{1, 2}), (LookupSet<int>{2, 1}));
  EXPECT_NE((LookupSet<int>{1, 2}), (LookupSet<int>{2, 3}));
}

TEST(LookupTable, CopyAndMove) {
  LookupMap<std::string, std::string> original{{"a", std::string(50, 'a')}, {"b", "bee"}};
  LookupMap<std::string, std::string> copy = original;
  // Writing to the copy must not reach the source, so the elements cannot be shared.
  copy["a"] = "changed";
  EXPECT_EQ(original.at("a"), std::string(50, 'a'));

  LookupMap<std::string, std::string> moved = std::move(original);
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_TRUE(original.empty());  // NOLINT: a moved-from table is empty and usable
  // A moved-from table has given up its buckets as well, so the next insertion has to allocate
  // again, as for a new map.
  EXPECT_EQ(original.bucket_count(), 0u);
  original["c"] = "sea";
  EXPECT_EQ(original.at("c"), "sea");

  copy = moved;
  EXPECT_EQ(copy, moved);
  const auto& alias = copy;
  // An assignment that released its own elements before reading the source would lose them here.
  copy = alias;  // self-assignment
  EXPECT_EQ(copy, moved);
  copy = std::move(original);
  EXPECT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy.at("c"), "sea");

  swap(copy, moved);
  EXPECT_EQ(copy.size(), 2u);
  EXPECT_EQ(moved.size(), 1u);

  const LookupMap<std::string, std::string> empty;
  // Copies a table that has never allocated buckets; the copy must still accept insertions.
  LookupMap<std::string, std::string> from_empty = empty;
  EXPECT_TRUE(from_empty.empty());
  from_empty["x"] = "y";
  EXPECT_EQ(from_empty.size(), 1u);
}

// Counts live values, to catch leaks and double destruction.
struct Tracked {
  // Shared by all instances. Each constructor adds one and the destructor subtracts one, while
  // assignment leaves the count alone because no object is created or destroyed.
  inline static int live = 0;
  int value = 0;
  explicit Tracked(int v) : value(v) { ++live; }
  Tracked(const Tracked& other) : value(other.value) { ++live; }
  Tracked(Tracked&& other) noexcept : value(other.value) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) = default;
  ~Tracked() { --live; }
  friend bool operator==(const Tracked&, const Tracked&) = default;
};

TEST(LookupTable, ElementsAreBuiltAndDestroyedOnce) {
  {
    // The inner block ends the life of both maps before the final check, which expects the count
    // to be back at zero.
    LookupMap<std::uint64_t, Tracked> map;
    for (int k = 0; k < 500; ++k) map.try_emplace(static_cast<std::uint64_t>(k), k);
    EXPECT_EQ(Tracked::live, 500);
    for (int k = 0; k < 500; k += 5) map.erase(static_cast<std::uint64_t>(k));
    EXPECT_EQ(Tracked::live, 400);
    // Key 1 is present, so both calls are refused. The old value stays, and whatever a call built
    // for the refused value must be gone again when the count is taken.
    EXPECT_FALSE(map.try_emplace(1, 99).second);
    EXPECT_FALSE(map.emplace(std::uint64_t{1}, 99).second);
    EXPECT_EQ(map.at(1).value, 1);
    EXPECT_EQ(Tracked::live, 400);
    auto copy = map;
    EXPECT_EQ(Tracked::live, 800);
    copy.clear();
    EXPECT_EQ(Tracked::live, 400);
    // Key 2 survived the erasures, so its value is assigned in place. The temporary is destroyed
    // at the end of the statement, and the count stays at 400.
    map.insert_or_assign(2, Tracked(-2));
    EXPECT_EQ(map.at(2).value, -2);
    EXPECT_EQ(Tracked::live, 400);
  }
  EXPECT_EQ(Tracked::live, 0);

  // Move-only values.
  LookupMap<int, std::unique_ptr<int>> owners;
  for (int k = 0; k < 100; ++k) owners.try_emplace(k, std::make_unique<int>(k));
  // The last element, key 99, is moved into the hole left by 3. With a move-only value this works
  // only if neither growth nor erasure copies elements.
  owners.erase(3);
  EXPECT_EQ(*owners.at(99), 99);
}

TEST(LookupTable, ArgumentsMayReferToElementsWhileTheTableGrows) {
  LookupMap<std::uint64_t, std::string> map;
  // A text of 100 characters has its own allocation, so an insertion that released the old
  // elements before copying its argument would read freed memory. Each value is copied from the
  // one before, so a damaged copy would also spread to the later keys.
  map.try_emplace(0, std::string(100, 'z'));
  // Each insertion copies an element of the map itself, also on the
  // insertions that grow it.
  for (std::uint64_t k = 1; k < 200; ++k) map.try_emplace(k, map.at(k - 1));
  for (std::uint64_t k = 0; k < 200; ++k) ASSERT_EQ(map.at(k), std::string(100, 'z'));
}

TEST(LookupTable, ConstAccessAndRangeConstruction) {
  const std::vector<std::pair<std::uint64_t, int>> pairs{{1, 1}, {2, 2}, {1, 3}};
  const U64Map map(pairs.begin(), pairs.end());
  EXPECT_EQ(map.size(), 2u);
  // Key 1 occurs twice in the range and the first pair wins, so the value is 1 and not 3.
  EXPECT_EQ(map.at(1), 1);
  U64Map::const_iterator it = map.find(2);
  EXPECT_EQ(it->second, 2);
  EXPECT_EQ(map.count(3), 0u);
  int sum = 0;
  for (const auto& [key, value] : map) sum += value;
  EXPECT_EQ(sum, 3);

  U64Map mutable_map = map;
  U64Map::const_iterator converted = mutable_map.begin();
  EXPECT_EQ(converted, mutable_map.cbegin());
  mutable_map.insert({{7, 7}, {8, 8}});
  EXPECT_EQ(keys_in_order(mutable_map), (std::vector<std::uint64_t>{1, 2, 7, 8}));
}

TEST(LookupTableDeathTest, AtOfAMissingKeyStops) {
  const U64Map map{{1, 1}};
  // GoogleTest runs the statement in a child process and matches the message against its error
  // output, so the end of that process does not stop the other tests.
  EXPECT_DEATH(static_cast<void>(map.at(2)), "a lookup map has no entry for the key");
}

}  // namespace
