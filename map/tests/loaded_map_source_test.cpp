/*
 * Pins down the record that says where a loaded map came from: its JSON form, its exact error
 * texts and its comparisons. A source is one of five variants, written as a flat object whose
 * "kind" names the variant, and most tests write a source, read the text back and compare the two.
 * Other tests feed hand-written JSON to the reader to fix what it accepts, and which path it
 * settles on when a native form is present. The last two cover the lease a loose source carries
 * and the rules for names taken from saved paths.
 */
#include "map/source/loaded_map_source.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "map/source/saved_path.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace map::source {
namespace {

// Digest of the nine bytes "map bytes", which is why the records built with it give a payload
// length of 9.
const std::string kSha = util::sha256::sha256_hex(std::string_view("map bytes"));

// A loose source with an empty cache lease. The path may hold bytes that are not UTF-8.
LoadedMapSource loose(std::string path) {
  return {LoadedMapSource::Loose{std::filesystem::path(std::move(path)), 9, kSha, {}}};
}

// Takes the value without checking for an error, so it is for sources that can be written.
std::string round_text(const LoadedMapSource& source) { return to_json_text(source).value(); }

TEST(LoadedMapSource, WritesEveryVariantInItsOrder) {
  struct Case {
    LoadedMapSource source;
    std::string json;
  };
  // Optional parts are left out rather than written as null: a plain loose path has no
  // "native_path", and a generated map without a seed source has no "seed_source".
  const Case cases[] = {
      {loose("maps/a.map"), R"({"kind":"loose","path":"maps/a.map","payload_len":9,"source_sha256":")" + kSha + "\"}"},
      {{LoadedMapSource::Mix{"A.map", "maps01.mix", -1, 9, kSha}},
       R"({"kind":"mix","logical_name":"A.map","source_archive":"maps01.mix","entry_id":-1,"payload_len":9,)"
       R"("source_sha256":")" +
           kSha + "\"}"},
      {{LoadedMapSource::Bundled{"tilm-ice-lake.map", 114734, kSha}},
       R"({"kind":"bundled","logical_name":"tilm-ice-lake.map","payload_len":114734,"source_sha256":")" + kSha + "\"}"},
      {{LoadedMapSource::Generated{"x.sed", std::nullopt}}, R"({"kind":"generated","seed_name":"x.sed"})"},
      {{LoadedMapSource::Generated{"x.sed", GeneratedSeedSource{"rmg/x.sed", 9, kSha}}},
       R"({"kind":"generated","seed_name":"x.sed","seed_source":{"path":"rmg/x.sed","payload_len":9,)"
       R"("source_sha256":")" +
           kSha + "\"}}"},
      {{LoadedMapSource::LegacyFallback{"Old map"}}, R"({"kind":"legacy_fallback","label":"Old map"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_text(c.source), c.json);
    const auto read = from_json_text(c.json);
    // Must stop the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(*read, c.source) << c.json;
    // The value tree holds the same members with its keys sorted.
    EXPECT_EQ(to_json_value(c.source).value(), nlohmann::json::parse(c.json));
  }
}

// Members are appended to an object that already has content, so "version" stays first. An ordered
// object is needed for this, as the exact text is compared.
TEST(LoadedMapSource, MembersMergeIntoAnEnclosingObject) {
  nlohmann::ordered_json object = {{"version", 3}};
  ASSERT_TRUE(write_json_members(loose("a.map"), object));
  EXPECT_EQ(object.dump(),
            R"({"version":3,"kind":"loose","path":"a.map","payload_len":9,"source_sha256":")" + kSha + "\"}");
  // The reader takes the record's keys out of it, others ignored.
  EXPECT_EQ(from_json_text(object.dump()).value(), loose("a.map"));
}

