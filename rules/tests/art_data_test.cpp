// The art registry: reading the art INI into entries, side tables and
// animation configurations, the problems reported for bad values, the
// lookups, object art and cameo rules, picture candidates and headers, and
// the adoption of game-folder pictures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/tests/picture_fixtures.h"
#include "assets/tests/store_test_support.h"
#include "log_capture.h"
#include "rules/art_data.h"
#include "rules/art_problems.h"
#include "rules/foundation.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "util/pixel_conversion.h"

namespace {

using rules::art_data::ArtEntry;
using rules::art_data::ArtRegistry;
using rules::ini_parser::IniFile;
using rules::object_image::ImageTheater;
using Names = std::vector<std::string>;
using Size2 = rules::art_data::Size2;

// This is the theater whose picture names carry ".sno" in the tests below.
constexpr ImageTheater kSnow{2};

// The switch object ends with this function, so the text is read in the stock mode and a test can
// set its own mode afterwards.
ArtRegistry read(std::string_view text) {
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(false));
  auto registry = ArtRegistry::from_ini(IniFile::load_plain(text));
  // The message is streamed only when the check fails, so error() is not touched on a registry
  // that was read well.
  EXPECT_TRUE(registry) << registry.error().message();
  return std::move(registry).value();
}

// The lookup is by exact spelling. The result refers into the registry, so a test has to keep the
// registry in a variable while it uses the entry.
const ArtEntry& entry(const ArtRegistry& art, std::string_view name) {
  const ArtEntry* found = art.exact_entry(name);
  if (found == nullptr) ADD_FAILURE() << "no entry " << name;
  // An absent section fails the test but still gives an empty entry, so the checks that follow run
  // on. It is static because a reference to it is returned.
  static const ArtEntry kNone;
  return found == nullptr ? kNone : *found;
}

class ArtRegistryTest : public ::testing::Test {
 protected:
  // The problem list and the captured log outlive a single test. Both are emptied here, or a check
  // for exact contents would see what an earlier test left.
  void SetUp() override {
    rules::art_problems::begin();
    rules_test::capture_logs().take();
  }
};

TEST_F(ArtRegistryTest, PictureAndModelValidation) {
  struct Case {
    std::string_view body;
    std::optional<Size2> size;
    Names problems;
  };
  // This is the wording for the problem list. The log message checked below says the same without
  // the colon after the key.
  const std::string size_problem = "[A] PictureSize=: needs two sizes from 1 to 4096; the picture's own size is used.";
  // Both sizes must be there and lie from 1 to 4096; one bad number drops the pair, and no number
  // is clamped.
  for (const Case& c :
       {Case{"PictureSize=0,100", std::nullopt, {size_problem}}, Case{"PictureSize=100", std::nullopt, {size_problem}},
        Case{"PictureSize=4096,1", Size2{4096, 1}, {}}, Case{"PictureSize=4097,1", std::nullopt, {size_problem}}}) {
    // Height= makes this an ordinary section. With picture keys alone it would be kept among the
    // secondary entries.
    const ArtRegistry art = read("[A]\nHeight=2\nPicture=a.png\n" + std::string(c.body));
    EXPECT_EQ(entry(art, "A").picture_size, c.size) << c.body;
    ASSERT_TRUE(entry(art, "A").picture);
    // The picture's declaration carries the same size as the entry, so code that is handed the
    // declaration alone sees it too.
    EXPECT_EQ(entry(art, "A").picture->size, c.size) << c.body;
    // Taking the list also empties it, so the next case starts with none.
    EXPECT_EQ(rules::art_problems::take(), c.problems) << c.body;
  }
  const auto warnings = rules_test::capture_logs().take_messages();
  EXPECT_NE(
      std::ranges::find(warnings, "[A] PictureSize= needs two sizes from 1 to 4096; the picture's own size is used"),
      warnings.end());

  // A model without a valid size is dropped whole, and the vehicle stays with its voxel art.
  const ArtRegistry no_size = read("[Tank]\nVoxel=yes\nModel=tank.glb\n");
  EXPECT_FALSE(entry(no_size, "Tank").model);
  EXPECT_EQ(rules::art_problems::take(),
            Names{"[Tank] ModelSize=: must be 1 to 1536 leptons with Model=tank.glb; the VXL is used."});
  // 1536 is the largest size allowed. Bad voxel sizes cost only themselves: the model stays and
  // the voxels are unset.
  const ArtRegistry bad_voxels = read("[Tank]\nVoxel=yes\nModel=tank.glb\nModelSize=1536\nModelVoxels=0,5\n");
  ASSERT_TRUE(entry(bad_voxels, "Tank").model);
  EXPECT_EQ(entry(bad_voxels, "Tank").model->size, 1536);
  EXPECT_FALSE(entry(bad_voxels, "Tank").model->voxels);
  EXPECT_EQ(rules::art_problems::take(),
            Names{"[Tank] ModelVoxels=: needs two sizes from 1 to 255; the tilt follows ModelSize=."});
  // 255 is the upper limit for a voxel size and still accepted.
  const ArtRegistry good = read("[Tank]\nVoxel=yes\nModel=tank.glb\nModelSize=300\nModelVoxels=12,255\n");
  EXPECT_EQ(entry(good, "Tank").model->voxels, (std::array<std::uint8_t, 2>{12, 255}));
  EXPECT_TRUE(rules::art_problems::take().empty());
}

