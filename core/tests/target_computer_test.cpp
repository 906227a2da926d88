/*
 * Covers a combat target, which is nothing, an entity id or a cell, as it is made from a
 * navigation target, printed, and carried through the binary and JSON codecs. The two codecs are
 * tested in both directions: good values must come back equal, and damaged or misshapen input must
 * give an error, not a partly filled target. The debug text also labels the cases of the loops, so
 * a failure names the target involved.
 */
#include "sim/combat/target_computer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/components/components.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TarCom;
using sim::combat::attack_target::TargetKind;
namespace tc = sim::combat::target_computer;

TEST(TargetComputer, NavigationTargetsAndDebugTexts) {
  EXPECT_EQ(tc::from_nav_target(sim::components::NavTargetRef::object(7)), TargetKind{EntityTarget{7}});
  EXPECT_EQ(tc::from_nav_target(sim::components::NavTargetRef::cell(3, 4)), TargetKind(CellTarget{3, 4}));
  EXPECT_EQ(tc::debug_text(TargetKind{EntityTarget{5}}), "Entity(5)");
  EXPECT_EQ(tc::debug_text(TargetKind(CellTarget{3, 4})), "Cell(3, 4)");
  EXPECT_EQ(tc::debug_text(TarCom{}), "TarCom { target: None }");
  EXPECT_EQ(tc::debug_text(TarCom{TargetKind(CellTarget{3, 4})}), "TarCom { target: Some(Cell(3, 4)) }");
}

// Entity 0 and cell (0, 0) must not be mistaken for no target, and 65535 is the largest value a
// 16-bit coordinate can hold.
TEST(TargetComputer, SavedTargetsComeBackUnchanged) {
  const std::vector<TarCom> cases = {TarCom{}, TarCom{TargetKind{EntityTarget{0}}},
                                     TarCom{TargetKind(CellTarget{0, 0})},
                                     TarCom{TargetKind(CellTarget{65535, 65535})}};
  for (const TarCom& c : cases) {
    SCOPED_TRACE(tc::debug_text(c));
    const auto bytes = util::save_codec::serialize(c);
    ASSERT_TRUE(bytes);
    const auto back = util::save_codec::deserialize<TarCom>(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, c);
    // An empty rest shows that the reader consumed exactly what the writer produced, so data saved
    // after a target would still line up.
    EXPECT_TRUE(back->rest.empty());
  }
}

TEST(TargetComputer, AThirdVariantOrAShortTargetFailsToLoad) {
  auto bytes = util::save_codec::serialize(TarCom{TargetKind(CellTarget{1, 2})});
  ASSERT_TRUE(bytes);
  // The present marker, then the variant index.
  std::vector<std::uint8_t> third = *bytes;
  std::vector<std::uint8_t> index2 = *util::save_codec::serialize(std::uint32_t{2});
  // The index takes four bytes and starts at offset 1, behind the marker. Bytes 1 to 4 change from
  // 1, 0, 0, 0 to 2, 0, 0, 0, while the coordinates stay valid, so only the index can cause the
  // error.
  std::copy(index2.begin(), index2.end(), third.begin() + 1);
  const auto wrong = util::save_codec::deserialize<TarCom>(third);
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message().find("variant index 0 <= i < 2"), std::string::npos) << wrong.error().message();
  // The edits above went into a copy, so this is still the good encoding. Without its last byte
  // the second coordinate is only half there, and the load must fail.
  bytes->pop_back();
  EXPECT_FALSE(util::save_codec::deserialize<TarCom>(*bytes));
}

TEST(TargetComputer, JsonTargetsAreTaggedWithTheIdOrTheCellPair) {
  EXPECT_EQ(*util::save_codec::to_json_text(TarCom{TargetKind{EntityTarget{17}}}), R"({"target":{"Entity":17}})");
  EXPECT_EQ(*util::save_codec::to_json_text(TarCom{TargetKind(CellTarget{3, 4})}), R"({"target":{"Cell":[3,4]}})");
  EXPECT_EQ(*util::save_codec::to_json_text(TarCom{}), R"({"target":null})");
  const std::vector<std::pair<std::string, TarCom>> good = {
      {R"({"target":{"Entity":17}})", TarCom{TargetKind{EntityTarget{17}}}},
      {R"({"target":{"Entity":0}})", TarCom{TargetKind{EntityTarget{0}}}},
      {R"({"target":{"Cell":[3,4]}})", TarCom{TargetKind(CellTarget{3, 4})}},
      {R"({"target":{"Cell":[65535,0]}})", TarCom{TargetKind(CellTarget{65535, 0})}},
      {R"({"target":null})", TarCom{}},
  };
  for (const auto& [text, target] : good) {
    SCOPED_TRACE(text);
    const auto read = util::save_codec::from_json_text<TarCom>(text);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, target);
  }
  // A cell must be an array of exactly two numbers: one element, an object or three elements are
  // refused, and 70000 does not fit in 16 bits. An entity is a plain number, so an object is
  // refused, as is the bare tag without a value. The second string is the part of the message that
  // tells these errors apart.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"target":{"Cell":[3]}})", "tuple variant TargetKind::Cell"},
      {R"({"target":{"Cell":{"x":3,"y":4}}})", "tuple variant TargetKind::Cell"},
      {R"({"target":{"Cell":[3,4,5]}})", "fewer elements"},
      {R"({"target":{"Cell":[70000,4]}})", "70000"},
      {R"({"target":{"Entity":{"id":17}}})", "u64"},
      {R"({"target":"Entity"})", "newtype variant"},
      {R"({"target":{"Building":3}})", "Building"},
  };
  for (const auto& [text, expected] : bad) {
    SCOPED_TRACE(text);
    const auto read = util::save_codec::from_json_text<TarCom>(text);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find(expected), std::string::npos) << read.error().message();
  }
}

TEST(TargetComputer, SavedTargetBytesAreTheVariantIndexThenThePayload) {
  // Numbers are stored lowest byte first: one marker byte, four for the index, then eight for the
  // id, where 17 is 0x11, 13 bytes in all. A cell has two bytes for each coordinate instead, which
  // makes 9.
  const std::vector<std::uint8_t> entity = {1, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> cell = {1, 1, 0, 0, 0, 3, 0, 4, 0};
  EXPECT_EQ(*util::save_codec::serialize(TarCom{TargetKind{EntityTarget{17}}}), entity);
  EXPECT_EQ(*util::save_codec::serialize(TarCom{TargetKind(CellTarget{3, 4})}), cell);
}

}  // namespace