TEST(LoadedMapSource, NonUtf8Paths) {
  const std::string raw = "maps/\xFF/Arena.map";
  std::vector<int> bytes(raw.begin(), raw.end());
  // Where char is signed, 0xFF arrives as -1. The mask turns it back into 255, the number the JSON
  // byte list holds.
  for (int& b : bytes) b &= 0xFF;
  const std::string native = nlohmann::json(bytes).dump();
  // When the path is not UTF-8, "path" holds just the file name and "native_path" carries the full
  // bytes, so reading restores the original path, folder included.
  EXPECT_EQ(round_text(loose(raw)), R"({"kind":"loose","path":"Arena.map","native_path":{"Unix":)" + native +
                                        R"(},"payload_len":9,"source_sha256":")" + kSha + "\"}");
  EXPECT_EQ(from_json_text(round_text(loose(raw))).value(), loose(raw));
  // A file name that is not a logical name leaves "path" empty.
  const std::string device = "maps/\xFF/con.map";
  // The name con.map is refused as a logical name, yet the record still round-trips through its
  // native bytes.
  EXPECT_TRUE(round_text(loose(device)).starts_with(R"({"kind":"loose","path":"","native_path")"));
  EXPECT_EQ(from_json_text(round_text(loose(device))).value(), loose(device));
  // A seed path that is not UTF-8 cannot be written.
  const LoadedMapSource seed{LoadedMapSource::Generated{"x.sed", GeneratedSeedSource{"rmg/\xFE.sed", 1, kSha}}};
  // Unlike a loose path, a seed path has no native byte form to fall back on, so writing fails.
  EXPECT_FALSE(to_json_text(seed));
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  EXPECT_FALSE(write_json_members(seed, object));
  // A failed write must not leave some of the members behind in the caller's object.
  EXPECT_TRUE(object.empty());
}

// A usable "Unix" byte list wins over "path", as in the last row, where 98, 47, 99 reads as "b/c".
// If "native_path" is there but unusable, "path" serves just as a bare file name: "a.map" is kept,
// while "maps/a.map" and "maps/con.map" give an empty path. A null counts as absent, and "path" is
// then taken whole.
TEST(LoadedMapSource, ReadsPathForms) {
  struct Case {
    std::string members;
    std::string path;
  };
  const Case cases[] = {
      {R"("path":"maps/a.map","native_path":{"Windows":[97]})", ""},
      {R"("path":"a.map","native_path":{"Windows":[97]})", "a.map"},
      {R"("path":"a.map","native_path":"x")", "a.map"},
      {R"("path":"a.map","native_path":{"Unix":[97,256]})", "a.map"},
      {R"("path":"a.map","native_path":{"Unix":[-1]})", "a.map"},
      {R"("path":"a.map","native_path":{"Unix":[1.5]})", "a.map"},
      {R"("path":"a.map","native_path":{"Unix":[98],"Windows":[97]})", "a.map"},
      {R"("path":"maps/con.map","native_path":{"Windows":[]})", ""},
      {R"("path":"maps/a.map","native_path":null)", "maps/a.map"},
      {R"("path":"maps\\a.map")", "maps\\a.map"},
      {R"("path":"x","native_path":{"Unix":[98,47,99]})", "b/c"},
  };
  for (const Case& c : cases) {
    const auto read = from_json_text(R"({"kind":"loose",)" + c.members + R"(,"payload_len":1,"source_sha256":"s"})");
    ASSERT_TRUE(read) << c.members << ": " << read.error().message();
    // Compares the native text, since comparing paths goes by components and would let differing
    // separators pass.
    EXPECT_EQ(std::get<LoadedMapSource::Loose>(read->value).path.native(), c.path) << c.members;
  }
}

