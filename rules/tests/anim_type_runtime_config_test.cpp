// Animation runtime configurations: the converted keys (rates, counts,
// layer), the Onyx keys, the loaded end frame and the configuration hash.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "rules/art_data/anim_type_runtime_config.h"
#include "rules/art_problems.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::art_data::AnimLayer;
using rules::art_data::AnimLayerGround;
using rules::art_data::AnimLayerOther;
using rules::art_data::AnimLayerTop;
using rules::art_data::AnimTypeRuntimeConfig;
using rules::art_data::parse_anim_runtime_config;
using rules::ini_parser::IniFile;
using rules::onyx_switch::OnyxWay;

// The loader keeps no empty section, so an empty body reads a new one.
AnimTypeRuntimeConfig parse(std::string_view body, std::string_view name = "Anim") {
  // The header is added here, so a case body lists just its keys. The same name serves for the
  // lookup and, when Image= is absent, as the image.
  const IniFile art = IniFile::load_plain("[" + std::string(name) + "]\n" + std::string(body));
  const rules::ini_parser::IniSection* section = art.section(name);
  // The new section takes the requested name too, so the defaults that derive from the name still
  // come out right for an empty body.
  return parse_anim_runtime_config(section != nullptr ? *section : rules::ini_parser::IniSection(name));
}

// A fresh hasher for each call makes two results comparable: they differ only through what the
// configurations fold in.
std::uint64_t hash_of(const AnimTypeRuntimeConfig& config) {
  util::state_hasher::StateHasher hasher;
  config.hash(hasher);
  return hasher.finish();
}

TEST(AnimTypeRuntimeConfig, DefaultsOfAnEmptySection) {
  // The parser is given no mode argument, so the switch object is what sets it. It needs a name: a
  // temporary would end at the semicolon, before the first parse.
  const OnyxWay way(OnyxWay::mode_of(false));
  const AnimTypeRuntimeConfig c = parse("", "AVeryLongAnimationNameOfThirtyTwo");
  EXPECT_TRUE(c.read_from_art);
  EXPECT_EQ(c.image, "AVeryLongAnimationNameOf");  // 24 characters
  EXPECT_EQ(c.rate, 1);
  EXPECT_EQ(c.make_infantry, -1);
  // The expected value is the float 0.8f widened to double, about 0.8000000119, and not the double
  // 0.8. Comparing bits keeps the two apart.
  EXPECT_EQ(c.elasticity.bits(), std::bit_cast<std::uint64_t>(static_cast<double>(0.8f)));
  EXPECT_EQ(c.min_z_vel.bits(), std::bit_cast<std::uint64_t>(3.5));
  EXPECT_EQ(c.max_xy_vel.bits(), std::bit_cast<std::uint64_t>(15.0));
  EXPECT_EQ(c.layer, (AnimLayer{AnimLayerOther{3}}));
  EXPECT_TRUE(c.should_fog_remove);
  EXPECT_TRUE(c.should_use_cell_drawer);
  EXPECT_FALSE(c.end_key);
  EXPECT_FALSE(c.random_loop_delay);
  EXPECT_FALSE(c.random_rate);

  // A configuration made without reading art also takes its name as the image, so read_from_art is
  // what tells it from a parsed empty section.
  const AnimTypeRuntimeConfig unread = rules::art_data::unread_anim_type_config("Smoke");
  EXPECT_FALSE(unread.read_from_art);
  EXPECT_EQ(unread.image, "Smoke");
}

