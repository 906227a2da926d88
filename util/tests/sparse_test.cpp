/*
 * Exercises a holder that takes the room of one pointer and reads as a shared default until
 * something is stored in it. write creates the value from the default, and copying a holder
 * duplicates the value. from_value decides presence by comparing with the default, while filled
 * keeps whatever it is given.
 */
#include "util/sparse.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::sparse::Sparse;
using util::sparse::SparseDefault;

// A component whose default is not empty, built once on first use.
struct Contacts {
  // Counts default constructions; copying a Contacts does not add to it.
  inline static std::atomic<int> default_constructions{0};
  Contacts() : slots(1, 0) { ++default_constructions; }
  std::vector<std::uint64_t> slots;  // one empty slot by default
  int radio_range = 0;
  friend bool operator==(const Contacts&, const Contacts&) = default;
};

// A component whose default is a constant.
struct Lift {
  std::int32_t height = 0;
  std::uint8_t mode = 0;
  friend bool operator==(const Lift&, const Lift&) = default;
};

}  // namespace

// A specialisation must be declared in an enclosing namespace and before its first use, so the
// unnamed namespace is closed here and reopened below.
template <>
struct util::sparse::SparseDefault<Lift> {
  static const Lift& sparse_default() {
    static constexpr Lift kDefault{};
    return kDefault;
  }
};

namespace {

static_assert(sizeof(Sparse<Contacts>) == sizeof(void*));

TEST(Sparse, ReadingAnAbsentComponentGivesTheSharedDefault) {
  const Sparse<Contacts> absent;
  EXPECT_EQ(absent.get(), Contacts());
  EXPECT_EQ(&absent.get(), &SparseDefault<Contacts>::sparse_default());
  EXPECT_FALSE(absent.is_present());

  const int built = Contacts::default_constructions.load();
  const Sparse<Contacts> other;
  EXPECT_EQ(other->slots.size(), 1u);
  EXPECT_EQ(Contacts::default_constructions.load(), built);  // no copy of the default per read

  const Sparse<Lift> lift;
  EXPECT_EQ(lift->height, 0);
}

TEST(Sparse, FirstWriteStartsFromTheDefaultAndStaysPresent) {
  Sparse<Contacts> contacts;
  contacts.write().slots.push_back(7);
  ASSERT_TRUE(contacts.is_present());
  EXPECT_EQ(contacts->slots, (std::vector<std::uint64_t>{0, 7}));

  // Assigning a value equal to the default does not make the holder absent again.
  contacts.write() = Contacts();
  EXPECT_TRUE(contacts.is_present());
  const Sparse<Contacts> copied = contacts;
  EXPECT_TRUE(copied.is_present());
  EXPECT_NE(&copied.get(), &contacts.get());  // two holders never share a value

  // A save and load writes the value read and rebuilds through from_value.
  const Sparse<Contacts> loaded = Sparse<Contacts>::from_value(contacts.get());
  // The value read equals the default, so the rebuilt holder is absent: presence without a
  // difference does not survive the trip.
  EXPECT_FALSE(loaded.is_present());
}

TEST(Sparse, FromValueComparesWithTheDefault) {
  EXPECT_FALSE(Sparse<Lift>::from_value(Lift{}).is_present());
  // Each value differs from the default in one field, so both fields have to count in the
  // comparison.
  for (const Lift differing : {Lift{1, 0}, Lift{0, 1}}) {
    const auto holder = Sparse<Lift>::from_value(differing);
    ASSERT_TRUE(holder.is_present());
    EXPECT_EQ(holder.get(), differing);
  }
  EXPECT_TRUE(Sparse<Lift>::filled(Lift{}).is_present());
}

TEST(Sparse, CopiesAndAssignmentsFollowTheSource) {
  Sparse<Lift> absent;
  Sparse<Lift> copy = absent;
  EXPECT_FALSE(copy.is_present());

  Sparse<Lift> present = Sparse<Lift>::filled(Lift{5, 1});
  copy = present;
  EXPECT_TRUE(copy.is_present());
  EXPECT_EQ(copy->height, 5);
  copy.write().height = 6;
  EXPECT_EQ(present->height, 5);
  copy = absent;
  EXPECT_FALSE(copy.is_present());

  Sparse<Lift> moved = std::move(present);
  EXPECT_EQ(moved->height, 5);
}

struct Slow {
  // The sleep keeps the first construction running long enough for both threads to meet in it, so
  // two separately built defaults would show up as different addresses.
  Slow() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
  int value = 3;
};

TEST(Sparse, ConcurrentFirstReadsShareOneInstance) {
  const Sparse<Slow> a, b;
  const Slow* seen_a = nullptr;
  const Slow* seen_b = nullptr;
  std::thread ta([&] { seen_a = &a.get(); });
  std::thread tb([&] { seen_b = &b.get(); });
  ta.join();
  tb.join();
  EXPECT_EQ(seen_a, seen_b);
  EXPECT_EQ(seen_a->value, 3);
}

}  // namespace
