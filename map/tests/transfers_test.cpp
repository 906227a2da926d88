/*
 * Checks both directions of a map transfer. Received bytes pass tests of digest format, length and
 * checksum and are decoded for their kind before they reach a cache folder, where entries are
 * named by their SHA-256 digest; loading an entry checks it again. For sending, a selected source
 * is first prepared and later read with the expected digest and length, so a change in between is
 * noticed. A small fake takes the place of the seed options reader, and the cache and upload tests
 * work in scratch folders.
 */
#include "map/source/transfers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/pcx_file.h"
#include "assets/tests/mix_test_writer.h"
#include "map/map_lookup.h"
#include "map_file_test_writer.h"
#include "probe_store.h"
#include "rules/onyx_switch.h"
#include "scratch_folder.h"
#include "test_support/temp_dir.h"
#include "util/sha256.h"

namespace map::source::transfers {
namespace {

namespace fs = std::filesystem;
using map_file_test::bytes;
using packed_test::Bytes;
using rules::ini_parser::IniFile;

// Accepts a [RandomMap] Seed of digits only, as the generator's options
// reader would refuse anything else.
class FakeSeeds : public SeedOptionsHost {
 public:
  util::Result<std::string> normalized_seed_text(const IniFile& ini, bool) const override {
    const auto seed = ini.section_or_empty("RandomMap").get("Seed");
    // An absent, empty or non-numeric seed fails with one message, which the decoder is expected
    // to put its own prefix before.
    if (!seed || seed->empty() || seed->find_first_not_of("0123456789") != std::string_view::npos)
      return util::fail("Seed is not a number");
    // Returns a fresh section holding just the seed, whatever else the input contained.
    return "[RandomMap]\nSeed=" + std::string(*seed) + "\n";
  }
};

const FakeSeeds kSeeds;

// Turns success into the word ok, so that a table can list accepted and refused inputs in one
// column.
std::string message_of(const util::Result<TransferContent>& result) {
  return result ? std::string("ok") : result.error().message();
}

// A PCX header with the given bounds and layout, and no picture data.
Bytes pcx_header(std::uint16_t xmin, std::uint16_t ymin, std::uint16_t xmax, std::uint16_t ymax,
                 std::uint16_t bytes_per_line, std::uint8_t planes) {
  Bytes out(128, 0);
  // PCX stores 16-bit numbers with the low byte first, whatever the byte order of the host.
  const auto put = [&](std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The bounds are inclusive, so the width is xmax - xmin + 1: 0 to 2047 is 2048 pixels.
  put(4, xmin);
  put(6, ymin);
  put(8, xmax);
  put(10, ymax);
  out[65] = planes;
  put(66, bytes_per_line);
  return out;
}

TEST(TransferDecode, PreviewBounds) {
  struct Case {
    Bytes bytes;
    std::string error;  // empty: past the header checks
  };
  // The cases sit on both sides of each limit. 127 bytes are one short of a header; a side of 2048
  // passes and 2049 does not; 2048 by 1024 passes and 2048 by 1025 does not. The last picture is
  // just 10 by 1001 pixels, but its rows of 65535 bytes in 3 planes make 196,801,605 bytes, so the
  // stored layout is limited as well as the visible size.
  const Case cases[] = {
      {Bytes(127, 0), "preview header missing"},
      {pcx_header(5, 0, 4, 0, 1, 1), "invalid preview bounds"},
      {pcx_header(0, 5, 0, 4, 1, 1), "invalid preview bounds"},
      {pcx_header(0, 0, 0xFFFF, 0, 1, 1), "invalid preview bounds"},
      {pcx_header(0, 0, 2047, 0, 2048, 1), ""},
      {pcx_header(0, 0, 2048, 0, 2049, 1), "PreviewPack dimensions exceed supported bounds"},
      {pcx_header(0, 0, 0, 2048, 1, 1), "PreviewPack dimensions exceed supported bounds"},
      {pcx_header(0, 0, 2047, 1023, 2048, 1), ""},
      {pcx_header(0, 0, 2047, 1024, 2048, 1), "preview dimensions exceed limit"},
      {pcx_header(0, 0, 9, 1000, 65535, 3), "preview dimensions exceed limit"},
  };
  for (const Case& c : cases) {
    const std::string got = message_of(decode_transfer(c.bytes, TransferResource::Preview, kSeeds));
    if (c.error.empty()) {
      // The picture decoder refuses the missing data.
      for (const Case& other : cases) EXPECT_NE(got, other.error);
      EXPECT_NE(got, "ok");
    } else {
      EXPECT_EQ(got, c.error);
    }
  }

  // Six pixels of three bytes become six of four, so 24 bytes. Index 4 is the red of the second
  // pixel, which was the fourth input byte.
  const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const auto picture = assets::pcx_file::encode_direct_rgb(3, 2, rgb);
  ASSERT_TRUE(picture);
  const auto decoded = decode_transfer(*picture, TransferResource::Preview, kSeeds);
  ASSERT_TRUE(decoded) << decoded.error().message();
  const auto& preview = std::get<preview::DecodedPreview>(*decoded);
  EXPECT_EQ(preview.width, 3u);
  EXPECT_EQ(preview.height, 2u);
  EXPECT_EQ(preview.rgba.size(), 24u);
  EXPECT_EQ(preview.rgba[4], 4u);
}

TEST(TransferDecode, MapsAndSeeds) {
  const std::string map = map_file_test::map_text();
  // The same map packed into an archive, which is accepted as a map but not as a seed.
  const Bytes archive = mix_test::write(mix_test::pack({{"LAKE.MAP", bytes(map)}}));
  struct Case {
    std::string label;
    Bytes bytes;
    TransferResource kind;
    std::string result;
  };
  // Each refused input breaks one rule. The binary case holds a byte of value 1 inside otherwise
  // plain INI text, and the room rules are refused by kind, as they do not go through this
  // decoder.
  const Case cases[] = {
      {"map text", bytes(map), TransferResource::Map, "ok"},
      {"map archive", archive, TransferResource::Map, "ok"},
      {"seed archive", archive, TransferResource::Seed, "Invalid transferred map: seed must be plaintext INI"},
      {"not a map", bytes("[Basic]\nName=x\n"), TransferResource::Map, "Missing [Map] section in map"},
      {"binary", Bytes{'[', 'A', ']', '\n', 1, '\n'}, TransferResource::Map,
       "Invalid transferred map: INI contains binary control bytes"},
      {"seed", bytes("[RandomMap]\nSeed=12\n"), TransferResource::Seed, "ok"},
      {"seed without options", bytes("[Basic]\nSeed=12\n"), TransferResource::Seed, "random-map seed options missing"},
      {"malformed seed", bytes("[RandomMap]\nSeed=twelve\n"), TransferResource::Seed,
       "random-map seed options: Seed is not a number"},
      {"room rules", bytes("[General]\n"), TransferResource::RoomRules, "room rules are installed in memory"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(decode_transfer(c.bytes, c.kind, kSeeds)), c.result) << c.label;

  const rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::OnyxWay::mode_of(true));
  const auto included = decode_transfer(bytes(map_file_test::map_text("0,0,50,40", "[#include]\n1=rules.ini\n")),
                                        TransferResource::Map, kSeeds);
  // Just the start of the message is compared, so the reason after it may change without breaking
  // the test.
  EXPECT_TRUE(message_of(included).starts_with("Map include refused: ")) << message_of(included);
}

// Works on a cache folder that does not exist at first; a successful install creates it. Members
// are initialised in the order of declaration, so scratch_ must stay before folder_ and map_
// before digest_.
class TransferCache : public testing::Test {
 protected:
  util::Result<LoadedTransferAsset> install(std::string_view received, std::string_view digest, std::uint64_t length,
                                            TransferResource kind = TransferResource::Map) {
    return install_received_asset(folder_, bytes(received), digest, length, kind, kSeeds);
  }
  // The path at which content should be cached: its digest plus an extension for the kind. Call it
  // after a successful install, because fs::canonical fails for a folder that does not exist.
  fs::path entry(std::string_view received, std::string_view extension = ".map") {
    return fs::canonical(folder_) / (util::sha256::sha256_hex(received) + std::string(extension));
  }

  map_test::ScratchFolder scratch_;
  fs::path folder_ = scratch_ / "cache";
  std::string map_ = map_file_test::map_text();
  std::string digest_ = util::sha256::sha256_hex(map_);
};

TEST_F(TransferCache, ReceivedBytesAreCheckedBeforeTheyAreCached) {
  struct Case {
    std::string label;
    std::string received;
    std::string digest;
    std::uint64_t length;
    std::string error;
  };
  const std::string not_a_map = "[Basic]\nName=x\n";
  // Each case has a single wrong input, so its message names the check that refused it. The empty
  // input carries the right digest for no bytes and still fails on its length, and the text that
  // is no map has the right digest and length, so just the decoding refuses it.
  const Case cases[] = {
      {"upper-case digest", map_, std::string(64, 'A'), map_.size(), "invalid map source identity"},
      {"short digest", map_, digest_.substr(1), map_.size(), "invalid map source identity"},
      {"no bytes", "", util::sha256::sha256_hex(""), 0, "invalid received map length"},
      {"above the limit", map_, digest_, cache::kTransferLimit + 1, "invalid received map length"},
      {"other length", map_, digest_, map_.size() - 1, "invalid received map length"},
      {"other digest", map_, util::sha256::sha256_hex("x"), map_.size(), "received map checksum differs"},
      {"not a map", not_a_map, util::sha256::sha256_hex(not_a_map), not_a_map.size(), "Missing [Map] section in map"},
  };
  for (const Case& c : cases) {
    const auto installed = install(c.received, c.digest, c.length);
    ASSERT_FALSE(installed) << c.label;
    EXPECT_EQ(installed.error().message(), c.error) << c.label;
  }
  // Even the folder is absent, so the checks run before anything is created on disk.
  EXPECT_FALSE(fs::exists(folder_)) << "nothing was cached";
}

TEST_F(TransferCache, InstalledAndLoadedAgain) {
  auto installed = install(map_, digest_, map_.size());
  ASSERT_TRUE(installed) << installed.error().message();
  // A reference into the installed result, which therefore has to stay alive for the rest of the
  // test.
  const auto& loose = std::get<LoadedMapSource::Loose>(installed->source.value);
  EXPECT_EQ(loose.path, entry(map_));
  EXPECT_EQ(loose.payload_len, map_.size());
  EXPECT_EQ(loose.source_sha256, digest_);
  EXPECT_TRUE(loose.cache_lease.pinned());
  EXPECT_EQ(test_support::read_file(loose.path), map_);
  EXPECT_TRUE(std::get<IniFile>(installed->content).section("Map"));

  // The same bytes again: the entry is not written anew.
  struct stat before;
  // The inode number identifies the file itself. A new file moved over the entry would have
  // another one, even with equal contents.
  ASSERT_EQ(::stat(loose.path.c_str(), &before), 0);
  const auto again = install(map_, digest_, map_.size());
  ASSERT_TRUE(again) << again.error().message();
  struct stat after;
  ASSERT_EQ(::stat(loose.path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // ... but the cache still keeps to its file count: the oldest entries go.
  const fs::path oldest = fs::path(loose.path).replace_filename(util::sha256::sha256_hex("old 0") + ".map");
  for (int i = 0; i < static_cast<int>(cache::kCacheMaxFiles); ++i) {
    const std::string old = "old " + std::to_string(i);
    const fs::path path = fs::path(loose.path).replace_filename(util::sha256::sha256_hex(old) + ".map");
    test_support::write_file(path, old);
    // Sets access and modification time to 1000 + i seconds after the epoch, so the files have a
    // known age order and are older than the installed map.
    const timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // The folder now holds the map and kCacheMaxFiles older files, one too many. Installing a map
  // that is already cached must still trim it, removing the oldest file and keeping the map.
  ASSERT_TRUE(install(map_, digest_, map_.size()));
  EXPECT_FALSE(fs::exists(oldest));
  EXPECT_EQ(test_support::read_file(loose.path), map_);

  const auto loaded = load_received_asset(folder_, digest_, map_.size(), TransferResource::Map, kSeeds);
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->source, installed->source);
  EXPECT_TRUE(std::get<LoadedMapSource::Loose>(loaded->source.value).cache_lease.pinned());

  // Edited after the download: refused when used, replaced when received.
  test_support::write_file(loose.path, map_ + ";\n");
  const auto edited = load_received_asset(folder_, digest_, map_.size(), TransferResource::Map, kSeeds);
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error().message(), "cached map identity differs");
  ASSERT_TRUE(install(map_, digest_, map_.size()));
  EXPECT_EQ(test_support::read_file(loose.path), map_);

  struct Case {
    std::string digest;
    std::uint64_t length;
    TransferResource kind;
  };
  // These are refused before the cache is searched: no length, a digest with letters that are not
  // hexadecimal, and a length above the limit of its own kind, since previews have a separate one.
  const Case invalid[] = {
      {digest_, 0, TransferResource::Map},
      {std::string(64, 'G'), map_.size(), TransferResource::Map},
      {digest_, cache::kPreviewTransferLimit + 1, TransferResource::Preview},
  };
  for (const Case& c : invalid) {
    const auto refused = load_received_asset(folder_, c.digest, c.length, c.kind, kSeeds);
    ASSERT_FALSE(refused) << c.length;
    EXPECT_EQ(refused.error().message(), "invalid cached map identity");
  }
  // The cached map does not pass for a seed, although digest and length are right.
  EXPECT_FALSE(load_received_asset(folder_, digest_, map_.size(), TransferResource::Seed, kSeeds));
}

TEST_F(TransferCache, SeedsAndPreviewsKeepTheirKinds) {
  const std::string seed = "[RandomMap]\nSeed=7\n";
  const auto installed = install(seed, util::sha256::sha256_hex(seed), seed.size(), TransferResource::Seed);
  ASSERT_TRUE(installed) << installed.error().message();
  // Seeds get their own extension.
  EXPECT_EQ(std::get<LoadedMapSource::Loose>(installed->source.value).path, entry(seed, ".sed"));
  const std::string bad = "[RandomMap]\nSeed=x\n";
  EXPECT_FALSE(install(bad, util::sha256::sha256_hex(bad), bad.size(), TransferResource::Seed));
  // A seed that fails to decode leaves no entry behind, although its digest and length were right.
  EXPECT_FALSE(fs::exists(entry(bad, ".sed")));
  // The bytes were accepted as a seed just before, so the kind alone causes this refusal.
  const auto rules = install(seed, util::sha256::sha256_hex(seed), seed.size(), TransferResource::RoomRules);
  ASSERT_FALSE(rules);
  EXPECT_EQ(rules.error().message(), "room rules are installed in memory");
}

// Keeps the folder of the asset store apart from the folder for the host's loose files. The test
// puts lake.map in place before it calls store().
class TransferUpload : public testing::Test {
 protected:
  assets::asset_manager::AssetStore store() { return map_test::probe_store(assets_.path()); }

  map_test::ScratchFolder scratch_;
  test_support::TempDir assets_;
};

TEST_F(TransferUpload, PreparedSourcesAndTheirBytes) {
  const std::string map = map_file_test::map_text();
  const std::string digest = util::sha256::sha256_hex(map);
  test_support::write_file(assets_ / "lake.map", map);
  const auto assets = store();

  const fs::path file = scratch_ / "host.map";
  test_support::write_file(file, map);
  // Preparing fixes which file will be read, while the contents are checked by read(), so the edit
  // below goes unnoticed until then.
  const auto loose =
      prepare_transfer_map_source(LoadedMapSource{LoadedMapSource::Loose{file, map.size(), digest, {}}}, assets);
  ASSERT_TRUE(loose) << loose.error().message();
  ASSERT_TRUE(loose->read(digest, map.size()));
  test_support::write_file(file, map + ";");
  // The file has grown by one byte. With the old length that byte exceeds what may be read, which
  // gives the size error; with the new length the bytes fit, and it is the digest that no longer
  // matches.
  for (std::uint64_t length : {map.size(), map.size() + 1}) {
    const auto changed = loose->read(digest, length);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message(),
              length == map.size() ? "map exceeds transfer size limit" : "map bytes changed before upload");
  }

  // The test writes no x.mix, so the map is found in the store by its own name, lake.map.
  const auto mix = prepare_transfer_map_source(
      LoadedMapSource{LoadedMapSource::Mix{"lake.map", "x.mix", 1, map.size(), digest}}, assets);
  ASSERT_TRUE(mix) << mix.error().message();
  const auto mix_bytes = mix->read(digest, map.size());
  ASSERT_TRUE(mix_bytes) << mix_bytes.error().message();
  EXPECT_EQ(std::string(mix_bytes->begin(), mix_bytes->end()), map);

  const auto built_in = map_lookup::bundled_map_bytes(map_lookup::kBuiltInMapName);
  const std::string built_in_digest = util::sha256::sha256_hex(*built_in);
  const auto bundled = prepare_transfer_map_source(
      LoadedMapSource{LoadedMapSource::Bundled{"TILM-ICE-LAKE.MAP", built_in->size(), built_in_digest}}, assets);
  ASSERT_TRUE(bundled) << bundled.error().message();
  EXPECT_TRUE(bundled->read(built_in_digest, built_in->size()));
  // The length is right and the digest is that of the other map, so the contents of bundled maps
  // are checked too.
  EXPECT_FALSE(bundled->read(digest, built_in->size()));

  struct Case {
    LoadedMapSource selected;
    std::string error;
  };
  // The first two name a map that cannot be found. The last two have no file behind them that
  // could be sent, and both give the same message.
  const Case refused[] = {
      {{LoadedMapSource::Mix{"gone.map", "x.mix", 1, 1, digest}}, "selected map source disappeared"},
      {{LoadedMapSource::Bundled{"other.map", 1, digest}}, "selected bundled map is unavailable"},
      {{LoadedMapSource::Generated{"a.sed", std::nullopt}}, "selected map has no transferable file"},
      {{LoadedMapSource::LegacyFallback{"x"}}, "selected map has no transferable file"},
  };
  for (const Case& c : refused) {
    const auto prepared = prepare_transfer_map_source(c.selected, assets);
    ASSERT_FALSE(prepared) << c.error;
    EXPECT_EQ(prepared.error().message(), c.error);
  }
}

TEST_F(TransferUpload, LocalFilesCheckedForOffer) {
  const std::string map = map_file_test::map_text();
  const fs::path file = scratch_ / "offer.map";
  test_support::write_file(file, map);
  const auto offered = transfer_file_source(file, TransferResource::Map, kSeeds);
  ASSERT_TRUE(offered) << offered.error().message();
  // The offer points at the file where it lies: the path is unchanged and the lease is empty,
  // unlike the pinned one of a cached entry.
  EXPECT_EQ(*offered, (LoadedMapSource{LoadedMapSource::Loose{file, map.size(), util::sha256::sha256_hex(map), {}}}));

  // Plain text is no picture. Just the failure is checked, as the wording depends on the preview
  // decoder.
  const auto as_preview = transfer_file_source(file, TransferResource::Preview, kSeeds);
  ASSERT_FALSE(as_preview);
  const auto as_seed = transfer_file_source(file, TransferResource::Seed, kSeeds);
  ASSERT_FALSE(as_seed);
  EXPECT_EQ(as_seed.error().message(), "random-map seed options missing");
  // One byte above the preview limit. The error is about size and not about the missing picture
  // header, so the size is checked before decoding.
  test_support::write_file(file, std::string(cache::kPreviewTransferLimit + 1, ';'));
  const auto big = transfer_file_source(file, TransferResource::Preview, kSeeds);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().message(), "map exceeds transfer size limit");
}

}  // namespace
}  // namespace map::source::transfers
