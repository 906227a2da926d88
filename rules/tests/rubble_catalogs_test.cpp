// Rubble frames and buildup rates read from building SHP headers.

#include "rules/rubble_catalogs.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "assets/tests/shp_test_writer.h"
#include "assets/tests/store_test_support.h"
#include "rules/art_data/image_names.h"
#include "rules/ini_parser.h"
#include "rules/ruleset/rule_set.h"

namespace {

using namespace rules::rubble_catalogs;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using util::native_x87::NativeF64Bits;

// The frames are default layouts on an 8 by 8 canvas, so files made here differ in nothing but
// their frame count.
shp_test::Bytes shp(std::uint16_t frames) {
  return shp_test::write_shp(8, 8, std::vector<shp_test::FrameLayout>(frames));
}

// Copies the bits of the double unchanged, so the tested formulas start from exactly the value
// written in the test.
NativeF64Bits real(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

// Tests write their SHP files and fill rules_ first, then open the store and bind a catalog from
// both.
class BuildingArt : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
  }
  // Replaces the whole registry. The ASSERT leaves this helper only, so a test goes on after a bad
  // art text.
  void art(std::string_view text) {
    auto registry = rules::art_data::ArtRegistry::from_ini(rules::ini_parser::IniFile::load_plain(std::string(text)));
    ASSERT_TRUE(registry) << registry.error().message();
    rules_.art_registry = std::move(*registry);
  }
  // The image takes its copy before the id is moved from. Use the returned reference at once,
  // since adding another building may invalidate it.
  ObjectType& building(std::string id) {
    ObjectType type;
    type.category = ObjectCategory::Building;
    type.image = id;
    type.id = std::move(id);
    rules_.objects.push_back(std::move(type));
    return rules_.objects.back();
  }
  // The file the theater's lettered name of the art would be read from.
  void shp_file(std::string_view name, std::uint16_t frames) {
    store_test::write_file(root_ / rules::art_data::building_shp_names(name, theater_.theater).first, shp(frames));
  }
  rules::ruleset::RuleSet rules_;
  const TheaterArt theater_{"tem", rules::object_image::ImageTheater{1}};
};

// One building qualifies. "RUIN7" has a frame too few, "INTACT" has plenty but does not leave
// rubble, and "NOART" has no file.
TEST_F(BuildingArt, RubbleNeedsMoreThanSevenBodyFrames) {
  shp_file("ruin8", 8);
  shp_file("ruin7", 7);
  shp_file("intact", 30);
  building("RUIN8").building_services.leave_rubble = true;
  building("RUIN7").building_services.leave_rubble = true;
  building("INTACT");
  building("NOART").building_services.leave_rubble = true;
  const auto store = open();

  const RubbleAssetCatalog catalog = RubbleAssetCatalog::bind(rules_, store, theater_);
  ASSERT_EQ(catalog.entries.size(), 1u);
  const RubbleArt& rubble = catalog.entries.at("RUIN8");
  EXPECT_EQ(rubble.first_frame, 3);
  EXPECT_EQ(rubble.last_frame, 7);
  EXPECT_EQ(rubble.admitted, rules::art_data::building_shp_names("ruin8", theater_.theater).first);
  // A loose file without a retail copy decided the count.
  EXPECT_FALSE(catalog.input_files.empty());

  // Each call starts a fresh hasher, so two digests differ only if the folded catalogs do.
  auto digest = [](const RubbleAssetCatalog& c) {
    util::state_hasher::StateHasher hasher;
    c.fold_admissions(hasher);
    return hasher.finish();
  };
  EXPECT_NE(digest(catalog), digest(RubbleAssetCatalog{}));
  RubbleAssetCatalog later = catalog;
  later.entries.at("RUIN8").last_frame = 9;  // only the first frame is folded
  EXPECT_EQ(digest(catalog), digest(later));
}

