/*
 * Checks the recorded form of a room's INI pack: capture joins a pack, a mode name and an optional
 * official pin into a record, JSON carries it, and bind unpacks it again against an asset store.
 * Packs come either from a store capture or from a Sources filled by hand whose JSON becomes the
 * pack body. The failure tests spoil one part of a good pack, pin or record and compare the exact
 * message, so they also fix the stage at which a check fires.
 */
#include <gtest/gtest.h>

#include "room_store.h"
#include "rules/room_inis.h"
#include "util/base64.h"
#include "util/zlib_stream.h"

namespace {

using namespace rules::room_inis;
using room_test::base64_of;
using room_test::bytes;
using room_test::digest;
using room_test::expect_error;
using room_test::span_of;

class RecordedRoomRulesTest : public room_test::RootInisTest {
 protected:
  // Gives content to the three root slots alone. The mode and language slots get a name but stay
  // without content.
  RoomIniPack official_pack(std::string_view mode) const {
    Sources sources;
    sources.names = rules::room_inis::names({"rulesmd.ini", "artmd.ini", "aimd.ini", mode, "langrule.ini"});
    for (std::size_t i = 0; i < 3; ++i) {
      // The index follows the order of the names above, so slot 0 gets rules_, slot 1 art_ and
      // slot 2 ai_.
      const std::string& content = i == 0 ? rules_ : i == 1 ? art_ : ai_;
      sources.roots[i] = Content{Content::File{base64_of(content)}};
    }
    return RoomIniPack::of_body(sources.to_json());
  }
  // Builds a pin that agrees with the pack: the totals are copied from its manifest, and the sizes
  // and digests are taken from the same strings official_pack encodes. Tests then break the
  // agreement by changing one field.
  OfficialRuleset ruleset_of(const RoomIniPack& pack) const {
    OfficialRuleset r;
    r.version = "1";
    r.source_sha256 = pack.manifest.source_sha256;
    r.byte_length = pack.manifest.byte_length;
    r.files[0] = OfficialFile{"rulesmd.ini", rules_.size(), digest(rules_)};
    r.files[1] = OfficialFile{"artmd.ini", art_.size(), digest(art_)};
    r.files[2] = OfficialFile{"aimd.ini", ai_.size(), digest(ai_)};
    return r;
  }
  // The trailing bytes are added after compression and before base64, so they lie behind the end
  // of the zlib stream. To get surplus text inside the inflated body, pass a longer body instead.
  static std::string stream_text(std::string_view body, std::string_view trailing = "") {
    auto stream = util::zlib_stream::compress(span_of(body), 1);
    stream->insert(stream->end(), trailing.begin(), trailing.end());
    return util::base64::base64_encode(*stream);
  }
};

TEST_F(RecordedRoomRulesTest, CapturedRecordsBindBack) {
  const assets::asset_manager::AssetStore store = open_store();
  const auto pack = RoomIniPack::capture(store, "Mode.INI", false);
  ASSERT_TRUE(pack);
  const auto record = RecordedRoomRules::capture(*pack, "Mode.INI", std::nullopt);
  ASSERT_TRUE(record) << record.error().message();
  EXPECT_EQ(record->mode, "Mode.INI");
  // The parsed copy is the one bound below, which shows that the JSON text carries what bind
  // needs.
  const auto read = RecordedRoomRules::from_json(record->to_json());
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, *record);
  // A record without a pin leaves the key out instead of writing a null.
  EXPECT_EQ(record->to_json().find("official"), std::string::npos);
  const auto bound = read->bind(store);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(bound->gameplay_roots()->rules, "rulesmd.ini");
  // The record keeps the spelling Mode.INI, yet the bound room answers to mode.ini, so lookup
  // ignores case.
  EXPECT_EQ(room_test::text(bound->raw("mode.ini").bytes), "[Mode]\nA=1\n");

  // An empty mode is valid both when capturing and when binding.
  const auto empty_mode = RecordedRoomRules::capture(*RoomIniPack::capture(store, "", false), "", std::nullopt);
  ASSERT_TRUE(empty_mode);
  EXPECT_EQ(empty_mode->mode, "");
  EXPECT_TRUE(empty_mode->bind(store));
}