TEST_F(ArtRegistryTest, AProblemIsListedOnceUntilTheListIsTaken) {
  const std::string text = "[A]\nPictureSize=0,0\n[B]\nPictureSize=1\n";
  read(text);
  // The second reading finds the same two problems, which are already listed, so the list holds
  // two and not four.
  read(text);
  EXPECT_EQ(rules::art_problems::take().size(), 2u);
  // Taking the list also forgets what was reported, so the same text is reported anew.
  read(text);
  EXPECT_EQ(rules::art_problems::take().size(), 2u);
}

TEST_F(ArtRegistryTest, ArtNamesArePathsNever) {
  // The values cover what makes a name a path: a slash, a backslash, a drive colon and a bare
  // "..". ModelSize=10 is valid, so the model can be missing only because of its name.
  const ArtRegistry art = read(
      "[A]\nPicture=../up.png\nModel=dir/tank.glb\nModelSize=10\nCameo=c:cameo\nPalette=pal\\x\nImage=ok\n"
      "BibShape=..\nBuildup=a/b\n");
  const ArtEntry& a = entry(art, "A");
  EXPECT_FALSE(a.picture);
  EXPECT_FALSE(a.model);
  EXPECT_FALSE(a.cameo);
  EXPECT_FALSE(a.palette);
  EXPECT_FALSE(a.bib_shape);
  EXPECT_FALSE(a.buildup);
  // The plain name in the same section is kept; a refused key does not affect its neighbours.
  EXPECT_EQ(a.image, "ok");
  const Names problems = rules::art_problems::take();
  EXPECT_EQ(problems.front(), "[A] Picture=: \"../up.png\" is a path, not a file name; the key is ignored.");
  // Six keys are refused: the five other names and Picture=, which comes first.
  EXPECT_EQ(problems.size(), 6u);
}

TEST_F(ArtRegistryTest, PictureOnlySectionsAreKeptApart) {
  // Hi has picture keys alone, while Main also has Image=, which is enough to make it an ordinary
  // entry.
  const ArtRegistry art = read("[Hi]\nPicture=hi.png\nPictureSize=10,10\n[Main]\nPicture=m.png\nImage=M\n");
  EXPECT_EQ(art.get("hi"), nullptr);
  ASSERT_EQ(art.secondary_entries.size(), 1u);
  EXPECT_TRUE(art.secondary_folded_names.contains("HI"));
  // A picture-only section must not get default heights, flags or an animation configuration, or
  // the game would take it for real art.
  EXPECT_FALSE(art.hide_flags.contains("HI"));
  EXPECT_FALSE(art.occupy_heights.contains("HI"));
  EXPECT_FALSE(art.theater_flags.contains("HI"));
  EXPECT_EQ(art.anim_runtime_config("Hi"), nullptr);
  ASSERT_TRUE(art.declared_entry("hi"));
  // The result gives the name as the file spells it, although the lookup ignores case.
  EXPECT_EQ(art.declared_entry("hi")->first, "Hi");
  // The size lookup also reaches the secondary entries, unlike get() above.
  EXPECT_EQ(art.picture_size("HI"), (Size2{10, 10}));
  EXPECT_NE(art.get("main"), nullptr);
  EXPECT_NE(art.anim_runtime_config("main"), nullptr);
  EXPECT_TRUE(art.declares_picture("Main"));
  EXPECT_TRUE(art.declares_any_picture());
  EXPECT_FALSE(read("[A]\nImage=B\n").declares_any_picture());
}

