/*
 * Tests the official ruleset, a record that pins INI files by name, length and digest in five
 * slots, together with the length and digest of the JSON pack that holds their contents. The
 * fixture derives the pack and the pins from the same three texts, so a plain ruleset is
 * consistent and each test breaks one thing at a time. A pack can come from local files, from a
 * download or from a cache, and each route has to end in the pinned pack. Validation, the names of
 * the slots and the JSON form of the record are tested on their own.
 */
#include <gtest/gtest.h>

#include <map>

#include "room_store.h"
#include "rules/room_inis.h"

namespace {

using namespace rules::room_inis;
using room_test::base64_of;
using room_test::bytes;
using room_test::digest;
using room_test::expect_error;
using room_test::span_of;

// Length and digest are both taken from the content, so the pin fits exactly that text.
OfficialFile pin(std::string name, std::string_view content) {
  return OfficialFile{std::move(name), content.size(), digest(content)};
}

// A cache of the tests' own: entries by folder and digest.
class MemoryCache final : public OfficialRulesetCacheStore {
 public:
  // A wrong length looks the same as a missing entry. The digest serves only as a key and the
  // stored bytes are not hashed again, so a damaged entry of the right length reaches the caller,
  // which has to check it.
  std::optional<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& folder, std::string_view sha256,
                                                      std::uint64_t expected_length) const override {
    // Counted before the lookup, so that misses count as well; the last cache test relies on this
    // to show that no read was tried.
    ++reads;
    const auto found = entries.find(folder.string() + "/" + std::string(sha256));
    if (found == entries.end() || found->second.size() != expected_length) return std::nullopt;
    return found->second;
  }
  util::Result<void> store_verified_bytes(const std::filesystem::path& folder, std::string_view sha256,
                                          std::span<const std::uint8_t> bytes) const override {
    // This folder name stands for a cache that cannot be written.
    if (folder == "unwritable") return util::fail("cache is locked");
    entries[folder.string() + "/" + std::string(sha256)] = {bytes.begin(), bytes.end()};
    return {};
  }
  // Mutable because the store interface has const methods, even for writing.
  mutable std::map<std::string, std::vector<std::uint8_t>> entries;
  mutable int reads = 0;
};

class OfficialRulesetTest : public room_test::RoomStoreTest {
 protected:
  const std::string rules_ = "[General]\nName=Official\n";
  const std::string art_ = "[Tank]\nImage=TANK\n";
  const std::string ai_ = "[AI]\nX=1\n";

  // The pinned body of the three files for the mode.
  std::string body_for(std::string_view mode) const {
    // The mode name goes into the list of names, but only slots 0 to 2 get content. The JSON, and
    // with it the digest, therefore changes with the mode even though the files stay the same.
    Sources sources;
    sources.names = rules::room_inis::names({"rulesmd.ini", "artmd.ini", "aimd.ini", mode, "langrule.ini"});
    sources.roots[0] = Content{Content::File{base64_of(rules_)}};
    sources.roots[1] = Content{Content::File{base64_of(art_)}};
    sources.roots[2] = Content{Content::File{base64_of(ai_)}};
    return sources.to_json();
  }
  OfficialRuleset ruleset(std::string_view mode = "") const {
    OfficialRuleset r;
    r.version = "du-1.0";
    const std::string body = body_for(mode);
    // The outer pin covers the exact JSON text, not the files one by one, so any change in how the
    // sources are written out changes it.
    r.source_sha256 = digest(body);
    r.byte_length = body.size();
    r.files[0] = pin("rulesmd.ini", rules_);
    r.files[1] = pin("artmd.ini", art_);
    r.files[2] = pin("aimd.ini", ai_);
    return r;
  }
};