TEST_F(RecordedRoomRulesTest, OfficialRecordsBindAgainstTheirPin) {
  const assets::asset_manager::AssetStore store = open_store();
  const RoomIniPack pack = official_pack("");
  const OfficialRuleset ruleset = ruleset_of(pack);
  const auto record = RecordedRoomRules::capture(pack, "", ruleset);
  ASSERT_TRUE(record) << record.error().message();
  const auto read = RecordedRoomRules::from_json(record->to_json());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->official, ruleset);
  const auto bound = read->bind(store);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(room_test::text(bound->raw("RULESMD.INI").bytes), rules_);

  RecordedRoomRules edited = *record;
  // The manifest keeps its length, so pin and manifest now differ by one byte and bind refuses the
  // pair.
  ++edited.official->byte_length;
  expect_error(edited.bind(store), "recorded official ruleset changed");
  RecordedRoomRules other_file = *record;
  // The pin's totals still match the manifest here, so the failure comes from the later comparison
  // of one file, slot 2, with its own digest.
  other_file.official->files[2]->source_sha256 = digest("x");
  expect_error(other_file.bind(store), "official INI verification failed");

  OfficialRuleset off_by_one = ruleset;
  // Capture compares pin and manifest too, with a message of its own, so a disagreeing pair does
  // not become a record.
  ++off_by_one.byte_length;
  expect_error(RecordedRoomRules::capture(pack, "", off_by_one), "recorded rules disagree with the official pin");
}

TEST_F(RecordedRoomRulesTest, CaptureChecks) {
  const RoomIniPack pack = official_pack("");
  // A mode must be a bare file name ending in .ini, in upper or lower case: mode.txt has the wrong
  // ending, sub/mode.ini has a folder, MODE.INI passes. The pack's own mode slot is empty here, so
  // capture does not demand that the two agree.
  expect_error(RecordedRoomRules::capture(pack, "mode.txt", std::nullopt), "invalid recorded rules mode");
  expect_error(RecordedRoomRules::capture(pack, "sub/mode.ini", std::nullopt), "invalid recorded rules mode");
  EXPECT_TRUE(RecordedRoomRules::capture(pack, "MODE.INI", std::nullopt));
  RoomIniPack damaged = pack;
  // The body is unchanged, so its real length is one less than the manifest now claims.
  damaged.manifest.byte_length += 1;
  expect_error(RecordedRoomRules::capture(damaged, "", std::nullopt), "room INI pack differs from the advertised file");
}

TEST_F(RecordedRoomRulesTest, BindChecksBeforeAndAfterInflating) {
  const assets::asset_manager::AssetStore store = open_store();
  const RoomIniPack pack = official_pack("");
  const std::string body(pack.body_text());
  const RecordedRoomRules good = *RecordedRoomRules::capture(pack, "", std::nullopt);
  // The unchanged record must bind first; otherwise the cases below could fail for a reason other
  // than their own change.
  EXPECT_TRUE(good.bind(store));

  struct Case {
    std::function<void(RecordedRoomRules&)> change;
    std::string error;
  };
  // The first four cases fail on the record's plain fields and share one message. The others need
  // the text decoded. Surplus bytes behind the stream and two extra spaces in the inflated body
  // give the same trailing error, while a body that lost its first byte inflates but no longer
  // fits the manifest. Forty base64 characters decode to 30 bytes, which cuts the stream short.
  const std::vector<Case> cases = {
      {[](RecordedRoomRules& r) { r.manifest.byte_length = 0; }, "invalid recorded room rules"},
      {[](RecordedRoomRules& r) { r.manifest.source_sha256[0] = 'A'; }, "invalid recorded room rules"},
      {[](RecordedRoomRules& r) { r.mode = "mode.txt"; }, "invalid recorded room rules"},
      {[](RecordedRoomRules& r) { r.zlib_base64 = std::string(kMaxRecordedText + 1, 'A'); },
       "invalid recorded room rules"},
      {[&](RecordedRoomRules& r) { r.zlib_base64 = stream_text(body, "xy"); }, "trailing compressed room rules"},
      {[&](RecordedRoomRules& r) { r.zlib_base64 = stream_text(body + "  "); }, "trailing compressed room rules"},
      {[&](RecordedRoomRules& r) { r.zlib_base64 = stream_text(body.substr(1)); },
       "room INI pack differs from the advertised file"},
      {[&](RecordedRoomRules& r) { r.zlib_base64 = stream_text(body).substr(0, 40); }, "the zlib stream ends early"},
      {[](RecordedRoomRules& r) { r.zlib_base64 = "%%%%"; }, "Invalid base64 character: '%'"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A fresh copy for each case keeps one change from leaking into the next.
    RecordedRoomRules record = good;
    cases[i].change(record);
    expect_error(record.bind(store), cases[i].error);
  }
  // The longest accepted text passes the length check (and fails later).
  RecordedRoomRules longest = good;
  // This is one character shorter than the rejected text above, so the limit itself is allowed.
  // The test only asks for a different message, not for a particular one.
  longest.zlib_base64 = std::string(kMaxRecordedText, 'A');
  const auto result = longest.bind(store);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message(), "invalid recorded room rules");
}