TEST(LoadedMapSource, ReadingRules) {
  // A complete set of mix fields without the tag, so the rows using it vary just the tag or add a
  // duplicate.
  const std::string mix_fields =
      R"("logical_name":"a","source_archive":"b","entry_id":5,"payload_len":1,"source_sha256":"s")";
  struct Case {
    std::string json;
    std::string error;  // empty: reads
  };
  // The tag may be a name or an index, with 1 meaning mix, and may follow the other fields.
  // Unknown keys are ignored even when repeated, as with "x", but a repeated known field is an
  // error. A seed source can be null, an object, or an array of exactly three elements. Errors
  // inside a variant are prefixed with its name. The nesting limit of 32 applies even below the
  // unknown key "deep".
  const Case cases[] = {
      {"{\"kind\":1," + mix_fields + "}", ""},
      {"{" + mix_fields + ",\"kind\":\"mix\"}", ""},
      {"{\"kind\":5," + mix_fields + "}", "invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {"{\"kind\":-1," + mix_fields + "}", "invalid value: integer `-1`, expected variant index 0 <= i < 5"},
      {"{\"kind\":\"Mix\"," + mix_fields + "}",
       "unknown variant \"Mix\", expected one of `loose`, `mix`, `bundled`, `generated`, `legacy_fallback`"},
      {"{\"kind\":true}", "invalid type: boolean `true`, expected variant identifier"},
      {"{\"kind\":1.0}", "invalid type: floating point `1.0`, expected variant identifier"},
      {"{" + mix_fields + "}", "missing field `kind`"},
      {"{\"kind\":1,\"kind\":1," + mix_fields + "}", "duplicate field `kind`"},
      {"[\"mix\"]", "invalid type: sequence, expected internally tagged enum LoadedMapSource"},
      {R"({"kind":"mix","logical_name":"a"})", "struct variant LoadedMapSource::Mix: missing field `source_archive`"},
      {"{\"kind\":\"mix\",\"logical_name\":\"c\"," + mix_fields + "}",
       "struct variant LoadedMapSource::Mix: duplicate field `logical_name`"},
      {R"({"kind":"mix","logical_name":"a","source_archive":"b","entry_id":2147483648,"payload_len":1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Mix: invalid value: integer `2147483648`, expected i32"},
      {R"({"kind":"bundled","logical_name":"a","payload_len":-1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Bundled: invalid value: integer `-1`, expected u64"},
      {R"({"kind":"bundled","logical_name":7,"payload_len":1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Bundled: invalid type: integer `7`, expected a string"},
      {R"({"kind":"loose","path":"a","path":"b","payload_len":1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Loose: duplicate field `path`"},
      {R"({"kind":"loose","path":"a","native_path":null,"native_path":null,"payload_len":1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Loose: duplicate field `native_path`"},
      {R"({"kind":"loose","native_path":null,"payload_len":1,"source_sha256":"s"})",
       "struct variant LoadedMapSource::Loose: missing field `path`"},
      {R"({"kind":"loose","label":"x","path":"a","payload_len":1,"source_sha256":"s","x":1,"x":2})", ""},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":null})", ""},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":["p",1,"s"]})", ""},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":["p",1]})",
       "struct variant LoadedMapSource::Generated: invalid length 2, expected struct GeneratedSeedSource with 3 "
       "elements"},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":"p"})",
       "struct variant LoadedMapSource::Generated: invalid type: string \"p\", expected struct GeneratedSeedSource"},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":{"path":"p","path":"q","payload_len":1,"source_sha256":"s"}})",
       "struct variant LoadedMapSource::Generated: duplicate field `path`"},
      {R"({"kind":"generated","seed_name":"x.sed","seed_source":{"path":"p","payload_len":1}})",
       "struct variant LoadedMapSource::Generated: missing field `source_sha256`"},
      {R"({"kind":"legacy_fallback","label":"a","deep":)" + std::string(100, '[') + std::string(100, ']') + "}",
       "JSON nests more than 32 containers deep"},
  };
  for (const Case& c : cases) {
    const auto read = from_json_text(c.json);
    if (c.error.empty()) {
      EXPECT_TRUE(read) << c.json << ": " << read.error().message();
    } else {
      // Stops here if the text was read after all, because the error message exists just for a
      // failed read.
      ASSERT_FALSE(read) << c.json;
      EXPECT_EQ(read.error().message(), c.error) << c.json;
    }
  }
  // Cut-off and empty texts must fail, but their messages are not fixed by this test.
  EXPECT_FALSE(from_json_text("{\"kind\":"));
  EXPECT_FALSE(from_json_text(""));
}

// Archive entry ids are 32-bit patterns held as signed numbers. With the top bit set, 0x80000001
// is written as -2147483647, and casting the value read back to unsigned gives the same bits.
// Written unsigned it would be 2147483649, beyond the i32 range the reader accepts.
TEST(LoadedMapSource, EntryIdsKeepTheirBits) {
  const LoadedMapSource mix{LoadedMapSource::Mix{"a", "b", static_cast<std::int32_t>(0x80000001u), 1, kSha}};
  const std::string json = round_text(mix);
  EXPECT_NE(json.find("\"entry_id\":-2147483647"), std::string::npos);
  EXPECT_EQ(static_cast<std::uint32_t>(std::get<LoadedMapSource::Mix>(from_json_text(json)->value).entry_id),
            0x80000001u);
}