TEST_F(ArtRegistryTest, ListsOffsetsAndClamps) {
  const ArtRegistry art = read(
      "[A]\nDockingOffset0=1,2,3\nDockingOffset1=1,2\nDockingOffset3=4,5,6\nDamageFireOffset0=30,15\n"
      "DamageFireOffset2=9,9\nFacings=0\nWalkFrames=-5\nHeight=5\nAddOccupy2=70000,-1\nRemoveOccupy8=1,2\n"
      "MuzzleFlash3=4,5\nFoundation=bogus\nPalette=UnitTem\nTurretOffset=12\nSecondSpawnOffset=1,2,3,4\n"
      "AnimActive=4,5\nDeployingAnim=Door\nUnderRoofDoorAnim=Roof\n"
      "[B]\nFacings=64\nOccupyHeight=7\nFoundation=2x2\nSecondSpawnOffset=1,2,3\nDamageFireOffset0=65535,65535\n"
      "DamageFireOffset1=1,1\nMuzzleFlash0=65535,65535\n[C]\nImage=C\n");
  const ArtEntry& a = entry(art, "A");
  // The list reaches to the highest offset given, here 3. Offset 1 has two numbers instead of
  // three and offset 2 is absent; both are filled with zeros so that the positions stay true.
  EXPECT_EQ(a.docking_offsets, (std::vector<rules::art_data::Coord3>{{1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {4, 5, 6}}));
  // These offsets are read up to the first gap instead: offset 1 is absent, so offset 2 is not
  // reached.
  ASSERT_EQ(a.damage_fire_offsets.size(), 1u);
  EXPECT_EQ(a.damage_fire_offsets[0].pixels, (Size2{30, 15}));
  // The pixel pair is kept next to its conversion, so the two must be changed together.
  EXPECT_EQ(a.damage_fire_offsets[0].leptons,
            util::pixel_conversion::PixelConversionBounds::isometric_pixel_to_leptons(30, 15));
  // Facings are held between 1 and 32: 0 becomes 1 here, and 64 becomes 32 in section B.
  EXPECT_EQ(a.facings, 1);
  EXPECT_EQ(a.walk_frames, 0);
  // An absent count stays unset, which is not the same as the 0 that a negative walk count
  // becomes.
  EXPECT_FALSE(a.firing_frames);
  // Without OccupyHeight= the height of 5 is used; B gives 7 of its own.
  EXPECT_EQ(art.occupy_height("a"), 5);
  // The occupy keys count from 1, so AddOccupy2 is stored at position 1. The value wraps: 70000 -
  // 65536 = 4464.
  EXPECT_EQ(a.add_occupy[1], (rules::art_data::OccupyOffset{4464, -1}));  // low 16 bits
  EXPECT_EQ(a.remove_occupy[7], (rules::art_data::OccupyOffset{1, 2}));
  EXPECT_FALSE(a.add_occupy[0]);
  // The muzzle flash keys count from 0, unlike the occupy keys, so key 3 is position 3.
  EXPECT_EQ(a.muzzle_flash[3], (Size2{4, 5}));
  EXPECT_EQ(a.muzzle_flash[2], (Size2{0, 0}));
  // An unknown foundation gives 0, while a missing key, as in section C, leaves it unset.
  EXPECT_EQ(a.foundation, 0);
  // The palette name is stored in lower case.
  EXPECT_EQ(a.palette, "unittem");
  // A single number is the first coordinate, and the other two are 0.
  EXPECT_EQ(a.effective_turret_offset(false), (rules::art_data::Coord3{12, 0, 0}));
  // Four numbers are refused as a whole instead of being cut to three; B's three are taken.
  EXPECT_EQ(a.second_spawn_offset, (rules::art_data::Coord3{0, 0, 0}));
  // A range given with two numbers gets 0 as its third. A state without a key has 0, 1, 0.
  EXPECT_EQ(a.anim_frame_ranges[1], (rules::art_data::Coord3{4, 5, 0}));
  EXPECT_EQ(a.anim_frame_ranges[0], (rules::art_data::Coord3{0, 1, 0}));
  EXPECT_EQ(a.factory_door.names(), (std::vector<std::string_view>{"Door", "Roof"}));
  EXPECT_EQ(a.frame_dims, (std::array<std::uint16_t, 2>{30, 30}));

  const ArtEntry& b = entry(art, "B");
  EXPECT_EQ(b.facings, 32);
  EXPECT_EQ(art.occupy_height("B"), 7);
  EXPECT_EQ(b.foundation, rules::foundation::foundation_def("2x2"));
  EXPECT_EQ(b.second_spawn_offset, (rules::art_data::Coord3{1, 2, 3}));
  // 65535,65535 reads as a missing key.
  EXPECT_TRUE(b.damage_fire_offsets.empty());
  EXPECT_EQ(b.muzzle_flash[0], (Size2{0, 0}));
  const ArtEntry& c = entry(art, "C");
  EXPECT_FALSE(c.foundation);
  // Height is 2 by default and the occupied height follows it. A name the registry does not know
  // gives the same 2 below.
  EXPECT_EQ(c.height, 2);
  EXPECT_EQ(art.occupy_height("C"), 2);
  EXPECT_TRUE(c.docking_offsets.empty());
  // The three slots are there even for a section that names no building animation.
  ASSERT_EQ(c.building_anims.size(), 3u);
  EXPECT_TRUE(art.can_hide_things("c"));
  EXPECT_EQ(art.occupy_height("nothing"), 2);
}

TEST_F(ArtRegistryTest, SequenceFramesAndTheaterFlags) {
  // The second number of a sequence line is the frame count, so Deploy=10,7,0 gives 7. A negative
  // count, as for Undeploy, leaves the value unset.
  const ArtRegistry art = read(
      "[Gi]\nSequence=GiSeq\n[GiSeq]\nDeploy=10,7,0\nUndeploy=1,-3,0\n[Tree]\nImage=TreeArt\n[TreeArt]\nTheater=yes\n"
      "[Flat]\nImage=TreeArt\nTheater=no\n");
  const ArtEntry& gi = entry(art, "Gi");
  EXPECT_EQ(gi.deploy_frames, 7);
  EXPECT_FALSE(gi.undeploy_frames);
  EXPECT_FALSE(gi.deployed_fire_frames);
  // The image's section decides unless the section itself says otherwise.
  EXPECT_EQ(art.theater_flags.at("TREE"), (std::pair<bool, bool>{true, false}));
  // The flag found through the image goes into the side table only; the entry keeps what its own
  // section says.
  EXPECT_FALSE(entry(art, "Tree").theater);
  EXPECT_EQ(art.theater_flags.at("FLAT"), (std::pair<bool, bool>{false, false}));
}

TEST_F(ArtRegistryTest, NamesDifferingByCaseShareOneFoldedName) {
  // The name appears in two spellings, and the first spelling appears twice. Entries are kept by
  // exact spelling, so there are two of them, while the folded lookups and the animation
  // configurations see one name.
  const ArtRegistry art = read("[Tank]\nHeight=3\n[TANK]\nHeight=4\n[Tank]\nHeight=9\n");
  EXPECT_EQ(art.entries.size(), 2u);
  EXPECT_EQ(art.folded_names.at("TANK"), "Tank");
  EXPECT_EQ(art.get("tank")->height, entry(art, "Tank").height);
  EXPECT_EQ(art.anim_configs.size(), 1u);
  EXPECT_EQ(art.anim_config_handle("tank"), 0u);
  EXPECT_NE(art.anim_configs_serial(), ArtRegistry::empty().anim_configs_serial());
  // The walk visits one entry for a folded name, so a name with two spellings is not handled
  // twice.
  EXPECT_EQ(art.iter_entries().size(), 1u);

  // The literal is split because a hex escape takes in as many hex digits as follow: the "e" would
  // otherwise become part of the escape.
  const ArtRegistry unicode = read(
      "[Stra\xC3\x9F"
      "e]\nHeight=5\n");
  // Folding can lengthen a name: the sharp s becomes SS, so a letter-by-letter upper case would
  // not find this section.
  ASSERT_NE(unicode.get("STRASSE"), nullptr);
  EXPECT_EQ(unicode
                .get("stra\xC3\x9F"
                     "e")
                ->height,
            5);
  EXPECT_EQ(unicode.occupy_height("strasse"), 5);
}

TEST_F(ArtRegistryTest, ConfigurationStore) {
  rules::art_data::AnimConfigs configs;
  const std::uint64_t first = configs.serial();
  // Handles are positions in the order of adding, from 0, and adding a configuration raises the
  // serial.
  EXPECT_EQ(configs.add("A", rules::art_data::unread_anim_type_config("A")), 0u);
  const std::uint64_t added = configs.serial();
  EXPECT_GT(added, first);
  auto replaced = rules::art_data::unread_anim_type_config("A");
  replaced.image = "B";
  // Inserting under a known name replaces the configuration and keeps its handle. The serial stays
  // the same, so it tells of added names but not of changed contents.
  EXPECT_EQ(configs.insert("A", replaced), 0u);
  EXPECT_EQ(configs.serial(), added);
  EXPECT_EQ(configs.by_handle(0).image, "B");
  EXPECT_EQ(configs.insert("C", replaced), 1u);
  EXPECT_EQ(configs.get("a"), nullptr);  // exact names
  // Two configurations have handles 0 and 1, so 2 is the first one out of range. It ends the
  // program instead of returning something.
  EXPECT_DEATH((void)configs.by_handle(2), "");
}

TEST_F(ArtRegistryTest, ObjectArtAndCameos) {
  const ArtRegistry art = read(
      "[Tank]\nCameo=tankicon\nAltCameo=tankalt\nCameoPCX=tank.pcx\n[TankArt]\nImage= OtherArt \n"
      "[Boat]\nImage=BoatArt\nCameo=boaticon\n[BoatArt]\nCameoPicture=boat.png\n");
  // An image of blanks counts as none, so the type's own name serves for both ids, in upper case.
  const auto blank = art.resolve_object_art("tank", "   ");
  EXPECT_EQ(blank.image_id, "TANK");
  EXPECT_EQ(blank.art_id, "TANK");
  EXPECT_EQ(blank.entry, art.get("Tank"));
  // The image's section leads on through its own Image=, trimmed to OTHERART, but the entry stays
  // that of TankArt.
  const auto redirected = art.resolve_object_art("Tank", "tankart");
  EXPECT_EQ(redirected.image_id, "TANKART");
  EXPECT_EQ(redirected.art_id, "OTHERART");
  EXPECT_EQ(redirected.entry, art.get("TankArt"));
  // An image that has no section falls back to the type's own section; if that does not exist
  // either, the result is null.
  EXPECT_EQ(art.resolve_metadata_entry("Tank", "Missing"), art.get("Tank"));
  EXPECT_EQ(art.resolve_metadata_entry("Nothing", ""), nullptr);

  // Only the main cameo falls back to the type's own section.
  EXPECT_EQ(art.resolve_declared_cameo_id("Tank", "TankArt"), "TANKICON");
  EXPECT_FALSE(art.resolve_declared_alt_cameo_id("Tank", "TankArt"));
  // With no image given, the type's own section is the one asked, so its alternate cameo is found.
  EXPECT_EQ(art.resolve_declared_alt_cameo_id("Tank", ""), "TANKALT");
  EXPECT_EQ(art.resolve_declared_pcx_cameos("Tank", "TankArt"),
            (std::pair<std::optional<std::string>, std::optional<std::string>>{}));
  EXPECT_EQ(art.resolve_declared_pcx_cameos("Tank", "").first, "tank.pcx");
  EXPECT_EQ(art.resolve_declared_cameo_pictures("Boat", "BoatArt").first, "boat.png");
  EXPECT_FALSE(art.resolve_declared_cameo_pictures("Boat", "").first);
  // CameoPicture= does not count as a picture of the object itself.
  EXPECT_FALSE(art.resolve_declared_picture("Boat", "BoatArt"));
}

TEST_F(ArtRegistryTest, PictureCandidates) {
  const ArtRegistry art = read("[Themed]\nTheater=yes\n[Lettered]\nNewTheater=yes\nTheater=yes\n[Plain]\n");
  struct Case {
    std::string_view section;
    std::string_view file;
    Names candidates;
  };
  // Theater=yes puts ".sno" before the extension, or at the end if there is none, and keeps the
  // plain name as second choice. NewTheater=yes takes precedence over it: the name is put in upper
  // case and a second candidate has G as its second letter, so natree gives NATREE and then
  // NGTREE. The extension is left as it is.
  for (const Case& c : {Case{"Themed", "tree01.png", {"tree01.sno.png", "tree01.png"}},
                        Case{"Themed", "tree01", {"tree01.sno", "tree01"}},
                        Case{"Lettered", "tree01.png", {"TREE01.png", "TGEE01.png"}},
                        Case{"Lettered", "natree.png", {"NATREE.png", "NGTREE.png"}},
                        Case{"Plain", "tree01.png", {"tree01.png"}}, Case{"Missing", "x.png", {"x.png"}}}) {
    EXPECT_EQ(art.picture_candidates(c.section, c.file, kSnow), c.candidates) << c.section << " " << c.file;
  }
  // Without a theater there is no suffix to add, so the plain name is the one candidate.
  EXPECT_EQ(art.picture_candidates("Themed", "tree01.png", ImageTheater{}), Names{"tree01.png"});

  std::vector<std::string> tried;
  // The callback stands in for opening a file. The first value it returns ends the search and is
  // handed back with the name that gave it.
  const auto found = art.find_picture("Themed", "TREE01.PNG", kSnow, [&](std::string_view name) -> std::optional<int> {
    tried.emplace_back(name);
    if (name == "TREE01.WEBP") return 7;
    return std::nullopt;
  });
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, "TREE01.WEBP");
  EXPECT_EQ(found->second, 7);
  // A candidate is tried as PNG and then as WebP before the next one, so a themed WebP wins over a
  // plain PNG. The replaced extension keeps the upper case of the original.
  EXPECT_EQ(tried, (Names{"TREE01.sno.PNG", "TREE01.sno.WEBP", "TREE01.PNG", "TREE01.WEBP"}));
}

