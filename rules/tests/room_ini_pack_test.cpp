/*
 * Checks how the gameplay INIs of an opened asset store are captured into a pack, and how that
 * pack is named, described and read back. RoomIniPack::capture takes a store, a mode name and a
 * computers flag, turns each root and include into a Content, and yields a body with a manifest
 * that verifies it. Sources is the parsed form of the body, and the capture tests compare it after
 * a trip through its JSON text. Limits are tested on both sides, in the reader and in the capture,
 * and most refusals are pinned by their exact message.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "room_store.h"
#include "rules/room_inis.h"
#include "util/base64.h"

namespace {

using namespace rules::room_inis;
using room_test::base64_of;
using room_test::bytes;
using room_test::digest;
using room_test::OnyxSetting;
using room_test::span_of;
using room_test::text;

TEST(RoomIniNames, DependencyAndIniNameRules) {
  struct Case {
    std::string name;
    bool dependency;
    bool ini;
    bool root;
  };
  // The three rules nest: a root name is also an INI name, and an INI name is also a dependency
  // name. A subfolder costs the root status, and an extension other than lower-case ".ini" costs
  // the INI status. Reserved names are matched with case, so "spawn.ini" is refused but
  // "Spawn.ini" passes. The length limit counts the extension: 236 + 4 = 240 bytes pass, 241 do
  // not. Bytes C2 85 are the UTF-8 form of a control character and are refused, while the accented
  // letter C3 A9 is allowed.
  const std::vector<Case> cases = {
      {"rulesmd.ini", true, true, true},
      {"sub/rules.ini", true, true, false},
      {"notes.txt", true, false, false},
      {"a.INI", true, false, false},
      {".ini", false, false, false},
      {"", false, false, false},
      {"/a.ini", false, false, false},
      {"a//b.ini", false, false, false},
      {"../a.ini", false, false, false},
      {".hidden/a.ini", false, false, false},
      {"dir./a.ini", false, false, false},
      {"dir /a.ini", false, false, false},
      {"a.ini.", false, false, false},
      {"a\\b.ini", false, false, false},
      {"c:a.ini", false, false, false},
      {"a\"b.ini", false, false, false},
      {"a?.ini", false, false, false},
      {"a|b.ini", false, false, false},
      {"a\x01.ini", false, false, false},
      {"a\x7f.ini", false, false, false},
      {"a\xC2\x85.ini", false, false, false},
      {"caf\xC3\xA9.ini", true, true, true},
      {"spawn.ini", false, false, false},
      {"x/settings.ini", false, false, false},
      {"du2md.ini", false, false, false},
      {"Spawn.ini", true, true, true},
      {std::string(236, 'a') + ".ini", true, true, true},
      {std::string(237, 'a') + ".ini", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dependency_name(c.name), c.dependency) << c.name;
    EXPECT_EQ(ini_name(c.name), c.ini) << c.name;
    EXPECT_EQ(root_name(c.name), c.root) << c.name;
  }
  // Slots keep their position, so an empty name stays as an empty slot while the others are
  // lowered to a common case.
  EXPECT_EQ(names({"RulesMD.INI", "artmd.ini", "AI.ini", "", "LANGRULE.ini"}),
            (SlotNames{"rulesmd.ini", "artmd.ini", "ai.ini", "", "langrule.ini"}));
}

TEST(RoomIniManifest, ValidityAndVerification) {
  const std::string body = "{\"a\":1}";
  const RoomIniManifest manifest = RoomIniManifest::of(span_of(body));
  EXPECT_TRUE(manifest.valid());
  EXPECT_TRUE(manifest.verify(span_of(body)));

  struct Case {
    RoomIniManifest manifest;
    bool valid;
  };
  // A valid manifest needs a length from 1 to 8,388,608 (8 MiB) and a digest of exactly 64
  // lower-case hex digits; each refused row breaks one of these rules.
  const Case cases[] = {
      {{digest("x"), 0}, false},          {{digest("x"), 1}, true},           {{digest("x"), 8'388'608}, true},
      {{digest("x"), 8'388'609}, false},  {{std::string(64, 'A'), 5}, false}, {{std::string(63, 'a'), 5}, false},
      {{std::string(64, 'g'), 5}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.manifest.valid(), c.valid) << c.manifest.to_json();

  // Same length as the first body, so the digest alone has to reveal the change.
  const std::string changed = "{\"a\":2}";
  const auto mismatch = manifest.verify(span_of(changed));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(), "room INI pack differs from the advertised file");
  // Here the digest is right and the length is one too many: both must agree with the bytes.
  RoomIniManifest longer = manifest;
  ++longer.byte_length;
  EXPECT_FALSE(longer.verify(span_of(body)));
  // The upper-case digest names the same hash, yet it is refused because the digest must be lower
  // case.
  RoomIniManifest upper = manifest;
  for (char& c : upper.source_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(upper.verify(span_of(body)));

  const std::string big(8'388'608, 'x');
  EXPECT_TRUE(RoomIniManifest::of(span_of(big)).verify(span_of(big)));
  // One byte past the limit fails even though the manifest was made from these very bytes, so
  // verify applies the size limit as well as the comparison.
  const std::string bigger(8'388'609, 'x');
  EXPECT_FALSE(RoomIniManifest::of(span_of(bigger)).verify(span_of(bigger)));
}

TEST(RoomIniManifest, JsonForms) {
  const RoomIniManifest manifest{digest("x"), 42};
  const std::string text = manifest.to_json();
  EXPECT_EQ(text, "{\"source_sha256\":\"" + digest("x") + "\",\"byte_length\":42}");
  EXPECT_EQ(*RoomIniManifest::from_json(text), manifest);
  // Besides the keyed object, the reader takes a plain array with the values in field order:
  // digest, then length.
  EXPECT_EQ(*RoomIniManifest::from_json("[\"" + digest("x") + "\", 42]"), manifest);

  std::stringstream stream;
  ASSERT_TRUE(manifest.write_json(stream));
  EXPECT_EQ(*RoomIniManifest::read_json(stream), manifest);
  std::stringstream huge(std::string(kManifestTextLimit + 1, ' '));
  EXPECT_FALSE(RoomIniManifest::read_json(huge));

  struct Case {
    std::string json;
    std::string error;
  };
  // These rows are about shape: keys, types and element counts. The digest "a" is far too short
  // for valid(), but the message reported is still the one for the shape error.
  const Case cases[] = {
      {"{\"source_sha256\":\"a\"}", "missing field `byte_length`"},
      {"{\"source_sha256\":\"a\",\"byte_length\":1,\"byte_length\":2}", "duplicate field `byte_length`"},
      {"{\"source_sha256\":\"a\",\"byte_length\":1,\"x\":2}",
       "unknown field `x`, expected `source_sha256` or `byte_length`"},
      {"5", "invalid type: integer `5`, expected struct RoomIniManifest"},
      {"[\"a\"]", "invalid length 1, expected struct RoomIniManifest with 2 elements"},
      {"[\"a\",1,2]", "invalid length 3, expected fewer elements in array"},
      {"{\"source_sha256\":\"a\",\"byte_length\":-1}", "invalid value: integer `-1`, expected u64"},
      {"{\"source_sha256\":7,\"byte_length\":1}", "invalid type: integer `7`, expected a string"},
  };
  for (const Case& c : cases) {
    const auto read = RoomIniManifest::from_json(c.json);
    ASSERT_FALSE(read) << c.json;
    EXPECT_EQ(read.error().message(), c.error) << c.json;
  }
  // For truncated text and for 100 nested arrays the test asks for a failure without pinning the
  // message.
  EXPECT_FALSE(RoomIniManifest::from_json("{\"source_sha256\":"));
  EXPECT_FALSE(RoomIniManifest::from_json(std::string(100, '[') + std::string(100, ']')));
}

TEST(RoomIniContent, CapturesChangesAsCompactlyAsItCan) {
  // The shipped text is 4490 bytes, long enough for an edit to be far smaller than a full copy.
  std::string shipped;
  for (int i = 0; i < 200; ++i) shipped += "[Section" + std::to_string(i) + "]\nKey=Value\n";
  std::string middle = shipped;
  // Overwrites the three bytes at offset 2245, "02]" in "[Section102]". Both the first and the
  // last of them differ from the new text, so the common prefix is 2245 bytes, the common suffix
  // 2242, and exactly "XYZ" is left as data: 2245 + 2242 + 3 = 4490.
  middle.replace(shipped.size() / 2, 3, "XYZ");
  const Content edit = Content::capture(span_of(middle), span_of(shipped));
  const auto* as_edit = std::get_if<Content::Edit>(&edit.value);
  ASSERT_TRUE(as_edit);
  EXPECT_EQ(as_edit->base, digest(shipped));
  EXPECT_EQ(as_edit->prefix + as_edit->suffix + 3, middle.size());
  EXPECT_EQ(text(*util::base64::base64_decode(as_edit->data)), "XYZ");

  // Both texts end in a newline, but the prefix is counted first and already covers all of the
  // shipped text. No byte may be claimed twice, so nothing is left for the suffix.
  const std::string longer = shipped + "[Tail]\nA=1\n";
  const Content tail = Content::capture(span_of(longer), span_of(shipped));
  ASSERT_TRUE(std::holds_alternative<Content::Edit>(tail.value));
  EXPECT_EQ(std::get<Content::Edit>(tail.value).suffix, 0u);
  EXPECT_EQ(std::get<Content::Edit>(tail.value).prefix, shipped.size());

  // At 50 bytes the whole file is just 68 base64 characters, while an edit would have to carry a
  // 64-character base digest plus two counts and its data. The full copy wins.
  const std::string small(50, 'a');
  std::string small_changed = small;
  small_changed[25] = 'b';
  EXPECT_EQ(Content::capture(span_of(small_changed), span_of(small)),
            (Content{Content::File{base64_of(small_changed)}}));
  // Identical bytes need no more than their digest. Without a shipped copy there is nothing to
  // refer to, so the same bytes travel whole.
  EXPECT_EQ(Content::capture(span_of(small), span_of(small)), (Content{Content::Retail{digest(small)}}));
  EXPECT_EQ(Content::capture(span_of(small), std::nullopt), (Content{Content::File{base64_of(small)}}));
}

// Uses all four content kinds, an empty file and two unset roots. The includes are added out of
// order on purpose: the exact text expected below lists "a.txt" before "sub/b.ini", so the output
// is sorted by name.
Sources sample_sources() {
  Sources sources;
  sources.names = {"rulesmd.ini", "artmd.ini", "aimd.ini", "", "langrule.ini"};
  sources.roots[0] = Content{Content::Retail{digest("r")}};
  sources.roots[1] = Content{Content::Edit{digest("a"), 200, 3, "QUJD"}};
  sources.roots[2] = Content{Content::File{"QUJD"}};
  sources.includes.emplace("sub/b.ini", Content{Content::File{""}});
  sources.includes.emplace("a.txt", Content{Content::Installed{digest("t")}});
  sources.mod_rules = true;
  return sources;
}

TEST(RoomIniSources, JsonRoundTripAndExactText) {
  const Sources sources = sample_sources();
  const std::string text = sources.to_json();
  EXPECT_EQ(text,
            "{\"version\":1,\"names\":[\"rulesmd.ini\",\"artmd.ini\",\"aimd.ini\",\"\",\"langrule.ini\"],"
            "\"roots\":[{\"retail\":\"" +
                digest("r") + "\"},{\"edit\":{\"base\":\"" + digest("a") +
                "\",\"prefix\":200,\"suffix\":3,\"data\":\"QUJD\"}},{\"file\":\"QUJD\"},null,null],"
                "\"includes\":{\"a.txt\":{\"installed\":\"" +
                digest("t") + "\"},\"sub/b.ini\":{\"file\":\"\"}},\"mod_rules\":true}");
  EXPECT_EQ(*Sources::from_json(text), sources);
  // The array form follows the field order of the object: version, names, roots, includes,
  // mod_rules.
  const std::string positional =
      "[1,[\"rulesmd.ini\",\"artmd.ini\",\"aimd.ini\",\"\",\"langrule.ini\"],"
      "[null,null,null,null,null],{},false]";
  const auto read = Sources::from_json(positional);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->includes.empty());
}

TEST(RoomIniSources, ReadersRefuseWhatNoPeerWrites) {
  const std::string names = "\"names\":[\"r.ini\",\"a.ini\",\"i.ini\",\"\",\"langrule.ini\"],";
  const std::string roots = "\"roots\":[null,null,null,null,null],";
  // Everything but the includes and the first root is fixed and valid, so an error can be traced
  // to the part a case passes in.
  auto body = [&](const std::string& includes, const std::string& root0 = "null") {
    return "{\"version\":1," + names + "\"roots\":[" + root0 + ",null,null,null,null],\"includes\":" + includes +
           ",\"mod_rules\":false}";
  };
  // The 1025 names are valid and distinct, so it is their number that gets the map refused.
  std::string many = "{";
  for (int i = 0; i < 1025; ++i) many += (i ? "," : "") + ("\"f" + std::to_string(i) + ".ini\":{\"file\":\"\"}");
  many += "}";
  struct Case {
    std::string json;
    std::string error;
  };
  const std::string include_error = "invalid or duplicate room INI include";
  // Include keys are held to a stricter rule than dependency_name: "A.ini" is refused for its
  // capital, and a repeated key is an error instead of replacing the earlier entry. Version 300
  // fails because a u8 ends at 255, before any question of which versions are supported.
  const std::vector<Case> cases = {
      {body(many), include_error},
      {body("{\"../a.ini\":{\"file\":\"\"}}"), include_error},
      {body("{\"a.ini\":{\"file\":\"\"},\"a.ini\":{\"file\":\"\"}}"), include_error},
      {body("{\"A.ini\":{\"file\":\"\"}}"), include_error},
      {body("{\"./a.ini\":{\"file\":\"\"}}"), include_error},
      {body("[]"), "invalid type: sequence, expected bounded gameplay INI includes"},
      {body("{}", "{\"retail\":\"" + std::string(64, 'A') + "\"}"),
       "invalid value: string \"" + std::string(64, 'A') + "\", expected a lower-case SHA-256 digest"},
      {body("{}", "{\"zip\":\"\"}"), "unknown variant `zip`, expected one of `retail`, `edit`, `file`, `installed`"},
      {body("{}", "{\"file\":\"\",\"retail\":\"\"}"), "invalid value: map, expected map with a single key"},
      {body("{}", "5"), "invalid type: integer `5`, expected variant identifier"},
      {body("{}", "\"file\""), "invalid type: unit variant, expected newtype variant"},
      {body("{}", "{\"edit\":[\"" + digest("x") + "\",1]}"),
       "invalid length 2, expected struct variant Content::Edit with 4 elements"},
      {body("{}", "{\"edit\":7}"), "invalid type: integer `7`, expected struct variant Content::Edit"},
      {"{\"version\":300," + names + roots + "\"includes\":{},\"mod_rules\":false}",
       "invalid value: integer `300`, expected u8"},
      {"{\"version\":1,\"names\":[\"a\"]," + roots + "\"includes\":{},\"mod_rules\":false}",
       "invalid length 1, expected an array of length 5"},
      {"{\"version\":1," + names + roots + "\"includes\":{}}", "missing field `mod_rules`"},
      {"7", "invalid type: integer `7`, expected struct Sources"},
  };
  for (const Case& c : cases) {
    const auto read = Sources::from_json(c.json);
    // The first case holds over a thousand includes, so failure output is cut to 200 characters.
    ASSERT_FALSE(read) << c.json.substr(0, 200);
    EXPECT_EQ(read.error().message(), c.error) << c.json.substr(0, 200);
  }
}

class RoomIniCaptureTest : public room_test::RootInisTest {
 protected:
  // Returns what a reader would get, parsed from the body text, so each capture test also
  // exercises the JSON form. A failed capture is recorded with ADD_FAILURE and gives empty
  // Sources, because gtest's ASSERT macros cannot be used in a function that returns a value.
  Sources captured(const assets::asset_manager::AssetStore& store, std::string_view mode = "", bool computers = false) {
    auto pack = RoomIniPack::capture(store, mode, computers);
    if (!pack) {
      ADD_FAILURE() << pack.error().message();
      return {};
    }
    EXPECT_TRUE(pack->manifest.verify(pack->body.as_slice()));
    return *Sources::from_json(pack->body_text());
  }
};

TEST_F(RoomIniCaptureTest, RetailRootsTravelAsDigests) {
  // A "langrule.ini" in the game folder keeps its name in slot 4 but is not captured as a root;
  // the next test shows it taken from a mod folder.
  loose_file("langrule.ini", "[L]\nA=1\n");
  const assets::asset_manager::AssetStore store = open_store();
  const Sources sources = captured(store);
  EXPECT_EQ(sources.names, (SlotNames{"rulesmd.ini", "artmd.ini", "aimd.ini", "", "langrule.ini"}));
  EXPECT_EQ(sources.roots[0], (Content{Content::Retail{digest(rules_)}}));
  EXPECT_EQ(sources.roots[1], (Content{Content::Retail{digest(art_)}}));
  EXPECT_FALSE(sources.roots[3]);
  EXPECT_FALSE(sources.roots[4]);  // no mod folder
  EXPECT_TRUE(sources.includes.empty());
  EXPECT_FALSE(sources.mod_rules);
}

TEST_F(RoomIniCaptureTest, ModeLangRuleAndTheStockAiCopy) {
  // This loose copy differs from the shipped AI INI, so the assertions below can tell which of the
  // two was captured.
  loose_file("aimd.ini", "[AI]\nX=2\n");
  mod_file("rulesmd.ini", "[General]\nName=Mod\n");
  mod_file("langrule.ini", "[L]\nA=1\n");
  const assets::asset_manager::AssetStore modded = open_store(OnyxSetting::Off, true);
  // The mode name is given in capitals and comes back lowered. Its file has a shipped copy in the
  // archive and travels as a digest, whereas the mod's "langrule.ini" has none and travels whole.
  const Sources sources = captured(modded, "MODE.INI");
  EXPECT_EQ(sources.names[3], "mode.ini");
  EXPECT_EQ(sources.roots[3], (Content{Content::Retail{digest("[Mode]\nA=1\n")}}));
  EXPECT_EQ(sources.roots[4], (Content{Content::File{base64_of("[L]\nA=1\n")}}));
  EXPECT_TRUE(sources.mod_rules);
  // A mod folder is active: the AI INI in use is captured.
  EXPECT_TRUE(std::holds_alternative<Content::File>(sources.roots[2]->value));

  // With no mod folder and no computers, slot 2 holds the digest of the shipped AI INI, although a
  // loose copy with X=2 exists. Asking for computers makes the loose copy count, and it is
  // captured as a file.
  const assets::asset_manager::AssetStore store = open_store();
  EXPECT_EQ(captured(store).roots[2], (Content{Content::Retail{digest(ai_)}}));
  EXPECT_TRUE(std::holds_alternative<Content::File>(captured(store, "", true).roots[2]->value));
  // A mode INI that cannot be found leaves its slot unset and does not fail the capture.
  EXPECT_FALSE(captured(store, "absent.ini").roots[3]);
}

TEST_F(RoomIniCaptureTest, RefusedNamesAndMissingRoots) {
  const assets::asset_manager::AssetStore store = open_store();
  // A mode name must be a root name, so "sub/mode.ini" is refused although a subfolder is fine for
  // an include. The last name is 241 bytes long, one over the limit.
  for (const std::string& mode :
       {std::string("mode.txt"), std::string("spawn.ini"), std::string(".mode.ini"), std::string("settings.ini"),
        std::string("sub/mode.ini"), std::string(237, 'a') + ".ini"}) {
    const auto pack = RoomIniPack::capture(store, mode, false);
    ASSERT_FALSE(pack) << mode;
    EXPECT_EQ(pack.error().message(), "unsupported gameplay INI name") << mode;
  }
  // Writes the archive again without "artmd.ini" and opens a new store on it. Unlike an absent
  // mode file, a missing art root fails the whole capture.
  archive("expandmd01.mix", {{"rulesmd.ini", bytes(rules_)}, {"aimd.ini", bytes(ai_)}});
  const assets::asset_manager::AssetStore without_art = open_store();
  const auto pack = RoomIniPack::capture(without_art, "", false);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error().message(), "missing gameplay INI artmd.ini");
}

TEST_F(RoomIniCaptureTest, IncludesAreCapturedWhenOnyxPlays) {
  // One include exists as an INI, one is not an INI, and one does not exist at all.
  loose_file("rulesmd.ini", "[General]\nName=Rules\n[#include]\n1=extra.ini\n2=notes.txt\n3=gone.ini\n");
  loose_file("extra.ini", "[Extra]\nA=1\n[#include]\n1=extra.ini\n");
  loose_file("notes.txt", "hello");
  const assets::asset_manager::AssetStore plain = open_store();
  // With Onyx off the include section is not followed, so the pack carries the roots alone.
  EXPECT_TRUE(captured(plain).includes.empty());

  const assets::asset_manager::AssetStore onyx = open_store(OnyxSetting::On);
  const Sources sources = captured(onyx);
  // Two entries remain: the missing "gone.ini" is skipped without an error, and "extra.ini", which
  // includes itself, is captured once and does not loop.
  ASSERT_EQ(sources.includes.size(), 2u);
  EXPECT_EQ(sources.includes.at("extra.ini"),
            (Content{Content::File{base64_of("[Extra]\nA=1\n[#include]\n1=extra.ini\n")}}));
  // An include that is not an INI is sent as a digest, not as content, so its text "hello" never
  // enters the pack.
  EXPECT_EQ(sources.includes.at("notes.txt"), (Content{Content::Installed{digest("hello")}}));
  EXPECT_EQ(rules::onyx_switch::recorder_state().way, rules::onyx_switch::kLaunchWay);
}

TEST_F(RoomIniCaptureTest, IncludeLimits) {
  std::string many_rules = "[General]\nName=Rules\n[#include]\n";
  std::string many_art = "[Tank]\nImage=TANK\n[#include]\n";
  // Each root lists 600 includes, below the 1025 that the reader refuses, but together they make
  // 1200. The "r" and "a" prefixes keep the names distinct, and the files are really written
  // because missing includes are left out of a capture.
  for (int i = 0; i < 600; ++i) {
    many_rules += std::to_string(i) + "=r" + std::to_string(i) + ".ini\n";
    many_art += std::to_string(i) + "=a" + std::to_string(i) + ".ini\n";
    loose_file("r" + std::to_string(i) + ".ini", "[R]\nA=1\n");
    loose_file("a" + std::to_string(i) + ".ini", "[R]\nA=1\n");
  }
  loose_file("rulesmd.ini", many_rules);
  loose_file("artmd.ini", many_art);
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::On);
  const auto pack = RoomIniPack::capture(store, "", false);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error().message(), "too many room INI includes");
}

TEST_F(RoomIniCaptureTest, OversizedIncludesExceedTheLimit) {
  loose_file("rulesmd.ini", "[General]\nName=Rules\n[#include]\n1=big.ini\n");
  // One byte over the budget is enough for the include to be refused on its own.
  loose_file("big.ini", std::string(kFileBudget + 1, 'x'));
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::On);
  const auto pack = RoomIniPack::capture(store, "", false);
  ASSERT_FALSE(pack);
  EXPECT_EQ(pack.error().message(), "included room INI exceeds limit");

  // Within the include allowance, but past what the pack may carry in all.
  loose_file("rulesmd.ini", "[General]\nName=Rules\n[#include]\n1=big.ini\n" + std::string(10 << 20, ';') + "\n");
  // The root now has over 10 MiB of semicolons and the include 7 MiB, some 17 MiB together. The
  // include passes the check that stopped the first pack, so the error is now the one for the
  // total.
  loose_file("big.ini", std::string(7 << 20, 'x'));
  const assets::asset_manager::AssetStore second = open_store(OnyxSetting::On);
  const auto too_large = RoomIniPack::capture(second, "", false);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error().message(), "room INIs too large");
}

}  // namespace
