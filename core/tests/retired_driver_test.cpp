// The retired driver policy: a discarded field writes its fixed default and
// reads a value of the retired type, with its checks, then drops it.

#include "sim/snapshot/retired_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

using namespace sim::snapshot::retired_driver;
namespace save_codec = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

// A record holding the two retired fields between live ones.
struct Holder {
  std::uint8_t before = 0;
  Discarded<bool> flag;
  Discarded<SavedDriverPolicy> policy;
  std::uint8_t after = 0;

  static constexpr std::string_view kSavedName = "Holder";
  template <class V>
  void fields(V& v) {
    v.field("before", before);
    v.field("flag", flag);
    v.field("policy", policy);
    v.field("after", after);
  }
};

TEST(RetiredDriver, DiscardedFieldsWriteTheirDefaultAndDropWhatTheyRead) {
  const Holder holder{7, {}, {}, 9};
  auto bytes = save_codec::serialize(holder);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (Bytes{7, 0, 0, 0, 0, 0, 9}));

  // A policy with a credit drip, a build-time factor and a wallet floor
  // reads and is dropped.
  SavedDriverPolicy policy{true, CreditDrip{-5, 30}, util::native_x87::NativeF32Bits::from_bits(0x3F800000), -100};
  auto policy_bytes = save_codec::serialize(policy);
  ASSERT_TRUE(policy_bytes);
  EXPECT_EQ(policy_bytes->size(), 1u + 9u + 5u + 5u);
  Bytes full{7, 1};
  full.insert(full.end(), policy_bytes->begin(), policy_bytes->end());
  full.push_back(9);
  auto read = save_codec::deserialize<Holder>(full);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value.before, 7);
  EXPECT_EQ(read->value.after, 9);
  auto again = save_codec::serialize(read->value);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);

  // What is dropped is still checked.
  struct Case {
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> cases{
      {{7, 2, 0, 0, 0, 0, 9}, "invalid bool byte 2"},
      {{7, 0, 2, 0, 0, 0, 9}, "invalid bool byte 2"},
      {{7, 0, 0, 2, 0, 0, 9}, "invalid Option tag 2"},
      {{7, 0, 0, 1, 1, 0}, "unexpected end of input"},
  };
  for (const Case& c : cases) {
    auto bad = save_codec::deserialize<Holder>(c.bytes);
    ASSERT_FALSE(bad) << c.error;
    EXPECT_NE(bad.error().message().find(c.error), std::string::npos) << bad.error().message();
  }
}

TEST(RetiredDriver, LayoutDescribesTheRetiredTypes) {
  auto described = save_codec::layout::describe<Holder>();
  ASSERT_TRUE(described) << described.error().message();
  for (const char* entry : {"Holder struct{before:u8,flag:bool,policy:DriverPolicy,after:u8}",
                            "DriverPolicy struct{native_hard_grant:bool,credit_drip:option<CreditDrip>,"
                            "build_time_scale:option<NativeF32Bits>,wallet_floor:option<i32>}",
                            "CreditDrip struct{amount:i32,interval_ticks:u32}"}) {
    EXPECT_NE(described->find(entry), std::string::npos) << entry << "\n" << *described;
  }
}

}  // namespace
