// The scenario resources a saved game carries: their layout, bytes, the map
// source's JSON text, truncated and crafted inputs, and the load's checks.

#include "sim/snapshot/scenario_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/resolved_terrain/ice.h"
#include "rules/art_data.h"
#include "saved_bytes_support.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/layout_describer.h"

namespace {

namespace sc = util::save_codec;
namespace sr = sim::snapshot::scenario_resources;
namespace st = map::resolved_terrain::saved_terrain;
using map::source::LoadedMapSource;
using saved_bytes::Bytes;

using saved_bytes::bytes_of;

// The encoded form of a text is its byte count as eight bytes, lowest first, then the bytes with
// no terminator: "Ash" gives 3, seven zeros, then A, s, h.
Bytes text_bytes(std::string_view text) {
  Bytes out;
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(text.size() >> shift));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// A width x height template of plain cells at their places.
st::SavedTerrainTemplate plain_terrain(std::uint16_t width, std::uint16_t height) {
  st::SavedTerrainTemplate saved;
  saved.width = width;
  saved.height = height;
  // One factor is widened first, since two 16-bit values would be multiplied as int and could
  // overflow.
  const std::size_t count = std::size_t{width} * height;
  for (std::size_t i = 0; i < count; ++i) {
    map::resolved_terrain::terrain_cell::ResolvedTerrainCell cell;
    // Cells are stored row by row: with width 3, index 4 lies at column 1 of row 1.
    cell.rx = static_cast<std::uint16_t>(i % width);
    cell.ry = static_cast<std::uint16_t>(i / width);
    saved.cells.push_back(cell);
  }
  // These side arrays run parallel to the cells and get the same number of entries.
  saved.radar_color_valid.assign(count, false);
  saved.native_tube_indices.assign(count, {});
  return saved;
}

LoadedMapSource loose_source() {
  return LoadedMapSource{LoadedMapSource::Loose{"maps/plain.map", 12, std::string(64, 'a'), {}}};
}

// Most of the metadata gets a value unlike its default, so a field lost on the way shows in the
// comparison. The processed rules, ranking, campaign names and lighting stay at their defaults.
// The load checks rely on this hash and on the 3 x 2 terrain.
sr::SavedScenarioResources sample_resources() {
  sr::SavedScenarioResources resources;
  resources.fixed_art_hash = 0x1122334455667788;
  resources.scheduler_anim_roots = {"FLAME", "SMOKE"};
  resources.terrain = plain_terrain(3, 2);
  sr::SavedMapMetadata& map = resources.map;
  map.map_hash = 77;
  map.source = {loose_source(), true};
  map.basic.name = "Plain";
  map.terrain_objects = {{1, 2, "TREE01"}};
  map.house_roster.houses.emplace_back().name = "North";
  map.house_colors["North"] = {3};
  map.elapsed_buckets = 900;
  map.local_player_name = "Ana";
  map.theme_slots = {4, -1};
  map.radar_pause_credit = true;
  map.static_sounds = {{"HUM", {256, -512, 0}}};
  return resources;
}

// A failure comes back as text, so it appears in the message of the comparison that then fails.
std::string layout_of_resources() {
  auto text = sc::layout::describe<sr::SavedScenarioResources>();
  return text ? *text : "error: " + text.error().message();
}

TEST(ScenarioResources, LayoutDescription) {
  // The added newline lets the first line match too: each expected line is searched with a newline
  // on both sides, so a struct with further members cannot pass as a prefix.
  const std::string layout = "\n" + layout_of_resources();
  for (const char* line : {
           "SavedScenarioResources struct{processed_rules:ProcessedRulesLayers,fixed_art_hash:u64,"
           "scheduler_anim_roots:seq<str>,terrain:SavedTerrainTemplate,map:SavedMapMetadata}",
           "SavedMapMetadata struct{map_hash:u64,source:str,basic:BasicSection,ranking:RankingSection,"
           "campaign_names:CampaignScenarioNames,terrain_objects:seq<TerrainObject>,house_roster:HouseRoster,"
           "house_colors:map<str,HouseColorIndex>,lighting:LightingConfig,elapsed_buckets:u32,"
           "local_player_name:option<str>,theme_slots:(i32,i32),radar_pause_credit:bool,"
           "static_sounds:seq<SavedStaticSound>}",
           "SavedStaticSound struct{sound_id:str,coordinate:(i32,i32,i32)}",
           "HouseColorIndex struct(u8)",
       }) {
    EXPECT_NE(layout.find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\nin" << layout;
  }
}

TEST(ScenarioResources, BytesOfTheMetadataTail) {
  // No local player, no music, no radar pause and no sounds: the last 22
  // bytes are the elapsed buckets, 00, -1 -1, 00 and the count 0.
  sr::SavedMapMetadata quiet;
  // Four different bytes show the order: the lowest, 4, is written first.
  quiet.elapsed_buckets = 0x01020304;
  const Bytes bytes = bytes_of(quiet);
  // Guards the step back from the end below, which would leave the buffer if it were shorter.
  ASSERT_GE(bytes.size(), 22u);
  const Bytes tail(bytes.end() - 22, bytes.end());
  // The 22 bytes are 4 for the buckets, 1 for the absent name, 8 for the two theme slots, 1 for
  // the flag and 8 for the count.
  EXPECT_EQ(tail, (Bytes{4, 3, 2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // A sound with an empty name: a text of length 0, then the three words.
  EXPECT_EQ(bytes_of(sr::SavedStaticSound{"", {1, -1, 256}}),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0}));
}

TEST(ScenarioResources, HouseColoursAreOrderedByTheirEncodedNames) {
  // The byte count leads each name: shorter names first whatever their
  // letters, equal lengths byte by byte. A repeated name read keeps the later.
  std::map<std::string, map::houses::SavedHouseColor> colors{
      {"Zeta", {1}}, {"Alphaland", {2}}, {"Bravo", {3}}, {"Actor", {4}}};
  // The entry count comes first, as eight bytes. The entries then follow as Zeta (4 letters),
  // Actor and Bravo (5 each) and Alphaland (9), while the std::map itself iterates Actor,
  // Alphaland, Bravo, Zeta. The writer therefore cannot simply walk the map.
  Bytes expected = {4, 0, 0, 0, 0, 0, 0, 0};
  for (const auto& [name, index] :
       std::vector<std::pair<std::string, std::uint8_t>>{{"Zeta", 1}, {"Actor", 4}, {"Bravo", 3}, {"Alphaland", 2}}) {
    const Bytes key = text_bytes(name);
    expected.insert(expected.end(), key.begin(), key.end());
    expected.push_back(index);
  }
  EXPECT_EQ(bytes_of(colors), expected);

  // The count says two entries, though both carry the same key. The reader accepts this and the
  // map ends with one entry, 6.
  Bytes repeated = {2, 0, 0, 0, 0, 0, 0, 0};
  for (std::uint8_t index : {5, 6}) {
    const Bytes key = text_bytes("Ash");
    repeated.insert(repeated.end(), key.begin(), key.end());
    repeated.push_back(index);
  }
  auto read = sc::deserialize<std::map<std::string, map::houses::SavedHouseColor>>(repeated);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, (std::map<std::string, map::houses::SavedHouseColor>{{"Ash", {6}}}));
}

TEST(ScenarioResources, MapSourceText) {
  const sr::SavedMapSource source{loose_source(), true};
  auto members = map::source::to_json_text(source.source);
  ASSERT_TRUE(members) << members.error().message();
  auto text = sr::to_json_text(source);
  ASSERT_TRUE(text) << text.error().message();
  // The source's members, then "bundled_ice", with no white space.
  std::string expected = *members;
  // The position is that of the closing brace, so the flag lands behind the source's last member.
  expected.insert(expected.size() - 1, ",\"bundled_ice\":true");
  EXPECT_EQ(*text, expected);
  auto back = sr::from_json_text(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, source);

  struct Case {
    std::string name;
    std::string text;
    std::optional<bool> bundled_ice;  // none: refused
  };
  // The closing brace is cut off so that a case can append its own members and close the object
  // itself.
  const std::string body = members->substr(0, members->size() - 1);
  // A missing flag reads as false, and its place among the members does not matter. A repeated
  // flag is refused even though each value alone would be valid, so neither silently wins.
  const std::vector<Case> cases = {
      {"missing flag", *members, false},
      {"false", body + ",\"bundled_ice\":false}", false},
      {"flag first", "{\"bundled_ice\":true," + members->substr(1), true},
      {"flag twice", body + ",\"bundled_ice\":true,\"bundled_ice\":false}", std::nullopt},
      {"flag not a boolean", body + ",\"bundled_ice\":1}", std::nullopt},
      {"not json", "{\"kind\":", std::nullopt},
      {"not an object", "[1]", std::nullopt},
      {"unknown kind", "{\"kind\":\"elsewhere\",\"bundled_ice\":true}", std::nullopt},
  };
  for (const Case& c : cases) {
    auto read = sr::from_json_text(c.text);
    // A refused case leaves here, because the checks below look into the result and need a value.
    if (!c.bundled_ice) {
      EXPECT_FALSE(read) << c.name;
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << read.error().message();
    EXPECT_EQ(read->bundled_ice, *c.bundled_ice) << c.name;
    EXPECT_EQ(read->source, source.source) << c.name;
  }
}

TEST(ScenarioResources, RoundTripIsByteIdentical) {
  const sr::SavedScenarioResources resources = sample_resources();
  auto written = sr::to_bytes(resources);
  ASSERT_TRUE(written) << written.error().message();
  auto read = sr::from_bytes(*written);
  ASSERT_TRUE(read) << read.error().message();
  // The processed rules are not compared field by field; they are covered by the byte comparison
  // at the end of the round trip.
  EXPECT_EQ(read->fixed_art_hash, resources.fixed_art_hash);
  EXPECT_EQ(read->scheduler_anim_roots, resources.scheduler_anim_roots);
  EXPECT_EQ(read->terrain, resources.terrain);
  EXPECT_EQ(read->map, resources.map);
  EXPECT_TRUE(read->map.uses_bundled_ice());
  auto again = sr::to_bytes(*read);
  ASSERT_TRUE(again) << again.error().message();
  // Equal bytes demand more than equal fields: the writer's order must not depend on how the
  // object was built, by hand or by reading.
  EXPECT_EQ(*again, *written);

  // The optional field of the snapshot: none is the single byte 0.
  EXPECT_EQ(bytes_of(std::optional<sr::SavedScenarioResources>{}), Bytes{0});
}

TEST(ScenarioResources, TruncatedAndCraftedInputsAreRefused) {
  auto written = sr::to_bytes(sample_resources());
  ASSERT_TRUE(written) << written.error().message();
  // Each proper prefix is tried, from empty to one byte short. The fixed message shows that the
  // read stops at the missing bytes and does not report some other fault from half-read data.
  for (std::size_t size = 0; size < written->size(); ++size) {
    auto read = sr::from_bytes(std::span(*written).first(size));
    ASSERT_FALSE(read) << "prefix of " << size << " bytes";
    EXPECT_EQ(read.error().message(), "unexpected end of input") << "prefix of " << size << " bytes";
  }

  // A source text that is not the JSON of a map source fails the read with
  // the decoder's message.
  const sr::SavedMapMetadata metadata = sample_resources().map;
  const Bytes good_source = text_bytes(*sr::to_json_text(metadata.source));
  Bytes bytes = bytes_of(metadata);
  // The source text starts after the eight bytes of the map hash. This is asserted first because
  // the splice below relies on that offset.
  ASSERT_TRUE(std::equal(good_source.begin(), good_source.end(), bytes.begin() + 8));
  const std::string bad = "{\"kind\":\"loose\",\"bundled_ice\":2}";
  Bytes crafted(bytes.begin(), bytes.begin() + 8);
  // The replacement carries its own length, so the text is framed correctly and what follows is
  // still found. Only its content, a 2 where a boolean belongs, can cause the refusal.
  const Bytes bad_source = text_bytes(bad);
  crafted.insert(crafted.end(), bad_source.begin(), bad_source.end());
  crafted.insert(crafted.end(), bytes.begin() + 8 + static_cast<std::ptrdiff_t>(good_source.size()), bytes.end());
  auto refused = sc::deserialize<sr::SavedMapMetadata>(crafted);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("boolean"), std::string::npos) << refused.error().message();

  // A source the writer cannot give as JSON is refused before anything is
  // written.
  sr::SavedMapMetadata unwritable;
  // The bytes FF FE are not valid UTF-8, so they cannot stand in a JSON string.
  unwritable.source.source = LoadedMapSource{LoadedMapSource::LegacyFallback{std::string("\xFF\xFE")}};
  EXPECT_FALSE(sc::serialize(unwritable));
}

TEST(ScenarioResources, CaptureSortsTheRootsAndReadsTheIceFromTheLiveTerrain) {
  rules::art_data::ArtRegistry art = rules::art_data::ArtRegistry::empty();
  // The capture sorts by unsigned byte value: B (42 hex), a (61), b (62), then the two-byte letter
  // starting with C3. A sort that ignored case or compared signed bytes would give another order
  // and so other saved bytes.
  art.scheduler_anim_types = {"b", "B", "a", "\xC3\xA9"};
  sr::SavedMapMetadata map;
  // Set to true on purpose, so that the false expected below can only come from the capture
  // overwriting it.
  map.source.bundled_ice = true;
  map.map_hash = 9;
  const rules::native_processing::processed_layers::ProcessedRulesLayers processed;

  // Without a live terrain the flag is false, whatever the metadata said.
  const sr::SavedScenarioResources without = sr::capture(processed, art, 4, plain_terrain(2, 1), map, nullptr);
  EXPECT_EQ(without.scheduler_anim_roots, (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
  EXPECT_EQ(without.fixed_art_hash, 4u);
  EXPECT_EQ(without.terrain, plain_terrain(2, 1));
  EXPECT_EQ(without.map.map_hash, 9u);
  EXPECT_FALSE(without.map.uses_bundled_ice());

  map::resolved_terrain::grid::ResolvedTerrainGrid live;
  // A live terrain without an ice catalogue also gives false; the flag turns true only once a
  // catalogue exists and is marked bundled.
  EXPECT_FALSE(sr::capture(processed, art, 4, {}, map, &live).map.uses_bundled_ice());
  live.ice_catalog.emplace().bundled = true;
  EXPECT_TRUE(sr::capture(processed, art, 4, {}, map, &live).map.uses_bundled_ice());
}

TEST(ScenarioResources, LoadChecksInOrder) {
  struct Case {
    std::string name;
    std::optional<sr::SavedScenarioResources> resources;
    std::uint64_t installed_hash;
    std::uint16_t width;
    std::uint16_t height;
    std::optional<std::string> message;  // none: admitted
  };
  // Each call starts from a new sample, so cases do not share changes.
  auto with_terrain = [](st::SavedTerrainTemplate terrain) {
    sr::SavedScenarioResources resources = sample_resources();
    resources.terrain = std::move(terrain);
    return resources;
  };
  // One cell is removed while the dimensions stay 3 x 2, which leaves 5 entries where 6 are due.
  st::SavedTerrainTemplate short_cells = plain_terrain(3, 2);
  short_cells.cells.pop_back();
  std::vector<Case> cases;
  cases.push_back({"none", std::nullopt, 0, 3, 2, "save has no bound scenario resource inputs"});
  // The art hash is compared before the terrain is looked at.
  cases.push_back({"other art", with_terrain(short_cells), 1, 3, 2, "fixed ARTMD differs from the saved game"});
  cases.push_back({"bad template", with_terrain(short_cells), 0x1122334455667788, 3, 2,
                   "saved terrain cells storage has 5 entries, expected 6"});
  // This case and the next each change one dimension, so a check that compared only width or only
  // height would admit one of them.
  cases.push_back(
      {"other width", sample_resources(), 0x1122334455667788, 4, 2, "saved terrain and scenario dimensions disagree"});
  cases.push_back(
      {"other height", sample_resources(), 0x1122334455667788, 3, 3, "saved terrain and scenario dimensions disagree"});
  cases.push_back({"admitted", sample_resources(), 0x1122334455667788, 3, 2, std::nullopt});
  for (const Case& c : cases) {
    auto checked = sr::check_for_load(c.resources, c.installed_hash, c.width, c.height);
    if (!c.message) {
      // The message is built only when the expectation fails, so the error is not touched on an
      // admitted load.
      EXPECT_TRUE(checked) << c.name << ": " << checked.error().message();
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().message(), *c.message) << c.name;
    }
  }
}

}  // namespace
