/*
 * Checks which files make up a theater tile, and how an install's tiles are compared with the
 * retail ones. The comparison yields labels for where the changes come from and a SHA-256 digest
 * over the changed files. The expected digest input is rebuilt here by hand, so a change to its
 * layout or order makes these tests fail.
 */
#include "map/tile_files.h"

#include <gtest/gtest.h>

#include "assets/tests/mix_test_writer.h"
#include "theater_test_support.h"
#include "util/sha256.h"

namespace {

using map::tile_files::ChangedTiles;
using store_test::mix;
using store_test::text;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// The letters must follow without a gap: c is missing, so d is not taken. Without the base file a
// variant alone yields nothing.
TEST(TileFilesTest, NameThenContiguousVariants) {
  const auto exists = [](Strings files) {
    // The list is captured by value because the returned function outlives the parameter.
    return [files](std::string_view n) { return std::find(files.begin(), files.end(), n) != files.end(); };
  };
  EXPECT_EQ(map::tile_files::tile_files("x01.tem", exists({"x01.tem", "x01a.tem", "x01b.tem", "x01d.tem"})),
            (Strings{"x01.tem", "x01a.tem", "x01b.tem"}));
  EXPECT_EQ(map::tile_files::tile_files("x01.tem", exists({"x01.tem"})), (Strings{"x01.tem"}));
  EXPECT_TRUE(map::tile_files::tile_files("x01.tem", exists({"x01a.tem"})).empty());
}

// The digest input of the changed files, written out byte by byte.
struct DigestInput {
  Bytes bytes;
  // The input opens with the tag and a zero byte, before any file.
  DigestInput() {
    const std::string_view tag = "TILMARK theater tiles v1";
    bytes.assign(tag.begin(), tag.end());
    bytes.push_back(0);
  }
  // A record is the name, a zero byte, a 1, the length and the content. Calls append, so they must
  // be chained in tile order.
  DigestInput& present(std::string_view name, std::string_view content) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), {0, 1});
    // The length is eight bytes, lowest first: 5 becomes 5 followed by seven zeros.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(content.size() >> (8 * i)));
    bytes.insert(bytes.end(), content.begin(), content.end());
    return *this;
  }
  // A 0 in place of the 1 marks a removed file, with neither length nor content after it.
  DigestInput& removed(std::string_view name) {
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), {0, 0});
    return *this;
  }
  std::string hex() const { return util::sha256::sha256_hex(bytes); }
};

class ChangedTilesTest : public theater_test::TheaterStoreTest {
 protected:
  // The retail state has two tiles, the first with variants a and b.
  void SetUp() override {
    TheaterStoreTest::SetUp();
    archive("du2.mix", {{"du2.mix.txt", text("du2.mix")},
                        {"temperatmd.ini", text("[TileSet0000]\nTilesInSet=2\nFileName=clear\n")},
                        {"temperat.mix", mix({{"clear01.tem", text("one")},
                                              {"clear01a.tem", text("one a")},
                                              {"clear01b.tem", text("one b")},
                                              {"clear02.tem", text("two")}})}});
  }
  // Opens a new store on each call, so files written since the last call are seen.
  ChangedTiles changed() {
    auto store = open();
    return map::tile_files::changed_tiles(store);
  }
};

// A loose file with the same bytes is no change: content counts, not where the file lies.
TEST_F(ChangedTilesTest, UntouchedOrEqualFilesChangeNothing) {
  EXPECT_EQ(changed(), ChangedTiles{});
  loose("clear01.tem", "one");
  loose("clear01a.tem", "one a");
  EXPECT_EQ(changed(), ChangedTiles{});
}

TEST_F(ChangedTilesTest, NewVariantAndReplacedFiles) {
  loose("clear01c.tem", "one c");
  // A loose file is labelled with its own name, a file from an archive with the archive's.
  EXPECT_EQ(changed(), (ChangedTiles{{"clear01c.tem"}, DigestInput().present("clear01c.tem", "one c").hex()}));

  // Two files of one replacing archive: one label, both digested in tile order.
  fs::remove(root_ / "clear01c.tem");
  // Packed with clear02 first, to show that the digest follows the tiles and not the archive.
  archive("expandmd05.mix", {{"clear02.tem", text("two!")}, {"clear01.tem", text("one!")}});
  EXPECT_EQ(changed(),
            (ChangedTiles{{"expandmd05.mix"},
                          DigestInput().present("clear01.tem", "one!").present("clear02.tem", "two!").hex()}));
}

TEST_F(ChangedTilesTest, VariantsTheInstalledViewNoLongerResolvesAreRemoved) {
  // An archive of the game folder whose clear01a.tem entry lies past its data.
  mix_test::Layout layout = mix_test::pack({{"note.txt", text("n")}});
  // The entry claims 1000 bytes that the archive does not have, so the name no longer resolves.
  // The chain breaks at a, and b counts as removed too although its own file is untouched. The
  // label is the archive that held them.
  layout.index.push_back({assets::mix_hash::mix_id("clear01a.tem"), 0, 1000});
  store_test::write_file(root_ / "expandmd05.mix", mix_test::write(layout));
  EXPECT_EQ(changed(),
            (ChangedTiles{{"du2.mix"}, DigestInput().removed("clear01a.tem").removed("clear01b.tem").hex()}));
}

}  // namespace