TEST_F(OfficialRulesetTest, ValidationChecksInOrder) {
  EXPECT_TRUE(ruleset().validate(""));
  struct Case {
    std::function<void(OfficialRuleset&)> change;
    std::string mode;
    std::string error;  // empty: valid
  };
  const std::string inv = "invalid official ruleset";
  const std::string gameplay = "invalid official gameplay INI";
  // Limits are tested on both sides: a version of 48 characters passes and 49 fails, and a pack of
  // 8,388,608 bytes (8 MiB) passes and one more byte fails. Pinned names must be in lower case,
  // while the mode argument may be "MODE.INI" for a pin named "mode.ini". An empty slot 0 gives a
  // different error from an empty slot 1 or 2, since slot 0 also settles which names the others
  // must have.
  const std::vector<Case> cases = {
      {[](OfficialRuleset& r) { r.version = std::string(48, 'a'); }, "", ""},
      {[](OfficialRuleset& r) { r.version = std::string(49, 'a'); }, "", inv},
      {[](OfficialRuleset& r) { r.version = ""; }, "", inv},
      {[](OfficialRuleset& r) { r.version = "Du"; }, "", inv},
      {[](OfficialRuleset& r) { r.version = "du_1"; }, "", inv},
      {[](OfficialRuleset& r) { r.version = ".."; }, "", inv},
      {[](OfficialRuleset& r) { r.version = "1..2"; }, "", ""},
      {[](OfficialRuleset& r) { r.byte_length = 8'388'608; }, "", ""},
      {[](OfficialRuleset& r) { r.byte_length = 0; }, "", inv},
      {[](OfficialRuleset& r) { r.byte_length = 8'388'609; }, "", inv},
      {[](OfficialRuleset& r) {
         // An upper-case digest is refused. The cast to unsigned char is needed because toupper is
         // undefined for negative char values.
         for (char& c : r.source_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       "", inv},
      {[](OfficialRuleset& r) { r.files[0]->name = "RULESMD.INI"; }, "", gameplay},
      {[](OfficialRuleset& r) { r.files[0].reset(); }, "", gameplay},
      {[](OfficialRuleset& r) { r.files[1]->name = "art.ini"; }, "", gameplay},
      {[](OfficialRuleset& r) { r.files[1].reset(); }, "", "missing official gameplay INI"},
      {[](OfficialRuleset& r) { r.files[2].reset(); }, "", "missing official gameplay INI"},
      {[](OfficialRuleset& r) { r.files[3] = pin("mode.ini", "[M]\n"); }, "", gameplay},
      {[](OfficialRuleset& r) { r.files[3] = pin("mode.ini", "[M]\n"); }, "MODE.INI", ""},
      {[](OfficialRuleset& r) { r.files[3] = pin("MODE.INI", "[M]\n"); }, "MODE.INI", gameplay},
      {[](OfficialRuleset& r) { r.files[3] = pin("sub/mode.ini", "[M]\n"); }, "sub/mode.ini", gameplay},
      {[](OfficialRuleset& r) { r.files[4] = pin("langrule.ini", "[L]\n"); }, "", ""},
      {[](OfficialRuleset& r) { r.files[2]->byte_length = 0; }, "", gameplay},
      {[](OfficialRuleset& r) {
         // The three lengths add up to 16,777,216 bytes (16 MiB), exactly the limit for all files
         // together.
         r.files[0]->byte_length = 8'388'608;
         r.files[1]->byte_length = 8'388'600;
         r.files[2]->byte_length = 8;
       },
       "", ""},
      {[](OfficialRuleset& r) {
         // One byte more than the case before, so only the sum is out of range.
         r.files[0]->byte_length = 8'388'608;
         r.files[1]->byte_length = 8'388'600;
         r.files[2]->byte_length = 9;
       },
       "", "official gameplay INIs exceed limit"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case changes its own copy, so no change carries over to the next one.
    OfficialRuleset r = ruleset();
    cases[i].change(r);
    const auto result = r.validate(cases[i].mode);
    if (cases[i].error.empty()) {
      EXPECT_TRUE(result) << i << ": " << result.error().message();
    } else {
      ASSERT_FALSE(result) << i;
      EXPECT_EQ(result.error().message(), cases[i].error) << i;
    }
  }
}

TEST_F(OfficialRulesetTest, NamesAndGameplayRoots) {
  OfficialRuleset r = ruleset();
  // The mode name comes back in lower case.
  EXPECT_EQ(*r.names("Mode.INI"), (SlotNames{"rulesmd.ini", "artmd.ini", "aimd.ini", "mode.ini", "langrule.ini"}));
  util::ini_roots::IniRoots roots;
  // Root names are compared with the pins without regard to letter case.
  roots.art = "ARTMD.INI";
  EXPECT_TRUE(r.matches_gameplay_roots(roots));
  EXPECT_FALSE(r.matches_gameplay_roots(util::ini_roots::IniRoots::du2()));
  // Only slot 0 changes here; slots 1 and 2 still hold the "md" names. Both names() and the root
  // check go by slot 0, so the whole set switches to the plain names.
  r.files[0] = pin("rules.ini", rules_);
  EXPECT_EQ((*r.names(""))[2], "ai.ini");
  EXPECT_TRUE(r.matches_gameplay_roots(util::ini_roots::IniRoots::du2()));
  // The pinned name itself must match exactly: in upper case it belongs to neither set, so there
  // are no names to return.
  r.files[0]->name = "RULES.INI";
  EXPECT_FALSE(r.matches_gameplay_roots(util::ini_roots::IniRoots::du2()));
  EXPECT_FALSE(r.names(""));
  EXPECT_EQ(r.manifest(), (RoomIniManifest{r.source_sha256, r.byte_length}));
}

TEST_F(OfficialRulesetTest, LocalPacksFromShippedOrStoredCopies) {
  // The installed rulesmd.ini has other text than the pin, and only the loose copy fits. A pack
  // can be built only if the search gets past the copy that does not match.
  install({{"rulesmd.ini", bytes("[General]\nName=Retail\n")}, {"artmd.ini", bytes(art_)}, {"aimd.ini", bytes(ai_)}});
  loose_file("rulesmd.ini", rules_);
  const assets::asset_manager::AssetStore store = open_store();
  const OfficialRuleset r = ruleset();
  // There are three outcomes: an error, a success without a pack when the local files do not fit
  // the pins, and a success with one. Hence the two assertions before the pack is used.
  const auto pack = r.local_pack(store, "");
  ASSERT_TRUE(pack) << pack.error().message();
  ASSERT_TRUE(*pack);
  EXPECT_EQ((*pack)->manifest, r.manifest());
  EXPECT_EQ(room_test::text((*pack)->body.as_slice()), body_for(""));

  // Each file still fits its pin, but the mode name is part of the pack's JSON, so the finished
  // body no longer has the pinned digest. That is an error, not a missing pack.
  const auto other_mode = r.local_pack(store, "mode.ini");
  ASSERT_FALSE(other_mode);
  EXPECT_EQ(other_mode.error().message(), "room INI pack differs from the advertised file");

  // A wrong length, a wrong digest and a pinned file that is not there each give a success without
  // a pack.
  OfficialRuleset longer = r;
  ++longer.files[0]->byte_length;
  EXPECT_FALSE(*longer.local_pack(store, ""));
  OfficialRuleset other = r;
  other.files[1]->source_sha256 = digest("other");
  EXPECT_FALSE(*other.local_pack(store, ""));
  OfficialRuleset missing = r;
  missing.files[4] = pin("langrule.ini", "[L]\n");
  EXPECT_FALSE(*missing.local_pack(store, ""));
  // An invalid record is an error, in contrast to the three cases above.
  OfficialRuleset invalid = r;
  invalid.version = "";
  EXPECT_FALSE(invalid.local_pack(store, ""));
}

TEST_F(OfficialRulesetTest, DownloadsAreVerifiedAgainstEveryPin) {
  const OfficialRuleset r = ruleset();
  const std::string body = body_for("");
  const auto pack = r.verify_download(span_of(body), "");
  ASSERT_TRUE(pack) << pack.error().message();
  EXPECT_EQ(pack->manifest, r.manifest());

  // Pins the changed sources anew by digest and length, so that they pass the check of the whole
  // body and the checks of the contents have to refuse them. Without this, each case would stop at
  // the first digest. The pack is dropped and only the error is kept.
  auto verified = [&](const Sources& sources, std::string_view mode = "") {
    const std::string text = sources.to_json();
    OfficialRuleset pinned = r;
    pinned.source_sha256 = digest(text);
    pinned.byte_length = text.size();
    auto result = pinned.verify_download(span_of(text), mode);
    return result ? util::Result<void>() : util::Result<void>(std::unexpected(result.error()));
  };
  const Sources base = *Sources::from_json(body);
  Sources modded = base;
  modded.mod_rules = true;
  expect_error(verified(modded), "unexpected official rules sources");
  Sources included = base;
  included.includes.emplace("a.ini", Content{Content::File{""}});
  expect_error(verified(included), "unexpected official rules sources");
  // The sources are unchanged, but their name list was made without a mode and so does not fit
  // this one.
  expect_error(verified(base, "mode.ini"), "unexpected official rules sources");
  Sources extra = base;
  // Slot 4 has content but no pin; the next case is the reverse, a pin without content.
  extra.roots[4] = Content{Content::File{""}};
  expect_error(verified(extra), "unexpected official INI");
  Sources lacking = base;
  lacking.roots[2].reset();
  expect_error(verified(lacking), "unexpected official INI");
  Sources retail = base;
  // The digest is the right one, yet a download must carry the file itself and not a reference to
  // a retail copy.
  retail.roots[1] = Content{Content::Retail{digest(art_)}};
  expect_error(verified(retail), "unexpected official INI");
  Sources changed = base;
  // The text has the same length as the pinned one, so only the digest can tell them apart.
  changed.roots[2] = Content{Content::File{base64_of("[AI]\nX=2\n")}};
  expect_error(verified(changed), "official INI verification failed");

  std::string damaged = body;
  // Flips one bit and keeps the length. The original pins are used here, so the check of the whole
  // body refuses it.
  damaged[10] ^= 1;
  const auto refused = r.verify_download(span_of(damaged), "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "room INI pack differs from the advertised file");
}

TEST_F(OfficialRulesetTest, CachedAndCachingDownloads) {
  const OfficialRuleset r = ruleset();
  const std::string body = body_for("");
  MemoryCache cache;
  EXPECT_FALSE(r.cached_pack(cache, "cache", ""));
  ASSERT_TRUE(r.verify_and_cache_download(cache, span_of(body), "", std::filesystem::path("cache")));
  const auto cached = r.cached_pack(cache, "cache", "");
  ASSERT_TRUE(cached);
  EXPECT_EQ(room_test::text(cached->body.as_slice()), body);

  std::string damaged = body;
  damaged[5] ^= 1;
  // Put straight into the map under the right key and with the right length, so the cache hands it
  // out and cached_pack itself has to notice the damage.
  cache.entries["cache/" + r.source_sha256] = {damaged.begin(), damaged.end()};
  EXPECT_FALSE(r.cached_pack(cache, "cache", ""));

  // A failed write to the cache does not fail a good download, and without a folder the pack is
  // verified but not stored. A damaged body is refused whatever the folder.
  EXPECT_TRUE(r.verify_and_cache_download(cache, span_of(body), "", std::filesystem::path("unwritable")));
  EXPECT_TRUE(r.verify_and_cache_download(cache, span_of(body), "", std::nullopt));
  EXPECT_FALSE(r.verify_and_cache_download(cache, span_of(damaged), "", std::filesystem::path("cache")));

  // A ruleset that does not validate never names a cache entry.
  OfficialRuleset hostile = r;
  hostile.source_sha256 = "../../escape";
  // An unchanged count shows that the record was refused before the cache was asked, and so before
  // its digest became part of a key.
  const int reads = cache.reads;
  EXPECT_FALSE(hostile.cached_pack(cache, "cache", ""));
  EXPECT_EQ(cache.reads, reads);
}

TEST_F(OfficialRulesetTest, JsonForm) {
  OfficialRuleset r = ruleset();
  r.files[4] = pin("langrule.ini", "[L]\n");
  const std::string text = r.to_json();
  // Fixes the order of the fields: the first 28 characters end inside the name of the second one.
  EXPECT_EQ(text.substr(0, 28), "{\"version\":\"du-1.0\",\"source_");
  EXPECT_NE(text.find("[{\"name\":\"rulesmd.ini\",\"byte_length\":" + std::to_string(rules_.size()) +
                      ",\"source_sha256\":\"" + digest(rules_) + "\"},"),
            std::string::npos);
  // The empty slot 3 is written as null, which keeps langrule.ini at position 4.
  EXPECT_NE(text.find(",null,{\"name\":\"langrule.ini\""), std::string::npos);
  EXPECT_EQ(*OfficialRuleset::from_json(text), r);
  // Records may also be arrays with their fields in order, both the ruleset and each file. Reading
  // does not validate: slots 1 and 2 are null here, which validate() would refuse.
  const std::string positional = "[\"v\",\"" + digest("x") + "\",5,[[\"rulesmd.ini\",1,\"d\"],null,null,null,null]]";
  const auto read = OfficialRuleset::from_json(positional);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->files[0]->name, "rulesmd.ini");

  struct Case {
    std::string json;
    std::string error;
  };
  // The array of files must have exactly five entries, and too few and too many give different
  // messages. Unknown fields are refused, not skipped.
  const Case cases[] = {
      {"{\"version\":\"v\",\"source_sha256\":\"d\",\"byte_length\":1,\"files\":[null,null,null,null]}",
       "invalid length 4, expected an array of length 5"},
      {"{\"version\":\"v\",\"source_sha256\":\"d\",\"byte_length\":1,\"files\":[null,null,null,null,null,null]}",
       "invalid length 6, expected fewer elements in array"},
      {"{\"version\":\"v\",\"source_sha256\":\"d\",\"byte_length\":1,\"files\":[null,null,null,null,null],\"x\":1}",
       "unknown field `x`, expected one of `version`, `source_sha256`, `byte_length`, `files`"},
      {"{\"version\":\"v\",\"source_sha256\":\"d\",\"byte_length\":1,\"files\":[7,null,null,null,null]}",
       "invalid type: integer `7`, expected struct OfficialFile"},
      {"true", "invalid type: boolean `true`, expected struct OfficialRuleset"},
  };
  for (const Case& c : cases) {
    const auto result = OfficialRuleset::from_json(c.json);
    ASSERT_FALSE(result) << c.json;
    EXPECT_EQ(result.error().message(), c.error);
  }
}

}  // namespace