class ArtPictureStoreTest : public store_test::StoreTest {
 protected:
  void SetUp() override {
    // This override replaces the base's version, so the base has to be called by hand, and before
    // the steps that build on it.
    StoreTest::SetUp();
    retail_install();
    rules::art_problems::begin();
  }
  void picture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The length is passed along with the bytes, because picture data contains zeros and would be
    // cut short as a C string.
    loose(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

TEST_F(ArtPictureStoreTest, PictureHeadersClampAndReport) {
  using namespace picture_fixtures;
  const PngLayout wide{.width = 50000, .height = 2, .color_type = 0};
  // Color type 0 is one gray sample per pixel, at one byte here, so the image needs 2 x 50000
  // bytes.
  picture("wide.png", png_file(wide, Bytes(2 * 50000, 0)));
  const PngLayout small{.width = 2, .height = 2, .color_type = 0};
  // The file has a WebP name but animated PNG contents, and it announces 40000 frames while
  // holding one. The header must therefore come from the contents, and the count from what the
  // file announces.
  picture("many.webp", apng_file(small, 40000, Bytes(4, 1), true, {ApngFrame{.width = 2, .height = 2}}));
  picture("broken.png", Bytes{1, 2, 3});
  const auto store = open();
  const ArtRegistry art =
      read("[Wide]\nPicture=wide.png\nImage=W\n[Sized]\nPicture=wide.png\nPictureSize=5,6\nImage=S\n");

  const auto wide_header = art.picture_header("Wide", *entry(art, "Wide").picture, store, kSnow);
  ASSERT_TRUE(wide_header);
  EXPECT_EQ(wide_header->name, "wide.png");
  // The width is held to 32767 and the height stays 2. This is not reported, as the problem list
  // at the end shows.
  EXPECT_EQ(wide_header->size, (std::array<std::uint32_t, 2>{32767, 2}));
  EXPECT_EQ(wide_header->frames, 1u);
  const auto sized = art.picture_header("Sized", *entry(art, "Sized").picture, store, kSnow);
  // PictureSize= replaces the size in the file, too large or not.
  EXPECT_EQ(sized->size, (std::array<std::uint32_t, 2>{5, 6}));

  // There is no many.png, so the search goes on to the WebP of the same name, which is the name
  // reported back.
  const rules::art_data::PictureDecl many{"many.png", std::nullopt};
  const auto many_header = art.picture_header("Many", many, store, kSnow);
  ASSERT_TRUE(many_header);
  EXPECT_EQ(many_header->name, "many.webp");
  EXPECT_EQ(many_header->frames, 32767u);
  // The second look finds the same problem again; the three entries expected below show that it is
  // listed once.
  art.picture_header("Many", many, store, kSnow);
  EXPECT_FALSE(art.picture_header("Gone", {"gone.png", std::nullopt}, store, kSnow));
  EXPECT_FALSE(art.picture_header("Broken", {"broken.png", std::nullopt}, store, kSnow));
  const Names problems = rules::art_problems::take();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], "[Many] Picture=many.png: many.webp has 40000 frames; the first 32767 are used.");
  EXPECT_EQ(problems[1], "[Gone] Picture=gone.png: the file is not found; it draws nothing.");
  // Just the beginning is compared, since the reason in the brackets is the decoder's own wording.
  EXPECT_TRUE(problems[2].starts_with("[Broken] Picture=broken.png: broken.png cannot be read (")) << problems[2];
}

