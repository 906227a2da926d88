// The world record's one field list: a running match's world cloned, and
// saved and read into a fresh match, compared field by field through the
// list as well as by the state hash.

#include <gtest/gtest.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/snapshot/simulation_saved.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "simulation_saved_support.h"
#include "util/record_fields.h"
#include "util/save_codec/entry_points.h"

namespace {

namespace rf = util::record_fields;
namespace sc = util::save_codec;
namespace ss = sim::snapshot::simulation_saved;
using frame_match::Match;
using sim::world::Simulation;

// How one field of two records compared.
struct Compared {
  std::vector<std::string> differing;
  // Fields that have neither == nor a saved form to compare by.
  std::vector<std::string> uncompared;
  int compared = 0;
};

// Whether the save codec can write the value, its elements among them.
template <class T>
constexpr bool savable() {
  constexpr sc::Form form = sc::form_of<T>();
  if constexpr (form == sc::Form::None) {
    return false;
  } else if constexpr (form == sc::Form::Optional || form == sc::Form::Sequence || form == sc::Form::Set ||
                       form == sc::Form::Array) {
    return savable<typename T::value_type>();
  } else if constexpr (form == sc::Form::OrderedMap || form == sc::Form::HashMap) {
    return savable<typename T::key_type>() && savable<typename T::mapped_type>();
  } else {
    return true;
  }
}

// Equal by ==, or by their saved bytes where they have no ==;
// `BytesFirst` compares by the saved bytes wherever there are any (what a
// save keeps of the value).
template <bool BytesFirst, class T>
bool same_value(const T& a, const T& b, bool& comparable) {
  if constexpr (savable<T>() && (BytesFirst || !std::equality_comparable<T>)) {
    auto left = sc::serialize(a);
    auto right = sc::serialize(b);
    return left && right && *left == *right;
  } else if constexpr (std::equality_comparable<T>) {
    return a == b;
  } else {
    comparable = false;
    return true;
  }
}

// Compares the fields of two records through their list; `SavedOnly`
// compares only the saved ones, by their saved bytes where they have any.
template <class R, bool SavedOnly>
struct FieldCompare {
  const R& a;
  const R& b;
  std::string prefix;
  Compared& out;
  template <class A, class... Tags>
  void field(std::string_view name, const A& access, const Tags&...) {
    const auto& left = rf::at(a, access);
    const auto& right = rf::at(b, access);
    using T = std::remove_cvref_t<decltype(left)>;
    const std::string path = prefix + std::string(name);
    if constexpr (rf::kHas<rf::Parts, Tags...>) {
      FieldCompare<T, SavedOnly> parts{left, right, path + ".", out};
      T::fields(parts);
    } else if constexpr (!SavedOnly || rf::kAnySaved<Tags...>) {
      bool comparable = true;
      const bool same = same_value<SavedOnly>(left, right, comparable);
      if (!comparable) {
        out.uncompared.push_back(path);
      } else {
        ++out.compared;
        if (!same) out.differing.push_back(path);
      }
    }
  }
};

template <bool SavedOnly>
Compared compare(const Simulation& a, const Simulation& b) {
  Compared out;
  FieldCompare<Simulation, SavedOnly> visitor{a, b, "", out};
  Simulation::fields(visitor);
  return out;
}

// Fields with neither == nor a saved form are visited but not compared;
// the test lists them in its record.
void record_uncompared(const Compared& compared) {
  std::string names;
  for (const std::string& name : compared.uncompared) names += name + " ";
  ::testing::Test::RecordProperty("uncompared", names);
}

// A match 20 frames in, with a crowd of every locomotor.
void busy(Match& match) {
  simulation_saved_support::start(match);
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(match.frame()) << f;
}

TEST(WorldFields, TheCloneEqualsItsSourceInEveryField) {
  Match match;
  busy(match);
  const Simulation& source = match.world;
  const Simulation copy = source.clone();
  EXPECT_EQ(copy.state_hash(), source.state_hash());
  const Compared compared = compare<false>(source, copy);
  EXPECT_EQ(compared.differing, std::vector<std::string>{});
  record_uncompared(compared);
  EXPECT_GT(compared.compared, 40);

  // The compare sees a change in a plain field and in a part's field.
  Simulation changed = source.clone();
  ++changed.slope_samples;
  ++changed.substrate.next_stable_object_id;
  EXPECT_EQ(compare<false>(source, changed).differing,
            (std::vector<std::string>{"substrate.next_stable_object_id", "slope_samples"}));
}

TEST(WorldFields, AWorldSavedAndReadEqualsTheOriginalInEverySavedField) {
  Match original;
  busy(original);
  auto bytes = simulation_saved_support::save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = simulation_saved_support::load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  Match restored;
  mixed_crowd::add_types(restored);
  auto adopted = ss::adopt(restored.world, std::move(read->sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  EXPECT_EQ(restored.world.state_hash(), original.world.state_hash());
  const Compared compared = compare<true>(original.world, restored.world);
  EXPECT_EQ(compared.differing, std::vector<std::string>{});
  record_uncompared(compared);
  EXPECT_GT(compared.compared, 25);
}

TEST(WorldFields, EverySavedRecordFieldIsFilledFromTheWorld) {
  EXPECT_EQ(ss::unfilled_record_fields(), std::vector<std::string>{});
}

}  // namespace
