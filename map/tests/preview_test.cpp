/*
 * Checks how a map's INI text becomes a preview picture, a co-op start count and a staging record
 * of start points and cells. The picture tests build their input backwards: raw RGB bytes are
 * compressed with LZO, encoded as base64 and put in a PreviewPack section, so the decoder has to
 * undo each step. The staging tests compare comma-separated W text of a chosen row count with the
 * record parsed from it, and the other way round. Apart from the small text builders, the tests
 * share nothing.
 */
#include "map/preview.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed_test_writer.h"
#include "util/lzo.h"
#include "util/save_codec/json.h"

namespace {

using map::preview::DecodedPreview;
using map::preview::PreviewStartPoint;
using map::preview::ScenarioStartHeader;
using map::preview::ScenarioStartStaging;
using map::preview::StagingCell;
using packed_test::Bytes;

std::string pack_pixels(const Bytes& rgb) { return util::base64::base64_encode(util::lzo::compress_chunks(rgb, 8192)); }

// Size is passed as text so that a test can give dimensions the parser must refuse. Its last two
// fields are the width and the height.
std::string preview_ini(std::string_view size, const std::string& pack) {
  return "[Preview]\nSize=" + std::string(size) + "\n" + packed_test::packed_section("PreviewPack", pack);
}

TEST(Preview, DecodesThePictureOfAMap) {
  Bytes rgb;
  // Gives 10, 20, 30, 40, 50, 60: two pixels of three bytes, which is what a 2 x 1 picture needs.
  for (std::uint8_t i = 0; i < 6; ++i) rgb.push_back(static_cast<std::uint8_t>(10 * (i + 1)));
  const auto ini = packed_test::ini(preview_ini("0,0,2,1", pack_pixels(rgb)) + "[Header]\nNumCoopHumanStartSpots=2\n");
  const auto section = map::preview::parse_preview_section(ini);
  EXPECT_EQ(section.size, (std::pair<std::int32_t, std::int32_t>{2, 1}));
  EXPECT_TRUE(section.has_packed_preview);
  EXPECT_EQ(section.start_header.coop_human_start_spots, 2);
  // Parsing the section notes that a pack is there but leaves it undecoded; the picture comes from
  // the separate call below.
  EXPECT_FALSE(section.decoded);

  const auto picture = map::preview::decode_preview_image_from_ini(ini);
  ASSERT_TRUE(picture && *picture);
  // Each three-byte pixel gains a fourth byte of 255, so six bytes in give eight out.
  EXPECT_EQ(**picture, (DecodedPreview{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}}));
}

TEST(Preview, NothingToDecode) {
  const std::string pack = pack_pixels(Bytes(3, 1));
  // A zero size, a width of 2049, a negative width, a pack without a [Preview] section and a blank
  // pack all give an empty outer result.
  for (const std::string& text :
       {preview_ini("0,0,0,0", pack), preview_ini("0,0,2049,10", pack), preview_ini("0,0,-5,1", pack),
        "[PreviewPack]\n1=" + pack + "\n", std::string("[Preview]\nSize=0,0,1,1\n[PreviewPack]\n1= \n")}) {
    const auto ini = packed_test::ini(text);
    EXPECT_FALSE(map::preview::decode_preview_image_from_ini(ini)) << text;
  }
  const auto section = map::preview::parse_preview_section(packed_test::ini(preview_ini("0,0,2049,10", pack)));
  // A refused Size does not hide the pack, and without a [Header] section the start count stays
  // empty instead of taking a default.
  EXPECT_FALSE(section.size);
  EXPECT_TRUE(section.has_packed_preview);
  EXPECT_FALSE(section.start_header.coop_human_start_spots);
}

TEST(Preview, DecodeErrors) {
  // The text goes straight to the pack decoder without any INI around it, so a bad size shows up
  // here as an error with a message.
  struct Case {
    std::string text;
    std::int32_t width, height;
    std::string message;
  };
  // For 10 x 10 the decoder expects 10 * 10 * 3 = 300 bytes: 301 overflow the output buffer during
  // decompression, while 299 decompress and then fail the count.
  const std::vector<Case> cases = {
      {" \t ", 1, 1, "missing or empty [PreviewPack]"},
      {pack_pixels(Bytes(3, 1)), 2049, 1, "PreviewPack dimensions exceed supported bounds"},
      {pack_pixels(Bytes(3, 1)), 1, 0, "PreviewPack dimensions exceed supported bounds"},
      {"AB*D", 1, 1, "invalid PreviewPack base64: Invalid base64 character: '*'"},
      {util::base64::base64_encode(Bytes{3, 0, 3, 0, 0xFF, 0xFF, 0xFF}), 1, 1,
       "invalid PreviewPack LZO stream: LZO: input truncated"},
      {pack_pixels(Bytes(301, 1)), 10, 10, "invalid PreviewPack LZO stream: LZO: output buffer overflow"},
      {pack_pixels(Bytes(299, 1)), 10, 10, "PreviewPack byte count 299 did not match expected 300"},
  };
  for (const Case& c : cases) {
    const auto picture = map::preview::decode_preview_pack(c.text, c.width, c.height);
    ASSERT_FALSE(picture) << c.message;
    EXPECT_EQ(picture.error().message(), c.message);
  }
}

