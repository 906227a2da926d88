/*
 * Rebuilds a room's INI files from a pack and checks that the peer ends up with the files the room
 * was using. A pack is a manifest plus a JSON body that names five root slots, in the order rules,
 * art, AI, mode and language rules, and may add include files. Binding compares the names with the
 * roots this peer expects, turns each slot's content into bytes with help from the local store,
 * and parses the result. The bound set can then be placed on a store, where its answers come
 * before the store's own files, including the answer that a file is absent.
 */
#include <gtest/gtest.h>

#include <memory>

#include "assets/mix_hash.h"
#include "room_store.h"
#include "rules/room_inis.h"

namespace {

using namespace rules::room_inis;
using room_test::base64_of;
using room_test::bytes;
using room_test::digest;
using room_test::expect_error;
using room_test::OnyxSetting;
using room_test::text;

// The base fixture supplies the stock texts rules_, art_ and ai_ and the store helpers. The
// members here build packs by hand, so a test can describe content that a capture would not
// produce.
class BoundRoomInisTest : public room_test::RootInisTest {
 protected:
  // A pack body of the stock roots with the given contents.
  static Sources stock(std::string_view mode = "") {
    // Only the names are filled in. Each test sets the roots itself, in slot order, with an empty
    // optional for an absent file.
    Sources sources;
    sources.names = slot_names(util::ini_roots::IniRoots{}, mode);
    return sources;
  }
  util::Result<BoundRoomInis> bind(const assets::asset_manager::AssetStore& store, const Sources& sources,
                                   std::string_view mode = "") {
    // The sources pass through their JSON form and a freshly made manifest, so the body is parsed
    // again on binding and the manifest matches it. Tests for a bad manifest must call
    // bind_with_roots themselves.
    const RoomIniPack pack = RoomIniPack::of_body(sources.to_json());
    return BoundRoomInis::bind_with_roots(store, pack.manifest, pack.body.as_slice(), mode, std::nullopt);
  }
  // Retail content carries a digest and no text, so the peer must find matching bytes in its own
  // store. File content carries the whole text as base64.
  Content retail(std::string_view s) { return Content{Content::Retail{digest(s)}}; }
  Content file(std::string_view s) { return Content{Content::File{base64_of(s)}}; }
};

// Captures a pack on a store with a changed rulesmd.ini, then binds it on one that lacks the
// change. The changed text must come out of the pack, and the untouched art file must still match
// the peer's copy.
TEST_F(BoundRoomInisTest, CapturedPacksBindAndServeTheRoomsFiles) {
  loose_file("rulesmd.ini", "[General]\nName=Changed\n");
  const assets::asset_manager::AssetStore capturing = open_store();
  const auto pack = RoomIniPack::capture(capturing, "Mode.ini", false);
  ASSERT_TRUE(pack) << pack.error().message();

  // The binding peer has only the retail files.
  std::filesystem::remove(root_ / "rulesmd.ini");
  // The store is opened again after the removal, so the peer no longer has the loose file the pack
  // was captured from.
  assets::asset_manager::AssetStore store = open_store();
  // The mode is given in a different case than at capture and must still match.
  auto bound = BoundRoomInis::bind_for_room(store, pack->manifest, pack->body.as_slice(), "MODE.INI", false);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_FALSE(bound->gameplay_roots());
  // The names are held in upper case, and slots without a file are listed too: LANGRULE.INI is
  // here although it is absent.
  EXPECT_EQ(bound->bound_names(),
            (std::set<std::string, std::less<>>{"AIMD.INI", "ARTMD.INI", "LANGRULE.INI", "MODE.INI", "RULESMD.INI"}));
  const auto* rules = bound->get("RulesMD.ini");
  // The answer has two levels. A null pointer means the room says nothing about the name, and an
  // empty optional means the room says the file does not exist.
  ASSERT_TRUE(rules && *rules);
  EXPECT_EQ((*rules)->ini.section("General")->get("Name"), "Changed");
  // A rebuilt file has no archive of its own, so its source reads "room", with an entry id worked
  // out from the name and a digest of the rebuilt bytes.
  EXPECT_EQ((*rules)->source.source_archive, "room");
  EXPECT_EQ((*rules)->source.entry_id, assets::mix_hash::mix_id("rulesmd.ini"));
  EXPECT_EQ((*rules)->source.source_sha256, digest("[General]\nName=Changed\n"));
  EXPECT_EQ(bound->get("other.ini"), nullptr);
  const auto* langrule = bound->get("langrule.ini");
  ASSERT_TRUE(langrule);
  EXPECT_FALSE(*langrule);

  // A local langrule.ini is added after binding. The room knows this file as absent, so the store
  // must go on hiding it below; otherwise this peer would play by rules the others lack.
  loose_file("langrule.ini", "[L]\nA=1\n");
  store = open_store();
  // The bound set is moved into shared ownership here, so bound must not be used after this line.
  store.set_room_inis(std::make_shared<const BoundRoomInis>(std::move(*bound)));
  EXPECT_EQ(text(*store.get_ref("RULESMD.INI")), "[General]\nName=Changed\n");
  EXPECT_FALSE(store.get_ref("langrule.ini"));
  EXPECT_EQ(text(*store.get_ref("artmd.ini")), art_);
  ASSERT_NE(bound_room(store), nullptr);
  EXPECT_EQ(bound_room(store)->raw("readme.txt").kind, assets::asset_manager::RoomIniAnswer::Kind::NotClaimed);
  // Neither capture nor binding may leave the recorder's way changed.
  EXPECT_EQ(rules::onyx_switch::recorder_state().way, rules::onyx_switch::kLaunchWay);
}

// The pack's names and version have to agree with what the peer expects before any content counts.
// Names are compared without regard to case, so "MODE.ini" binds a pack made for "mode.ini", while
// another mode or none is refused with the same message as a wrong version.
TEST_F(BoundRoomInisTest, PacksOfOtherRootsModesOrVersionsAreRefused) {
  const assets::asset_manager::AssetStore store = open_store();
  Sources sources = stock("mode.ini");
  sources.roots = {retail(rules_), retail(art_), retail(ai_), retail("[Mode]\nA=1\n"), std::nullopt};
  EXPECT_TRUE(bind(store, sources, "MODE.ini"));
  expect_error(bind(store, sources, "other.ini"), "room rules require different gameplay INI roots");
  expect_error(bind(store, sources, ""), "room rules require different gameplay INI roots");
  Sources version = sources;
  version.version = 2;
  expect_error(bind(store, version, "mode.ini"), "room rules require different gameplay INI roots");
  const RoomIniPack pack = RoomIniPack::of_body(sources.to_json());
  util::ini_roots::IniRoots roots;
  // Explicit roots are compared with the pack's names. "rules.ini" differs from the pack's
  // rulesmd.ini, but "RULESMD.INI" differs in case alone and is accepted.
  roots.rules = "rules.ini";
  expect_error(BoundRoomInis::bind_with_roots(store, pack.manifest, pack.body.as_slice(), "mode.ini", roots),
               "room rules require different gameplay INI roots");
  roots.rules = "RULESMD.INI";
  const auto pinned = BoundRoomInis::bind_with_roots(store, pack.manifest, pack.body.as_slice(), "mode.ini", roots);
  ASSERT_TRUE(pinned);
  // Roots that were passed in are handed back, whereas binding without them leaves gameplay_roots
  // empty.
  EXPECT_EQ(pinned->gameplay_roots(), roots);

  RoomIniManifest wrong = pack.manifest;
  // One byte less than the real body is enough to refuse the pack.
  --wrong.byte_length;
  expect_error(BoundRoomInis::bind_with_roots(store, wrong, pack.body.as_slice(), "mode.ini", std::nullopt),
               "room INI pack differs from the advertised file");
}

TEST_F(BoundRoomInisTest, AbsentSlotsStayAbsent) {
  const assets::asset_manager::AssetStore store = open_store();
  Sources sources = stock("mode.ini");
  sources.roots = {retail(rules_), retail(art_), retail(ai_), std::nullopt, std::nullopt};
  const auto bound = bind(store, sources, "mode.ini");
  ASSERT_TRUE(bound) << bound.error().message();
  // The pointer is set and the optional behind it is empty: the room claims the mode file and says
  // it is absent. A name outside the pack gives NotClaimed below, which leaves the answer to the
  // store.
  ASSERT_TRUE(bound->get("MODE.INI"));
  EXPECT_FALSE(*bound->get("MODE.INI"));
  EXPECT_EQ(bound->raw("Mode.Ini").kind, assets::asset_manager::RoomIniAnswer::Kind::Absent);
  EXPECT_EQ(bound->raw("langrule.ini").kind, assets::asset_manager::RoomIniAnswer::Kind::Absent);
  EXPECT_EQ(bound->raw("unknown.ini").kind, assets::asset_manager::RoomIniAnswer::Kind::NotClaimed);

  Sources empty_mode = stock("");
  // The mode slot has content but no name. It can be read back under the empty name, yet
  // bound_names leaves it out because there is no file name to claim.
  empty_mode.roots = {retail(rules_), retail(art_), retail(ai_), file("[M]\nA=1\n"), std::nullopt};
  const auto unnamed = bind(store, empty_mode);
  ASSERT_TRUE(unnamed) << unnamed.error().message();
  ASSERT_TRUE(unnamed->get("") && *unnamed->get(""));
  EXPECT_FALSE(unnamed->bound_names().contains(""));
}

TEST_F(BoundRoomInisTest, RootContentErrors) {
  const assets::asset_manager::AssetStore store = open_store();
  struct Case {
    std::optional<Content> rules;
    std::string error;
  };
  // An edit gives the original's digest, the length of the kept start, the length of the kept end
  // and the text between. Keeping 10 bytes and size - 9 bytes needs size + 1, one more than there
  // is. UINT64_MAX plus 2 would wrap round to 1, so the check must not rely on a plain sum. With a
  // digest that does not match, the original is refused even though both lengths are 0.
  std::vector<Case> cases = {
      {std::nullopt, "missing required room INI"},
      {retail("[General]\nName=Other\n"), "the room requires a different original rulesmd.ini"},
      {Content{Content::Installed{digest(rules_)}}, "room INI rulesmd.ini has no shared source"},
      {Content{Content::File{"@@@@"}}, "Invalid base64 character: '@'"},
      {Content{Content::Edit{digest(rules_), 10, rules_.size() - 9, ""}}, "invalid room INI edit"},
      {Content{Content::Edit{digest(rules_), UINT64_MAX, 2, ""}}, "invalid room INI edit"},
      {Content{Content::Edit{digest("x"), 0, 0, ""}}, "the room requires a different original rulesmd.ini"},
  };
  for (const Case& c : cases) {
    Sources sources = stock();
    sources.roots = {c.rules, retail(art_), retail(ai_), std::nullopt, std::nullopt};
    expect_error(bind(store, sources), c.error);
  }
  Sources missing = stock();
  // No store file has this name, which gives a different message from a file that exists with the
  // wrong digest. The matching root below is needed, or the name check would refuse the pack
  // first.
  missing.names[0] = "custom.ini";
  missing.roots = {retail("x"), retail(art_), retail(ai_), std::nullopt, std::nullopt};
  const RoomIniPack pack = RoomIniPack::of_body(missing.to_json());
  util::ini_roots::IniRoots roots;
  roots.rules = "custom.ini";
  expect_error(BoundRoomInis::bind_with_roots(store, pack.manifest, pack.body.as_slice(), "", roots),
               "the room needs the original custom.ini");

  Sources exact = stock();
  // The kept parts add up to exactly the original's size, the largest allowed. Nothing is dropped,
  // so the new text is simply inserted at byte 10.
  exact.roots = {Content{Content::Edit{digest(rules_), 10, rules_.size() - 10, base64_of("INSERTED")}}, retail(art_),
                 retail(ai_), std::nullopt, std::nullopt};
  const auto edited = bind(store, exact);
  ASSERT_TRUE(edited) << edited.error().message();
  EXPECT_EQ(text(edited->raw("rulesmd.ini").bytes), rules_.substr(0, 10) + "INSERTED" + rules_.substr(10));
}

// The pack itself stays tiny, because retail slots hold digests. The limit applies to the rebuilt
// bytes added together: 9 MiB of rules and 8 MiB of art make a little over 17 MiB, which is
// refused. The padding is semicolons, so it parses as a comment.
TEST_F(BoundRoomInisTest, RebuiltFilesShareOneBudget) {
  const std::string big_rules = "[General]\nA=1\n" + std::string(9 << 20, ';') + "\n";
  const std::string big_art = "[Tank]\nB=1\n" + std::string(8 << 20, ';') + "\n";
  // The archive supplies originals whose digests match the large texts; without it binding would
  // fail earlier with a different error.
  archive("expandmd01.mix",
          {{"rulesmd.ini", bytes(big_rules)}, {"artmd.ini", bytes(big_art)}, {"aimd.ini", bytes(ai_)}});
  const assets::asset_manager::AssetStore store = open_store();
  Sources sources = stock();
  sources.roots = {retail(big_rules), retail(big_art), retail(ai_), std::nullopt, std::nullopt};
  expect_error(bind(store, sources), "room INIs too large");
}

TEST_F(BoundRoomInisTest, IncludesNeedTheReaderThatCapturedThem) {
  // The four includes cover the possible outcomes: an INI the pack carries, a file that is not an
  // INI, a missing file, and a name that is also a root.
  loose_file("rulesmd.ini", "[General]\nName=Rules\n[#include]\n1=extra.ini\n2=notes.txt\n3=gone.ini\n4=artmd.ini\n");
  loose_file("extra.ini", "[Extra]\nA=1\n");
  loose_file("notes.txt", "hello");
  const assets::asset_manager::AssetStore capturing = open_store(OnyxSetting::On);
  const auto pack = RoomIniPack::capture(capturing, "", false);
  ASSERT_TRUE(pack) << pack.error().message();

  const assets::asset_manager::AssetStore onyx = open_store(OnyxSetting::On);
  const auto bound = BoundRoomInis::bind_for_room(onyx, pack->manifest, pack->body.as_slice(), "", false);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(text(bound->raw("EXTRA.INI").bytes), "[Extra]\nA=1\n");
  EXPECT_EQ(bound->raw("gone.ini").kind, assets::asset_manager::RoomIniAnswer::Kind::Absent);
  EXPECT_EQ(text(bound->raw("artmd.ini").bytes), art_);  // the root, not the include
  // A file that is not an INI is left to the peer's own store. Binding still compares it with the
  // captured one, as the last two cases show.
  EXPECT_EQ(bound->raw("notes.txt").kind, assets::asset_manager::RoomIniAnswer::Kind::NotClaimed);
  const auto* rules = bound->get("rulesmd.ini");
  ASSERT_TRUE(rules && *rules);
  // The included section appears in the merged ini, while physical keeps rulesmd.ini as it was
  // written, without its includes.
  EXPECT_EQ((*rules)->ini.section("Extra")->get("A"), "1");
  EXPECT_FALSE((*rules)->physical.section("Extra"));

  // With the setting off the reader does not follow includes, so the pack holds INIs nobody asked
  // for. Binding refuses, since the two peers would otherwise end up with different rules.
  const assets::asset_manager::AssetStore plain = open_store(OnyxSetting::Off);
  expect_error(BoundRoomInis::bind_for_room(plain, pack->manifest, pack->body.as_slice(), "", false),
               "the pack contains unused INIs or needs a different INI reader");

  // A changed notes.txt and a missing one are told apart by their messages. Each case opens a new
  // store after the file is altered.
  loose_file("notes.txt", "changed");
  const assets::asset_manager::AssetStore changed = open_store(OnyxSetting::On);
  expect_error(BoundRoomInis::bind_for_room(changed, pack->manifest, pack->body.as_slice(), "", false),
               "the room requires a different notes.txt");
  std::filesystem::remove(root_ / "notes.txt");
  const assets::asset_manager::AssetStore lacking = open_store(OnyxSetting::On);
  expect_error(BoundRoomInis::bind_for_room(lacking, pack->manifest, pack->body.as_slice(), "", false),
               "the room needs notes.txt");
}

TEST_F(BoundRoomInisTest, NonIniIncludesMustBeInstalledOnes) {
  Sources sources = stock();
  sources.roots = {file("[General]\nA=1\n[#include]\n1=notes.txt\n"), retail(art_), retail(ai_), std::nullopt,
                   std::nullopt};
  // Here the pack carries the text of notes.txt itself. That is refused: such a file may be named
  // by the pack but has to come from the peer's installation.
  sources.includes.emplace("notes.txt", file("hello"));
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::On);
  expect_error(bind(store, sources), "only gameplay INIs can be included in the snapshot");
}