TEST(AnimTypeRuntimeConfig, RatesCountsAndLayers) {
  const OnyxWay way(OnyxWay::mode_of(false));
  struct RateCase {
    std::string_view body;
    std::uint16_t rate;
  };
  // The positive cases fit 900 divided by the key in whole numbers: 7 gives 128 and 1000 gives 0.
  // Zero and -5 also give 0, while -1 gives 1, the same as a missing key.
  for (const RateCase& c : {RateCase{"Rate=0", 0}, RateCase{"Rate=-1", 1}, RateCase{"", 1}, RateCase{"Rate=7", 128},
                            RateCase{"Rate=1000", 0}, RateCase{"Rate=-5", 0}}) {
    EXPECT_EQ(parse(c.body).rate, c.rate) << c.body;
  }
  using Pair = std::optional<std::array<std::uint16_t, 2>>;
  struct RandomCase {
    std::string_view body;
    Pair rate;
  };
  // Both numbers are converted like Rate=, and the first is then held to the second. "2,3"
  // converts to 450 and 300 and ends as 300, 300; "3,2" stays 300, 450. A second value of 0 leaves
  // no pair, as "2,1000" shows, but a first value of 0 is kept.
  for (const RandomCase& c :
       {RandomCase{"RandomRate=2,3", Pair{{300, 300}}}, RandomCase{"RandomRate=3,2", Pair{{300, 450}}},
        RandomCase{"RandomRate=0,2", Pair{{0, 450}}}, RandomCase{"RandomRate=2,0", Pair{}},
        RandomCase{"RandomRate=2,1000", Pair{}}, RandomCase{"", Pair{}}}) {
    EXPECT_EQ(parse(c.body).random_rate, c.rate) << c.body;
  }
  // Both counts stop at 256, here from 500 and 300.
  EXPECT_EQ(parse("SpawnCount=500\nNumParticles=300").spawn_count, 256);
  EXPECT_EQ(parse("NumParticles=300").num_particles, 256);
  // The limit works upwards only; a negative count passes through unchanged.
  EXPECT_EQ(parse("SpawnCount=-3").spawn_count, -3);
  // Unlike RandomRate=, this pair is stored as written, with no division.
  EXPECT_EQ(parse("RandomLoopDelay=4,9").random_loop_delay, (std::array<std::int32_t, 2>{4, 9}));

  struct LayerCase {
    std::string_view body;
    AnimLayer layer;
  };
  // Words match in either case. Ground and top have alternatives of their own, the other known
  // words carry a number, an unknown word gives -1 and a missing key gives 3.
  for (const LayerCase& c :
       {LayerCase{"Layer=GROUND", AnimLayerGround{}}, LayerCase{"Layer=top", AnimLayerTop{}},
        LayerCase{"Layer=Surface", AnimLayerOther{1}}, LayerCase{"Layer=underground", AnimLayerOther{0}},
        LayerCase{"Layer=sky", AnimLayerOther{-1}}, LayerCase{"", AnimLayerOther{3}}}) {
    EXPECT_EQ(parse(c.body).layer, c.layer) << c.body;
  }
  // The section is filled by hand so that the key is surely present with an empty value. That
  // counts as an unknown word, -1, and not as a missing key, 3.
  rules::ini_parser::IniSection empty_layer("Anim");
  empty_layer.set("Layer", "");
  EXPECT_EQ(parse_anim_runtime_config(empty_layer).layer, (AnimLayer{AnimLayerOther{-1}}));
}

TEST(AnimTypeRuntimeConfig, ImagesArePathsNever) {
  const OnyxWay way(OnyxWay::mode_of(false));
  // The list is started before the parse, so that take() below returns what this parse reported.
  rules::art_problems::begin();
  const AnimTypeRuntimeConfig c = parse("Image=..\\boom\nAlphaImage=a/b\n", "Boom");
  // A refused key acts as if it were absent: the image falls back to the section name and the
  // alpha image stays empty.
  EXPECT_EQ(c.image, "Boom");
  EXPECT_EQ(c.alpha_image, "");
  EXPECT_EQ(rules::art_problems::take(),
            (std::vector<std::string>{"[Boom] Image=: \"..\\boom\" is a path, not a file name; the key is ignored.",
                                      "[Boom] AlphaImage=: \"a/b\" is a path, not a file name; the key is ignored."}));
  EXPECT_EQ(parse("Image=BoomArt\n").image, "BoomArt");
}

TEST(AnimTypeRuntimeConfig, LoadedEndTellsAnEndOfZeroFromNoEnd) {
  const OnyxWay way(OnyxWay::mode_of(false));
  const AnimTypeRuntimeConfig zero = parse("End=0");
  EXPECT_EQ(zero.end_key, 0);
  // An end key of 0 is a real end. Testing the value instead of its presence would give 40 here.
  EXPECT_EQ(rules::art_data::loaded_end(zero, 40), 0);
  EXPECT_EQ(rules::art_data::loaded_end(parse(""), 40), 40);
  // With a shadow the end is half the frame count in whole numbers: 41 / 2 = 20.
  EXPECT_EQ(rules::art_data::loaded_end(parse("Shadow=yes"), 41), 20);
  // Once the load has stored its frame count and end, that end of 9 wins over the key's 3 and over
  // the 40 passed in.
  AnimTypeRuntimeConfig loaded = parse("End=3");
  loaded.loaded_frame_count = 12;
  loaded.end = 9;
  EXPECT_EQ(rules::art_data::loaded_end(loaded, 40), 9);
}