TEST(Preview, StartHeaderAndItsJsonForm) {
  ScenarioStartHeader header;
  EXPECT_EQ(header.coop_human_start_spots(), 4);
  // Input without a count reports nothing and leaves the current value, here the default of 4, in
  // place.
  EXPECT_EQ(header.read_ini(packed_test::ini("[Basic]\nName=x\n")), std::nullopt);
  EXPECT_EQ(header.coop_human_start_spots(), 4);
  EXPECT_EQ(header.read_ini(packed_test::ini("[Header]\nNumCoopHumanStartSpots=3\n")), 3);
  EXPECT_EQ(header.coop_human_start_spots(), 3);
  header.apply({});
  EXPECT_EQ(header.coop_human_start_spots(), 3);
  header.apply({6});
  EXPECT_EQ(header.coop_human_start_spots(), 6);

  EXPECT_EQ(util::save_codec::to_json_text(header).value(), R"({"coop_human_start_spots":6})");
  // Reading ignores an unknown field and also takes a one-element array in place of the object.
  for (const auto& [text, count] :
       std::vector<std::pair<std::string, int>>{{R"({"coop_human_start_spots":2,"extra":1})", 2}, {"[4]", 4}}) {
    const auto read = util::save_codec::from_json_text<ScenarioStartHeader>(text);
    ASSERT_TRUE(read) << text << ": " << read.error().message();
    EXPECT_EQ(read->coop_human_start_spots(), count);
  }
  EXPECT_EQ(util::save_codec::from_json_text<ScenarioStartHeader>("{}").error().message(),
            "missing field `coop_human_start_spots`");
  EXPECT_EQ(util::save_codec::from_json_text<ScenarioStartHeader>(
                R"({"coop_human_start_spots":1,"coop_human_start_spots":2})")
                .error()
                .message(),
            "duplicate field `coop_human_start_spots`");
}

// The header holds five numbers, the width first and the count last. Each row adds four: two for a
// start point and two for a cell.
std::string w_text(std::size_t rows) {
  std::string text = "W10,20,1,2,3";
  for (std::size_t i = 0; i < rows; ++i) text += ",5,6,7,8";
  return text;
}

TEST(Preview, StagingText) {
  // Eight rows are enough and seven are not; a lower-case w is refused too.
  EXPECT_TRUE(ScenarioStartStaging::parse_w_text(w_text(8)));
  EXPECT_FALSE(ScenarioStartStaging::parse_w_text(w_text(7)));
  EXPECT_FALSE(ScenarioStartStaging::parse_w_text("w" + w_text(8).substr(1)));
  EXPECT_FALSE(ScenarioStartStaging::parse_w_text(""));

  // Empty fields are skipped, a trailing part row is ignored, numbers are
  // read the C way and cells keep 16 bits.
  const auto staging = ScenarioStartStaging::parse_w_text(w_text(7) + ",,1,2,65537,-1,9,9");
  ASSERT_TRUE(staging);
  EXPECT_EQ(staging->width, 10);
  EXPECT_EQ(staging->count, 3);
  // Seven whole rows fill slots 0 to 6, so 1, 2, 65537, -1 land in slot 7. As 65537 is 65536 + 1,
  // its low 16 bits leave 1.
  EXPECT_EQ(staging->start_points[7], (PreviewStartPoint{1, 2}));
  EXPECT_EQ(staging->cells[7], (StagingCell{1, -1}));
  EXPECT_EQ(staging->cells[8], StagingCell{});

  // More than 120 rows: the rest is not read.
  const auto full = ScenarioStartStaging::parse_w_text(w_text(121));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->cells[119], (StagingCell{7, 8}));
  EXPECT_EQ(full->to_w_text(), w_text(120));
}

TEST(Preview, StagingWritesAndListsItsSlots) {
  ScenarioStartStaging staging;
  std::string empty = "W0,0,0,0,0";
  // Even an empty record is written with eight rows, which the parser needs to read it back.
  for (int row = 0; row < 8; ++row) empty += ",0,0,0,0";
  EXPECT_EQ(staging.to_w_text(), empty);
  staging.count = 3;
  staging.width = 50;
  staging.height = 40;
  staging.start_points[0] = {4, 4};  // a start point without a cell
  staging.cells[1] = {3, 3};
  staging.cells[9] = {-2, 7};
  const std::string text = staging.to_w_text();
  // The highest used slot is 9, so ten rows are written: 4 commas in the header and 4 for each
  // row, 44 in all.
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 4 + 10 * 4);
  EXPECT_EQ(ScenarioStartStaging::parse_w_text(text), staging);
  // Slot 0 has only a start point and is not listed; the others keep their slot numbers.
  EXPECT_EQ(staging.defined_cells(), (std::vector<std::pair<std::size_t, StagingCell>>{{1, {3, 3}}, {9, {-2, 7}}}));

  const auto bounds = staging.preview_source_bounds();
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->width, 50);
  // The count of 3 sets how many start points are given, so unset slots 1 and 2 are included and
  // slot 9 is not.
  EXPECT_EQ(bounds->start_points, (std::vector<PreviewStartPoint>{{4, 4}, {0, 0}, {0, 0}}));
  // Each change is made to a fresh copy, so every one of them is alone enough to withhold the
  // bounds.
  for (auto change : std::vector<void (*)(ScenarioStartStaging&)>{
           [](ScenarioStartStaging& s) { s.count = 0; }, [](ScenarioStartStaging& s) { s.count = 121; },
           [](ScenarioStartStaging& s) { s.width = 0; }, [](ScenarioStartStaging& s) { s.height = -1; }}) {
    ScenarioStartStaging changed = staging;
    change(changed);
    EXPECT_FALSE(changed.preview_source_bounds());
  }
}

}  // namespace