TEST(LoadedMapSource, QueriesAndEquality) {
  const LoadedMapSource archive{LoadedMapSource::Mix{"a.map", "maps01.mix", 7, 9, kSha}};
  const LoadedMapSource generated{LoadedMapSource::Generated{"x.sed", std::nullopt}};
  const LoadedMapSource seeded{LoadedMapSource::Generated{"x.sed", GeneratedSeedSource{"x.sed", 3, "abc"}}};
  const LoadedMapSource fallback{LoadedMapSource::LegacyFallback{"label"}};
  EXPECT_TRUE(loose("a.map").is_authored());
  EXPECT_TRUE(archive.is_authored());
  EXPECT_TRUE((LoadedMapSource{LoadedMapSource::Bundled{"a", 1, kSha}}.is_authored()));
  EXPECT_FALSE(generated.is_authored());
  EXPECT_FALSE(fallback.is_authored());
  // Physical identity is payload length and digest alone, so a loose file and an archive entry
  // with the same bytes match, although the two sources compare unequal.
  EXPECT_EQ(loose("a.map").physical_identity(), archive.physical_identity());
  EXPECT_NE(loose("a.map"), archive);
  // A generated map has the identity of its seed file. Without a seed source it has none, and
  // neither does a legacy fallback.
  EXPECT_EQ(seeded.physical_identity(), (PhysicalIdentity{3, "abc"}));
  EXPECT_FALSE(generated.physical_identity());
  EXPECT_FALSE(fallback.physical_identity());
  EXPECT_NE(generated, seeded);
  // The doubled separator disappears when paths are compared by components, while letter case
  // still counts.
  EXPECT_EQ(loose("maps//a.map"), loose("maps/a.map"));  // by components
  EXPECT_NE(loose("maps/a.map"), loose("maps/A.map"));
  EXPECT_EQ(archive.debug_text(),
            "Mix { logical_name: \"a.map\", source_archive: \"maps01.mix\", entry_id: 7, payload_len: 9, "
            "source_sha256: \"" +
                kSha + "\" }");
  EXPECT_EQ(seeded.debug_text(),
            "Generated { seed_name: \"x.sed\", seed_source: Some(GeneratedSeedSource { path: \"x.sed\", payload_len: "
            "3, source_sha256: \"abc\" }) }");
  EXPECT_EQ(loose("a.map").debug_text(), "Loose { path: \"a.map\", payload_len: 9, source_sha256: \"" + kSha +
                                             "\", cache_lease: CacheLease { pinned: false } }");
  // Length and digest are worked out from the bytes handed in, and the path is not opened: no such
  // file is created here.
  const auto from_bytes = GeneratedSeedSource::from_consumed_bytes("rmg/x.sed", std::vector<std::uint8_t>{'a', 'b'});
  EXPECT_EQ(from_bytes.payload_len, 2u);
  EXPECT_EQ(from_bytes.source_sha256, util::sha256::sha256_hex(std::string_view("ab")));
}

TEST(LoadedMapSource, CopiesShareTheLease) {
  map_test::ScratchFolder scratch;
  const std::filesystem::path entry = scratch / (kSha + ".map");
  test_support::write_file(entry, "map bytes");
  LoadedMapSource::Loose record{entry, 9, kSha, cache::Cache::pin(entry).value()};
  const LoadedMapSource original{record};
  // Drops the local record's lease, so the pinned state seen below comes from the sources
  // themselves.
  record.cache_lease = {};
  const LoadedMapSource copy = original;
  EXPECT_TRUE(std::get<LoadedMapSource::Loose>(copy.value).cache_lease.pinned());
  // A record read back has no lease but still equals the one written.
  const LoadedMapSource read = from_json_text(round_text(original)).value();
  EXPECT_FALSE(std::get<LoadedMapSource::Loose>(read.value).cache_lease.pinned());
  // The lease is not written to JSON and takes no part in equality, so an unpinned record can
  // equal a pinned one.
  EXPECT_EQ(read, original);
}

TEST(SavedPath, BasenameAndComponent) {
  struct Case {
    std::string path;
    std::optional<std::string_view> basename;
  };
  // A trailing slash or "/." is passed over to reach the name before it. A path ending in "..",
  // the root, and names with a backslash, bytes that are not UTF-8 or a device name such as nul
  // give no name.
  const Case cases[] = {
      {"/maps/Arena.map", "Arena.map"},
      {"maps/Arena.map/", "Arena.map"},
      {"maps/Arena.map/.", "Arena.map"},
      {"maps/..", std::nullopt},
      {"/", std::nullopt},
      {"maps/a\\b.map", std::nullopt},
      {"maps/\xFF.map", std::nullopt},
      {"maps/nul.map", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(saved_path::basename(c.path), c.basename) << c.path;
  // Takes a single name and does not split: where basename would cut "maps/a.map" down to its last
  // part, this refuses it, along with a backslash or an empty string.
  EXPECT_EQ(saved_path::component("a.map"), "a.map");
  EXPECT_FALSE(saved_path::component("maps/a.map"));
  EXPECT_FALSE(saved_path::component("a\\b"));
  EXPECT_FALSE(saved_path::component(""));
}

}  // namespace
}  // namespace map::source