TEST_F(BuildingArt, BuildupFramesAndRates) {
  shp_file("upmk", 20);
  shp_file("gatemk", 4);
  art("[UP]\nBuildup=upmk\n[GATE]\nBuildup=gatemk\n[BARE]\nBuildup=missing\n");
  building("UP");
  building("GATE").building_services.gate = true;
  building("BARE");
  building("PLAIN");
  const auto store = open();

  const BuildupAssetCatalog catalog = BuildupAssetCatalog::bind(rules_, store, theater_);
  // "BARE" names a missing file and "PLAIN" names none, so neither is stored. Looking up "PLAIN"
  // gives the default of one frame and rate 0.
  EXPECT_EQ(catalog.controls.size(), 2u);
  // The 20 frames in the file are halved to 10, and 45 / 10 = 4.5 is cut to 4. The gate ignores
  // its 4-frame file and counts stages. Lookup disregards case.
  EXPECT_EQ(catalog.control("up"), (BuildupControl{0, 10, 4}));    // 0.05 × 900 / 10
  EXPECT_EQ(catalog.control("GATE"), (BuildupControl{0, 10, 4}));  // GateStages 9 + 1
  EXPECT_EQ(catalog.control("PLAIN"), (BuildupControl{0, 1, 0}));
  EXPECT_EQ(catalog.sell_rate("UP"), 4);
  EXPECT_EQ(catalog.sell_rate("PLAIN"), 0);
  // No separate sell rates are kept here, so sell_rate falls back to the buildup rate.
  EXPECT_TRUE(catalog.sell_rates.empty());

  rules_.onyx_plays = true;
  // Object 0 is "UP", the first building added; the others keep no sell time.
  rules_.objects[0].bound.building_type_ext.sell_time = real(0.5);
  const BuildupAssetCatalog onyx = BuildupAssetCatalog::bind(rules_, store, theater_);
  EXPECT_EQ(onyx.control("UP"), (BuildupControl{0, 10, 4}));
  EXPECT_EQ(onyx.sell_rate("UP"), 44);   // 0.5 / 10 chops below 0.05
  EXPECT_EQ(onyx.sell_rate("GATE"), 4);  // no sell time: the buildup time
}

TEST(BuildupRates, TheTwoFormulasRoundDifferently) {
  struct Case {
    std::int32_t frames;
    bool gate;
    std::int32_t stages;
    double time;
    BuildupControl expected;
  };
  // Halving cuts toward zero, so 1 frame gives 0 and -6 gives -3. A gate with -1 stages also has 0
  // frames. Whenever the count is not positive the rate is 1, which avoids dividing by it. The
  // last row is 1.0 × 900 / 3 = 300.
  for (const Case& c : {Case{20, false, 9, 0.05, {0, 10, 4}}, Case{20, true, 9, 0.05, {0, 10, 4}},
                        Case{1, false, 9, 0.05, {0, 0, 1}}, Case{-6, false, 9, 0.05, {0, -3, 1}},
                        Case{6, true, -1, 0.05, {0, 0, 1}}, Case{6, false, 0, 1.0, {0, 3, 300}}}) {
    EXPECT_EQ(buildup_control(c.frames, c.gate, c.stages, real(c.time)), c.expected) << c.frames << " " << c.time;
  }
  // The Onyx rate divides first: 0.1 / 3 × 900 chops to just below 30.
  EXPECT_EQ(onyx_rate(3, real(0.1)), 29);
  // Six frames halve to the same 3, but here the multiplication comes first: 90 / 3 gives a full
  // 30.
  EXPECT_EQ(buildup_control(6, false, 0, real(0.1))[2], 30);
  // A result too large for 32 bits, or infinite after dividing by zero, becomes the smallest
  // integer.
  EXPECT_EQ(onyx_rate(1, real(1e300)), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(onyx_rate(0, real(1.0)), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(buildup_control(6, false, 0, NativeF64Bits::from_bits(0x7FF8000000000000ull))[2], 0);  // NaN
}

}  // namespace
