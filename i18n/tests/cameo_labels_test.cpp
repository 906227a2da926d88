/*
 * Follows cameo labels from file bytes to the picture they change: parsing, names, patching
 * guarded by a checksum, and lookup through the selected language. Files, pictures and patches
 * come from the writer's helpers, so a case can spoil one chosen part of otherwise good data. A
 * patch covers the picture from its first row to the bottom and is XORed in only while the
 * checksum of that region matches.
 */
#include "i18n/cameo_labels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/mix_hash.h"
#include "cameo_labels_test_writer.h"
#include "i18n/catalog.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace cameo_test;

// This is the published check value of the CRC-32 used by zip and PNG; labels made with another
// variant would match no picture.
TEST(CameoLabels, Crc32IsTheCommonOne) {
  const std::string digits = "123456789";
  EXPECT_EQ(assets::mix_hash::crc32(std::span(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size())),
            0xCBF43926u);
}

// Damage refuses the whole file, not just the record it is in: one byte after two good records
// leaves no labels at all.
TEST(CameoLabels, ParseRefusesAnyDamage) {
  const Bytes good = file({{"e1icon.shp", 48, 0, {}}, {"adogicon.shp", 40, 1, patch_for(40, 3)}});
  // Row 48 is the last one accepted, with an empty patch; 49 is one past it.
  Bytes bad_row = file({{"adogicon.shp", 49, 0, {}}});
  Bytes bad_name = file({{"a\xFF.shp", 48, 0, {}}});
  const Bytes short_patch(good.begin(), good.end() - 1);
  Bytes long_tail = good;
  long_tail.push_back(0);  // a name length with nothing after it
  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<std::size_t> labels;
  };
  // The magic alone is a valid file with no labels, which differs from a refusal. In the last two
  // cases the data stops early: two of four checksum bytes, and two of five promised name bytes.
  const Case cases[] = {
      {"magic only", {'Q', 'C', 'L', '1'}, 0},
      {"three bytes", {'Q', 'C', 'L'}, std::nullopt},
      {"other magic", {'Q', 'C', 'L', '2'}, std::nullopt},
      {"two records", good, 2},
      {"patch one byte short", short_patch, std::nullopt},
      {"trailing byte", long_tail, std::nullopt},
      {"first row above 48", bad_row, std::nullopt},
      {"name not UTF-8", bad_name, std::nullopt},
      {"checksum cut short", Bytes{'Q', 'C', 'L', '1', 1, 'a', 48, 0, 0}, std::nullopt},
      {"name cut short", Bytes{'Q', 'C', 'L', '1', 5, 'a', 'b'}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<i18n::CameoLabels> labels = i18n::cameo_labels::parse(c.bytes);
    ASSERT_EQ(labels.has_value(), c.labels.has_value()) << c.what;
    if (labels) {
      EXPECT_EQ(labels->size(), *c.labels) << c.what;
    }
  }
}

TEST(CameoLabels, NamesIgnoreAsciiCaseAndTheLaterRecordWins) {
  auto labels = i18n::cameo_labels::parse(
      file({{"ADOGICON.SHP", 40, 1, patch_for(40, 1)}, {"adogicon.shp", 30, 2, patch_for(30, 2)}}));
  ASSERT_TRUE(labels);
  ASSERT_EQ(labels->size(), 1u);
  const i18n::CameoLabel& label = *labels->at("adogicon.shp");
  // All three values come from the second record; its patch has the 18 rows from row 30 down, at
  // 60 bytes a row.
  EXPECT_EQ(label.first_row(), 30);
  EXPECT_EQ(label.checksum(), 2u);
  EXPECT_EQ(label.patch().size(), 18u * 60u);
}

TEST(CameoLabels, ApplyPatchesOnlyTheEnglishRows) {
  const std::uint8_t first_row = 40;
  const Bytes english = picture();
  Bytes patch = patch_for(first_row, 0);
  // Only the first and the last patch byte change anything, so a region that starts or ends one
  // byte off shows up.
  patch[0] = 0xFF;
  patch.back() = 0x0F;
  // The checksum is that of the English region, taken before the patch.
  const i18n::CameoLabel label(first_row, region_checksum(english, first_row), patch);

  Bytes translated = english;
  ASSERT_TRUE(label.apply(translated));
  const std::size_t start = std::size_t{first_row} * i18n::kCameoWidth;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    // Patch indexes begin at 0 at the first covered row, hence i - start; the bytes above that row
    // must stay English.
    const std::uint8_t expected = i < start ? english[i] : static_cast<std::uint8_t>(english[i] ^ patch[i - start]);
    ASSERT_EQ(translated[i], expected) << i;
  }

  // Already translated: the checksum no longer matches.
  Bytes again = translated;
  // XORing the same patch a second time would bring the English picture back, so the refusal
  // matters.
  EXPECT_FALSE(label.apply(again));
  EXPECT_EQ(again, translated);

  // A repainted cameo and pictures of another size are left alone.
  Bytes repainted = picture(1);
  EXPECT_FALSE(label.apply(repainted));
  EXPECT_EQ(repainted, picture(1));
  for (std::size_t size : {i18n::kCameoPictureBytes - 1, i18n::kCameoPictureBytes + 1}) {
    Bytes other(size, 0);
    EXPECT_FALSE(label.apply(other)) << size;
    EXPECT_EQ(other, Bytes(size, 0));
  }
}

// A patch of zeros leaves the region and so its checksum as they were, which is why the second
// application succeeds here, unlike after a real patch.
TEST(CameoLabels, AllZeroPatchAndEmptyRegion) {
  const Bytes english = picture();
  const i18n::CameoLabel zeros(10, region_checksum(english, 10), patch_for(10, 0));
  Bytes twice = english;
  EXPECT_TRUE(zeros.apply(twice));
  EXPECT_TRUE(zeros.apply(twice));
  EXPECT_EQ(twice, english);

  // First row 48: nothing covered, the empty region's checksum is 0.
  const i18n::CameoLabel empty(48, 0, {});
  Bytes any = picture(5);
  EXPECT_TRUE(empty.apply(any));
  EXPECT_EQ(any, picture(5));
}

TEST(CameoLabels, LookupInTheSelectedLanguageOnly) {
  auto english = std::make_shared<i18n::Language>(i18n::Language::from_file("en", "[Strings]\nTILM:A=A\n"));
  i18n::Language vietnamese = i18n::Language::from_file("vi", "[Strings]\nTILM:A=Á\n");
  vietnamese.cameos = *i18n::cameo_labels::parse(file({{"adogicon.shp", 48, 0, {}}}));
  auto vi = std::make_shared<const i18n::Language>(std::move(vietnamese));

  i18n::Catalog catalog({english, vi});
  catalog.selected = vi;
  i18n::install_catalog(std::move(catalog));
  std::shared_ptr<const i18n::CameoLabel> found = i18n::cameo_label("AdogIcon.shp");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->first_row(), 48);
  EXPECT_EQ(i18n::cameo_label("e1icon.shp"), nullptr);

  // Vietnamese is still in the list and has the label, but only the selected language is asked, so
  // the answer is null.
  i18n::install_catalog(i18n::Catalog({english, vi}));  // English selected
  EXPECT_EQ(i18n::cameo_label("adogicon.shp"), nullptr);
  // A label kept by the sidebar outlives the catalog that gave it.
  EXPECT_EQ(found->patch().size(), 0u);
}

}  // namespace