TEST(AnimTypeRuntimeConfig, OnyxKeysAreReadOnlyTheOnyxWay) {
  const std::string_view body =
      "MakeInfantryOwner=Victim\nCustomPalette=anim.pal\nSpawnsParticle.RangeMinimum=1.5\n"
      "SpawnsParticle.RangeMaximum=2\nDamage.Delay=7\n";
  {
    // The inner block ends this mode before the other one is set below, so the two switch objects
    // do not overlap.
    const OnyxWay way(OnyxWay::mode_of(false));
    const AnimTypeRuntimeConfig stock = parse(body);
    EXPECT_EQ(stock.make_infantry_owner, 1);
    EXPECT_FALSE(stock.custom_palette);
    EXPECT_EQ(stock.spawns_particle_range, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(stock.damage_delay, 0);
    // Ignored keys must leave no trace in the hash, or art with Onyx keys would hash differently
    // even where they do nothing.
    EXPECT_EQ(hash_of(stock), hash_of(parse("")));
  }
  const OnyxWay way(OnyxWay::mode_of(true));
  const AnimTypeRuntimeConfig onyx = parse(body);
  EXPECT_EQ(onyx.make_infantry_owner, 3);
  EXPECT_EQ(rules::art_data::custom_palette(onyx), "anim.pal");
  // The ranges are converted at 256 to the unit: 1.5 x 256 = 384 and 2 x 256 = 512.
  EXPECT_EQ(onyx.spawns_particle_range, (std::array<std::int32_t, 2>{384, 512}));
  EXPECT_EQ(onyx.damage_delay, 7);
  EXPECT_NE(hash_of(onyx), hash_of(parse("")));
  // An unknown owner word falls back to 1, the value the key has when it is not read.
  EXPECT_EQ(parse("MakeInfantryOwner=nobody").make_infantry_owner, 1);
}

TEST(AnimTypeRuntimeConfig, HashFoldsTheLaterSoundsOnlyWhenSet) {
  const OnyxWay way(OnyxWay::mode_of(false));
  const AnimTypeRuntimeConfig base = parse("");
  AnimTypeRuntimeConfig bounce = base;
  bounce.bounce_sound = "BOUNCE";
  // This holds the same text as the bounce case on purpose. If the hash folded just the text of
  // whichever sound is set, the two would be equal.
  AnimTypeRuntimeConfig expire = base;
  expire.expire_sound = "BOUNCE";
  AnimTypeRuntimeConfig both = bounce;
  both.expire_sound = "EXPIRE";
  const std::array<std::uint64_t, 4> hashes = {hash_of(base), hash_of(bounce), hash_of(expire), hash_of(both)};
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    for (std::size_t j = i + 1; j < hashes.size(); ++j) EXPECT_NE(hashes[i], hashes[j]) << i << " " << j;
  }
  // Each value counts.
  EXPECT_NE(hash_of(parse("Damage=0.5")), hash_of(base));
  // Underground is the numbered alternative with 0, so the hash has to fold which alternative is
  // held as well as its number.
  EXPECT_NE(hash_of(parse("Layer=Ground")), hash_of(parse("Layer=Underground")));
}

TEST(AnimTypeRuntimeConfig, TranslucencyLevelsAndSavedForm) {
  struct Case {
    std::int32_t code;
    double alpha;
  };
  // Codes 2, 4 and 6 take off an eighth per step, so 6 gives 0.25. Codes 1 and 9 are not levels
  // and stay opaque at 1.0.
  for (const Case& c : {Case{0, 1.0}, Case{1, 1.0}, Case{2, 0.75}, Case{4, 0.5}, Case{6, 0.25}, Case{9, 1.0}}) {
    EXPECT_EQ(rules::art_data::anim_translucency_source_alpha(c.code).bits(), std::bit_cast<std::uint64_t>(c.alpha))
        << c.code;
  }
  const OnyxWay way(OnyxWay::mode_of(false));
  // The keys cover the forms that are easy to lose in saving: a layer alternative, an optional
  // pair and an optional end. The warhead adds a plain string.
  AnimTypeRuntimeConfig config = parse("Layer=Top\nRandomRate=2,3\nEnd=4\n");
  config.warhead = "HE";
  auto read = util::save_codec::deserialize<AnimTypeRuntimeConfig>(saved_test::bytes_of(config));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->value, config);
}

}  // namespace
