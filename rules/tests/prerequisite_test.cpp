// Prerequisite groups and prerequisites: tokens and saved forms.

#include "rules/prerequisite.h"

#include <gtest/gtest.h>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using namespace rules::prerequisite;
using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, built with shifts so that the expected bytes do not depend on the machine's
// own byte order.
Bytes u32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An empty string means that the read succeeded, so a find for an error text fails in that case.
std::string read_error_of(const Bytes& bytes, bool as_group) {
  if (as_group) {
    auto read = sc::deserialize<PrerequisiteGroup>(bytes);
    return read ? std::string() : read.error().message();
  }
  auto read = sc::deserialize<Prerequisite>(bytes);
  return read ? std::string() : read.error().message();
}

TEST(PrerequisiteGroup, TokensIgnoreCaseAndSaveAsTheirValue) {
  EXPECT_EQ(from_token("power"), PrerequisiteGroup::Power);
  EXPECT_EQ(from_token("FaCtOrY"), PrerequisiteGroup::Factory);
  EXPECT_EQ(from_token("PROC"), PrerequisiteGroup::Proc);
  // Only the whole word counts; a known token with one more letter is refused.
  EXPECT_FALSE(from_token("Procs"));
  EXPECT_FALSE(from_token(""));
  for (std::uint32_t g = 0; g < 6; ++g) {
    const auto group = static_cast<PrerequisiteGroup>(g);
    EXPECT_EQ(saved_test::bytes_of(group), u32(g));
    // The result is used without a check, so this relies on each of the six values being readable.
    EXPECT_EQ(sc::deserialize<PrerequisiteGroup>(u32(g))->value, group);
  }
  EXPECT_EQ(kGroupTexts[4], "Tech");
}

TEST(Prerequisite, SavedAsTheVariantIndexThenThePayload) {
  const Prerequisite proc{PrerequisiteGroup::Proc};
  // Index 0 selects the group alternative, then 5 is the group's own number.
  EXPECT_EQ(saved_test::bytes_of(proc), concat(u32(0), u32(5)));
  // The index is given explicitly because the alternatives hold plain integers; a bare number
  // would leave the choice to conversion rules. The signed -2 is saved as its two's complement
  // bits, 0xFFFFFFFE.
  const Prerequisite building{std::in_place_index<kTypePrerequisite>, std::int32_t{-2}};
  EXPECT_EQ(saved_test::bytes_of(building), concat(u32(1), u32(0xFFFFFFFEu)));
  const Prerequisite generic{std::in_place_index<kGenericPrerequisite>, std::uint32_t{7}};
  EXPECT_EQ(saved_test::bytes_of(generic), concat(u32(2), u32(7)));
  for (const Prerequisite& p : {proc, building, generic}) {
    auto back = sc::deserialize<Prerequisite>(saved_test::bytes_of(p));
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, p);
  }

  auto description = sc::layout::describe<Prerequisite>();
  ASSERT_TRUE(description) << description.error().message();
  // The names have to appear in the order of their saved numbers, as reordering them would change
  // what existing bytes mean.
  EXPECT_NE(description->find("PrerequisiteGroup enum{Power,Factory,Barracks,Radar,Tech,Proc}"), std::string::npos)
      << *description;
  EXPECT_NE(description->find("Prerequisite enum{Group("), std::string::npos) << *description;
}

TEST(Prerequisite, RefusesBadIndexesAndShortInput) {
  // 6 and 3 are the first numbers past the end of each enumeration. In the nested case the outer
  // index 0 is valid and the group 6 behind it is refused, so the error carries the inner bound.
  EXPECT_NE(read_error_of(u32(6), true).find("variant index 0 <= i < 6"), std::string::npos);
  EXPECT_NE(read_error_of(u32(3), false).find("variant index 0 <= i < 3"), std::string::npos);
  EXPECT_NE(read_error_of(concat(u32(0), u32(6)), false).find("variant index 0 <= i < 6"), std::string::npos);
  // Index 1 promises a four-byte integer, but only two bytes follow.
  EXPECT_NE(read_error_of(concat(u32(1), Bytes{1, 2}), false).find("unexpected end of input"), std::string::npos);
  EXPECT_NE(read_error_of(Bytes{}, true).find("unexpected end of input"), std::string::npos);
}

}  // namespace