TEST_F(RecordedRoomRulesTest, RecordedRootsMustBeRoomIniNames) {
  const assets::asset_manager::AssetStore store = open_store();
  Sources sources;
  // The name rules lacks the .ini ending. Capture lets it through, and bind is the step that
  // refuses it.
  sources.names = {"rules", "artmd.ini", "aimd.ini", "", "langrule.ini"};
  const RoomIniPack pack = RoomIniPack::of_body(sources.to_json());
  const auto record = RecordedRoomRules::capture(pack, "", std::nullopt);
  ASSERT_TRUE(record);
  expect_error(record->bind(store), "invalid recorded gameplay roots");
}

TEST_F(RecordedRoomRulesTest, JsonReading) {
  // The digest and length need not describe the text: parsing checks the shape of the JSON and
  // leaves the content to bind.
  const std::string manifest = RoomIniManifest{digest("x"), 3}.to_json();
  const auto plain = RecordedRoomRules::from_json("{\"manifest\":" + manifest + ",\"mode\":\"\",\"zlib_base64\":\"\"}");
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_FALSE(plain->official);
  const auto null_official = RecordedRoomRules::from_json("{\"manifest\":" + manifest +
                                                          ",\"mode\":\"\",\"official\":null,\"zlib_base64\":\"\"}");
  ASSERT_TRUE(null_official);
  EXPECT_FALSE(null_official->official);
  // A record may also be an array in the field order manifest, mode, official, zlib_base64. The
  // null has to stand in third place so that the text lands in the fourth.
  const auto positional = RecordedRoomRules::from_json("[" + manifest + ",\"m.ini\",null,\"abc\"]");
  ASSERT_TRUE(positional) << positional.error().message();
  EXPECT_EQ(positional->zlib_base64, "abc");

  struct Case {
    std::string json;
    std::string error;
  };
  // Manifest, mode and zlib_base64 are required, and official may be left out. Unknown and
  // repeated fields are errors, not ignored.
  const Case cases[] = {
      {"{\"manifest\":" + manifest + ",\"mode\":\"\"}", "missing field `zlib_base64`"},
      {"{\"mode\":\"\",\"zlib_base64\":\"\"}", "missing field `manifest`"},
      {"{\"manifest\":" + manifest + ",\"zlib_base64\":\"\"}", "missing field `mode`"},
      {"{\"manifest\":" + manifest + ",\"mode\":\"\",\"zlib_base64\":\"\",\"extra\":1}",
       "unknown field `extra`, expected one of `manifest`, `mode`, `official`, `zlib_base64`"},
      {"{\"manifest\":" + manifest + ",\"mode\":\"\",\"mode\":\"\",\"zlib_base64\":\"\"}", "duplicate field `mode`"},
      {"3", "invalid type: integer `3`, expected struct RecordedRoomRules"},
  };
  for (const Case& c : cases) {
    const auto result = RecordedRoomRules::from_json(c.json);
    ASSERT_FALSE(result) << c.json;
    EXPECT_EQ(result.error().message(), c.error);
  }
}

}  // namespace