// One name has two texts, the art root and an include. Asking for the file gives the root, but the
// rules are still merged with the include's text, so [Other] shows up in them. The include is
// found although its case differs.
TEST_F(BoundRoomInisTest, RootsWinOverIncludesOfTheSameName) {
  Sources sources = stock();
  sources.roots = {file("[General]\nA=1\n[#include]\n1=ARTMD.INI\n"), retail(art_), retail(ai_), std::nullopt,
                   std::nullopt};
  sources.includes.emplace("artmd.ini", file("[Other]\nB=2\n"));
  const assets::asset_manager::AssetStore store = open_store(OnyxSetting::On);
  const auto bound = bind(store, sources);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(text(bound->raw("artmd.ini").bytes), art_);
  EXPECT_EQ((*bound->get("rulesmd.ini"))->ini.section("Other")->get("B"), "2");
}

TEST_F(BoundRoomInisTest, OfficialFilesOfTheStoresProfile) {
  Sources sources;
  sources.names = slot_names(util::ini_roots::IniRoots::du2(), "");
  // The archive holds the stock texts under the names this profile uses, so the retail digests can
  // be matched once the names agree.
  archive("expandmd01.mix", {{"rules.ini", bytes(rules_)}, {"art.ini", bytes(art_)}, {"ai.ini", bytes(ai_)}});
  sources.roots = {retail(rules_), retail(art_), retail(ai_), std::nullopt, std::nullopt};
  assets::asset_manager::AssetStore store = open_store();
  const RoomIniPack pack = RoomIniPack::of_body(sources.to_json());
  // The final true makes binding take its expected roots from the store's profile. The store still
  // has its default one, so the names differ and the pack is refused.
  expect_error(BoundRoomInis::bind_for_room(store, pack.manifest, pack.body.as_slice(), "", true),
               "room rules require different gameplay INI roots");
  util::ini_roots::IniRootConfig config;
  config.profile = util::ini_roots::IniProfile::Du2;
  // After the profile is switched, the same pack binds on the same store, and gameplay_roots
  // reports the profile's names.
  ASSERT_TRUE(store.with_ini_roots(config));
  const auto bound = BoundRoomInis::bind_for_room(store, pack.manifest, pack.body.as_slice(), "", true);
  ASSERT_TRUE(bound) << bound.error().message();
  EXPECT_EQ(bound->gameplay_roots()->rules, "rules.ini");
}

}  // namespace
