/*
 * Checks which source answers when a room, a loose file, pinned names and several archives hold
 * the same name. The fixture writes an install in which copies of a name carry different text, so
 * the text that comes back shows where it was found. Files are written before open(), while rooms,
 * pins and late archives are added to the open store.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store_test_support.h"
#include "util/onyx_launch.h"

namespace {

using assets::AssetError;
using assets::asset_manager::AssetStore;
using assets::asset_manager::PinnedNames;
using assets::asset_manager::ResolvedAssetFile;
using assets::asset_manager::RoomIniAnswer;
using store_test::as_text;
using store_test::mix;
using store_test::text;

// A room that lists rules.ini as absent and gives its own art.ini.
class Room final : public assets::asset_manager::RoomIniSources {
 public:
  // Records the names that reach the room; mutable because raw() is const.
  mutable std::vector<std::string> asked;
  std::optional<util::ini_roots::IniRoots> gameplay_roots() const override { return std::nullopt; }
  // The spellings are compared exactly, so "art.ini" is not claimed and still comes from the
  // archive while the room is set.
  RoomIniAnswer raw(std::string_view name) const override {
    asked.emplace_back(name);
    if (name == "rules.ini") return RoomIniAnswer::absent();
    if (name == "ART.INI") return RoomIniAnswer::with(art_);
    return RoomIniAnswer::not_claimed();
  }

 private:
  std::vector<std::uint8_t> art_ = text("room art");
};

// Its rules.ini exists both loose and in two archives, and pinned.shp in two archives.
class AssetLookupTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    retail_install();
    archive("expandmd01.mix", {{"rules.ini", text("archived rules")},
                               {"art.ini", text("archived art")},
                               {"ini/rules.ini", text("in a folder")},
                               {"pinned.shp", text("first archive")},
                               {"sidebar.pal", text("palette")},
                               {"big.shp", std::vector<std::uint8_t>(100, 7)}});
    archive("expandmd00.mix", {{"rules.ini", text("second copy")}, {"pinned.shp", text("second archive")}});
    // Stored in upper case and asked for in other cases, so a hit also shows that case is ignored.
    loose("RULES.INI", "loose rules");
  }
};

TEST_F(AssetLookupTest, RoomLooseAndArchiveSteps) {
  AssetStore store = open();
  EXPECT_EQ(as_text(*store.get_ref("rules.ini")), "loose rules");
  EXPECT_EQ(as_text(*store.get_ref("Rules.Ini")), "loose rules");
  EXPECT_EQ(as_text(*store.get_ref("ini/rules.ini")), "in a folder");  // never a loose file
  auto copy = store.get("rules.ini");
  EXPECT_EQ(as_text(*copy), "loose rules");

  auto room = std::make_shared<Room>();
  store.set_room_inis(room);
  // The room's "absent" hides the file from get_ref, get and resolve_ref, while resolve_file,
  // get_shared and contains below still find the installed one.
  EXPECT_FALSE(store.get_ref("rules.ini"));
  EXPECT_FALSE(store.get("rules.ini"));
  EXPECT_FALSE(store.resolve_ref("rules.ini"));
  EXPECT_TRUE(store.resolve_file("rules.ini"));
  EXPECT_TRUE(store.get_shared("rules.ini"));
  EXPECT_TRUE(store.contains("rules.ini"));
  const auto art = store.resolve_ref("ART.INI");
  ASSERT_TRUE(art);
  EXPECT_EQ(art->source, "room");
  // The ID is the hash of the name, the same for both cases.
  EXPECT_EQ(art->id, assets::mix_hash::mix_id("art.ini"));
  EXPECT_EQ(store.get_with_source("ART.INI")->second, "room");
  // Forgets the earlier lookups, so the list shows just the next two.
  room->asked.clear();
  store.get_ref("palette.pal");
  store.get_ref("x.ini.bak");
  EXPECT_TRUE(room->asked.empty());  // names not ending in .ini never reach the room

  // The room is still set, yet this lookup goes to the loose file.
  const auto loose = store.resolve_file("RULES.ini");
  ASSERT_TRUE(loose);
  const auto* form = std::get_if<ResolvedAssetFile::Loose>(&loose->value);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->path, root_ / "RULES.INI");
  EXPECT_EQ(loose->entry().source, "loose:" + (root_ / "RULES.INI").string());
  EXPECT_EQ(loose->entry().id, assets::mix_hash::mix_id("rules.ini"));
  const auto archived = store.get_with_source_ref("art.ini");
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->second, "expandmd01.mix");
  EXPECT_EQ(as_text(archived->first), "archived art");
}

TEST_F(AssetLookupTest, PinnedNames) {
  AssetStore store = open();
  auto extra = assets::mix_archive::MixArchive::from_bytes(
      mix({{"pinned.shp", text("theater copy")}, {"rules.ini", text("r")}}));
  auto unused = assets::mix_archive::MixArchive::from_bytes(mix({{"other.shp", text("x")}}));
  // The last name is in none of the offered archives, to test a pin without an owner.
  const std::vector<std::string_view> names = {"pinned.shp", "rules.ini", "nowhere.shp"};
  std::vector<PinnedNames::Offered> offered;
  offered.push_back({"unused.mix", std::nullopt, std::move(*unused)});
  offered.push_back({"theater.mix", std::nullopt, std::move(*extra)});
  // Offered as a pointer to an archive the store already has, where the two above are moved in.
  offered.push_back({"expandmd01.mix", std::nullopt, &store.archives()[0].archive});
  store.set_pinned_names(PinnedNames(names, std::move(offered)));
  // theater.mix is offered before expandmd01.mix and has both names, which leaves nothing for the
  // latter to own.
  ASSERT_EQ(store.pinned_names()->archives().size(), 1u);  // only archives that own a pinned id are kept
  EXPECT_EQ(as_text(*store.get_ref("pinned.shp")), "theater copy");
  EXPECT_EQ(as_text(*store.get_ref("rules.ini")), "r");  // the loose file no longer answers
  // A pinned name that no offered archive holds counts as missing.
  EXPECT_FALSE(store.get_ref("nowhere.shp"));
  EXPECT_FALSE(store.contains("nowhere.shp"));
  // The pin hides the loose file from this lookup but not from the installed one below.
  EXPECT_EQ(store.loose_asset("rules.ini"), nullptr);
  EXPECT_NE(store.installed_loose_asset("rules.ini"), nullptr);
  const std::vector<assets::asset_manager::UnmountedArchive> none;
  EXPECT_EQ(as_text(store.resolve_ref_with_unmounted("rules.ini", none)->second), "loose rules");

  const auto variants = PinnedNames::with_letter_variants("clear01.tem");
  // The plain name comes first, followed by one variant for each letter: 1 + 26.
  ASSERT_EQ(variants.size(), 27u);
  EXPECT_EQ(variants[1], "clear01a.tem");
  EXPECT_EQ(variants[26], "clear01z.tem");
  // Without an extension the result is the name alone.
  EXPECT_EQ(PinnedNames::with_letter_variants("noext").size(), 1u);
}

TEST_F(AssetLookupTest, DamagedAndUnreadableSources) {
  mix_test::Layout layout = mix_test::pack({{"ok.shp", text("ok")}});
  // The entry claims 10 bytes at offset 900, far past the two-byte body.
  layout.index.push_back({assets::mix_hash::mix_id("broken.shp"), 900, 10});
  store_test::write_file(root_ / "expandmd02.mix", mix_test::write(layout));
  archive("expandmd00.mix", {{"broken.shp", text("good copy later")}});
  loose("locked.shp", "secret");
  std::filesystem::permissions(root_ / "locked.shp", std::filesystem::perms::none);
  archive("expandmd01.mix", {{"locked.shp", text("from the archive")}});
  AssetStore store = open();
  // A damaged entry makes the name unreadable even though a later archive has it.
  EXPECT_FALSE(store.get_ref("broken.shp"));
  EXPECT_TRUE(store.contains("broken.shp"));
  // The superuser can read a file whatever its permissions, so the fallback to the archive shows
  // only for other users.
  if (::geteuid() != 0) {
    EXPECT_TRUE(store.contains("locked.shp"));
    EXPECT_EQ(as_text(*store.get_ref("locked.shp")), "from the archive");
  }
}

// The outer result carries a limit error and the inner optional tells whether the name was found,
// hence the extra dereference in some checks.
TEST_F(AssetLookupTest, BoundedResolution) {
  AssetStore store = open();
  // The limit is inclusive: 100 bytes pass at 100 and fail at 99.
  auto exact = store.resolve_ref_bounded("big.shp", 100);
  ASSERT_TRUE(exact && *exact);
  EXPECT_EQ((*exact)->bytes.size(), 100u);
  auto over = store.resolve_ref_bounded("big.shp", 99);
  ASSERT_FALSE(over);
  const auto* limit = over.error().get<AssetError::ReadLimitExceeded>();
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->maximum, 99u);
  EXPECT_EQ(limit->actual, 100u);
  EXPECT_FALSE(store.resolve_file_with_limit("rules.ini", 5));  // the loose file is 11 bytes
  EXPECT_TRUE(*store.resolve_file_with_limit("rules.ini", 11));
  // A missing name is no error, just an empty inner result.
  EXPECT_FALSE(*store.resolve_ref_bounded("absent.shp", 1));

  store.set_room_inis(std::make_shared<Room>());
  EXPECT_FALSE(store.resolve_ref_bounded("ART.INI", 3));
  // "room art" is 8 bytes long, so it just fits.
  EXPECT_EQ((*store.resolve_ref_bounded("ART.INI", 8))->source, "room");
  // The room lists this name as absent, which again gives an empty result and no error.
  EXPECT_FALSE(*store.resolve_ref_bounded("rules.ini", 100));
}

TEST_F(AssetLookupTest, CachedLoadsShareOneBuffer) {
  AssetStore store = open();
  const auto first = store.load_file_from_mix("SIDEBAR.PAL");
  const auto second = store.load_file_from_mix("sidebar.pal");
  ASSERT_TRUE(first && second);
  // The same pointer for two spellings shows that the second load came from the cache.
  EXPECT_EQ(first->bytes.get(), second->bytes.get());
  EXPECT_EQ(*first->source, "expandmd01.mix");
  EXPECT_FALSE(store.load_file_from_mix("none.pal"));
  store.append_registered_archive(
      {"late.mix", *assets::mix_archive::MixArchive::from_bytes(mix({{"none.pal", text("now")}}))});
  EXPECT_TRUE(store.load_file_from_mix("none.pal"));  // a miss is not cached
}

TEST_F(AssetLookupTest, OpenForPlayReportsOnyx) {
  archive("du2.mix", {{"onyx.mix", mix({{"x", text("x")}})}});
  AssetStore store = open();
  store.open_for_play();
  // onyx.mix so far exists only as an entry inside du2.mix, which does not count until it is
  // mounted.
  EXPECT_FALSE(util::onyx_launch::game_ships_onyx());
  ASSERT_EQ(store.mount_named_archive("ONYX.MIX", true), true);
  store.open_for_play();
  EXPECT_TRUE(util::onyx_launch::game_ships_onyx());
  // The flag is kept outside the store, so it is put back for later tests in the same process.
  util::onyx_launch::open_for_play(false);
}

}  // namespace

namespace {

// Five entries share one ID and hold "a" to "e". The test does not fix which one wins, only that
// the store and the archive's own search agree.
TEST_F(AssetLookupTest, EqualIdsAnswerAsTheArchiveSearchDoes) {
  mix_test::Layout layout;
  const std::int32_t id = assets::mix_hash::mix_id("twin.shp");
  for (std::uint32_t i = 0; i < 5; ++i) {
    layout.index.push_back({id, i, 1});
    layout.body.push_back(static_cast<std::uint8_t>('a' + i));
  }
  // Overlaps the first two entries' bytes, so a correct read gives "ab".
  layout.index.push_back({assets::mix_hash::mix_id("other.shp"), 0, 2});
  store_test::write_file(root_ / "expandmd09.mix", mix_test::write(layout));
  AssetStore store = open();
  // Built from the same layout as the file on disk, so both searches see an equal index.
  const auto archive = assets::mix_archive::MixArchive::from_bytes(mix_test::write(layout));
  EXPECT_EQ(as_text(*store.get_ref("twin.shp")), as_text(*archive->get_by_id(id)));
  EXPECT_EQ(as_text(*store.get_ref("other.shp")), "ab");
}

}  // namespace