TEST_F(ArtPictureStoreTest, AdoptionKeepsShpArtAndSortsTheNames) {
  // The shape file is why hasshp is not adopted: a picture from the folder must not replace
  // existing shape art.
  loose("HASSHP.SHP", "shp");
  loose("hasshp.png", "png");
  loose("new.png", "png");
  loose("Zed.png", "png");
  loose("own.png", "png");
  const auto store = open();
  // Own has art and a picture size but no picture, so it can still adopt one. Declared already
  // names its picture.
  ArtRegistry art = read("[Own]\nHeight=3\nPictureSize=4,4\n[Declared]\nPicture=keep.png\n");
  // The last section names a file that does not exist, so it must be left out of the result.
  const IniFile folder = IniFile::load_plain(
      "[hasshp]\nPicture=hasshp.png\n[new]\nPicture=new.png\nPictureSize=8,8\n[Zed]\nPicture=Zed.png\n"
      "[own]\nPicture=own.png\n[Declared]\nPicture=own.png\n[missing]\nPicture=none.png\n");
  const auto adopted = art.adopt_game_folder_pictures(folder, "sno", kSnow, store);
  ASSERT_TRUE(adopted);
  // The names are sorted by character code, upper case before lower. Own appears as the art spells
  // it, although the folder writes it in lower case.
  EXPECT_EQ(*adopted, (Names{"Own", "Zed", "new"}));
  EXPECT_EQ(entry(art, "Own").picture->file, "own.png");
  // Adopting adds the picture and leaves the section's own size alone.
  EXPECT_EQ(entry(art, "Own").picture_size, (Size2{4, 4}));
  // A picture the art declares itself stays, even though the one offered by the folder exists.
  EXPECT_EQ(art.declared_entry("declared")->second->picture->file, "keep.png");
  ASSERT_TRUE(art.declared_entry("NEW"));
  EXPECT_EQ(art.picture_size("new"), (Size2{8, 8}));
  EXPECT_FALSE(art.declares_picture("hasshp"));
}

}  // namespace
