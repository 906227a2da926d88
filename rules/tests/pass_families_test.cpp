// The [AudioVisual] step and the animation, warhead, plain and particle
// family passes, driven on small rules and art INIs.

#include "rules/native_processing/pass_families.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/native_processing.h"
#include "rules/native_processing/audio_visual_references.h"
#include "rules/native_processing/pass_processor.h"
#include "rules/onyx_switch.h"
#include "util/du2_launch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::audio_visual_references::allocate_audio_visual_references;
using rules::native_processing::pass_processor::RulesPassProcessor;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::native_processing::registry_state::NativeRulesRegistryState;
using rules::object_image::ModelPair;
using rules::object_image::ObjectImageLoad;
using rules::sound_ini::SoundRegistry;
using util::native_x87::NativeF64Bits;
namespace families = rules::native_processing::pass_families;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Gives a test a registry of its own, so what it finds there comes from its own set-up and passes.
RulesPassProcessor fresh() {
  return RulesPassProcessor::with_registry_and_image_swap(NativeRulesRegistryState(false), false);
}

// Boom and Hiss are the known sounds, both listed and with a section. A key that names one is
// stored in this spelling, so hiss gives Hiss; a name outside the list, such as Unlisted, gives no
// sound.
SoundRegistry sounds() {
  return SoundRegistry::from_ini_admitting(ini("[SoundList]\n0=Boom\n1=Hiss\n[Boom]\n[Hiss]\n"), nullptr);
}

// The ids stand in construction order, which is what the order tests compare. A family without a
// list yet gives an empty result, and asking for it doesn't create it.
std::vector<std::string> names(const RulesPassProcessor& p, RulesTypeFamily family) {
  std::vector<std::string> out;
  if (const auto* list = rules::native_processing::processed_type::family_list(p.registry.families, family)) {
    for (const auto& type : *list) out.push_back(type.native_stored_id);
  }
  return out;
}

// Both lookups are checked: a missing family or index throws and fails the test. The reference
// points into the family's list, so tests hold on to one only once that family has stopped
// growing.
ProcessedType& type(RulesPassProcessor& p, RulesTypeFamily family, std::size_t index) {
  return p.registry.families.at(family).at(index);
}

// Goes through the same find-or-construct step as the passes, so a name that is already there gets
// no second entry.
void add(RulesPassProcessor& p, RulesTypeFamily family, std::initializer_list<std::string_view> list) {
  for (std::string_view name : list) p.find_or_construct_within_bound(family, name);
}

// Copies the bits of the double unchanged, so a comparison with a stored value is exact to the
// last bit.
NativeF64Bits f64(double value) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(value)); }

using Strings = std::vector<std::string>;

// --- [AudioVisual] -----------------------------------------------------------

TEST(AudioVisualReferences, AnimationsAreAllocatedInTheRetailOrderWhetherKeptOrNot) {
  RulesPassProcessor p = fresh();
  // The keys stand in the reverse of the expected construction order, from Web to Puff, so the
  // order checked below can't come from the file. Within one list the written order does count:
  // Fire1 comes before Fire2, and the none between them constructs nothing.
  allocate_audio_visual_references(p,
                                   ini("[AudioVisual]\nWebbedInfantry=Web\nLargeFire=Large\nSmallFire=Small\n"
                                       "Smoke=Smk\nOnFire=Fire1,none,Fire2\nTreeFire=Tree\nAtmosphereEntry=Entry\n"
                                       "Dig=Dirt\nVeinAttack=Vein\nDropPodPuff=Puff\n"),
                                   sounds());
  EXPECT_EQ(names(p, RulesTypeFamily::Animation),
            (Strings{"Puff", "Vein", "Dirt", "Entry", "Tree", "Fire1", "Fire2", "Smk", "Small", "Large", "Web"}));
  const auto& refs = p.registry.rules_type_references;
  EXPECT_EQ(refs.pointers.at("Dig"), "Dirt");
  EXPECT_EQ(refs.pointers.at("WebbedInfantry"), "Web");
  EXPECT_EQ(refs.lists.at("OnFire"), (Strings{"Fire1", "Fire2"}));
  // Eleven animations were made, but references are kept just for Dig, WebbedInfantry and the
  // OnFire list. For the other keys the construction is the whole effect here.
  EXPECT_EQ(refs.pointers.size(), 2u);
  EXPECT_EQ(refs.lists.size(), 1u);

  // A later pass clears with "none" and keeps what it does not name.
  allocate_audio_visual_references(p, ini("[AudioVisual]\nDig=<none>\n"), sounds());
  EXPECT_FALSE(p.registry.rules_type_references.pointers.contains("Dig"));
  EXPECT_EQ(p.registry.rules_type_references.pointers.at("WebbedInfantry"), "Web");
}

TEST(AudioVisualReferences, DropPodAnimationsAreKeptOnlyTheOnyxWay) {
  RulesPassProcessor p = fresh();
  // Bound once to the registry, so the checks below see what the latest call left there.
  const auto& locomotor = p.registry.onyx_global_controls.drop_pod.locomotor;
  allocate_audio_visual_references(p, ini("[AudioVisual]\nDropPodPuff=Puff\nAtmosphereEntry=Entry\n"), sounds());
  // The pass does construct the animation; what is missing with the switch off is the stored name.
  EXPECT_EQ(locomotor.puff, std::nullopt);
  // In force until the end of the test, so the remaining passes run with the switch on.
  rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  allocate_audio_visual_references(p, ini("[AudioVisual]\nDropPodPuff=puff\nAtmosphereEntry=Entry\n"), sounds());
  // The lower-case puff finds the Puff constructed by the first pass and takes over its stored
  // spelling.
  EXPECT_EQ(locomotor.puff, "Puff");
  EXPECT_EQ(locomotor.atmosphere_entry, "Entry");
  // None clears; a pass without the key keeps the animation.
  allocate_audio_visual_references(p, ini("[AudioVisual]\nDropPodPuff=<none>\nAtmosphereEntry=\n"), sounds());
  EXPECT_EQ(locomotor.puff, std::nullopt);
  EXPECT_EQ(locomotor.atmosphere_entry, "Entry");
}

TEST(AudioVisualReferences, ForestFireAnimationsAreKeptOnlyTheOnyxWayAndReplacedWhenPresent) {
  RulesPassProcessor p = fresh();
  const auto& tree_fire = p.registry.onyx_global_controls.forest_fire.tree_fire;
  allocate_audio_visual_references(p, ini("[AudioVisual]\nTreeFire=Tree1,Tree2\n"), sounds());
  EXPECT_TRUE(tree_fire.empty());
  rules::onyx_switch::OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  allocate_audio_visual_references(p, ini("[AudioVisual]\nTreeFire=Tree1,none,Tree2\n"), sounds());
  EXPECT_EQ(tree_fire, (Strings{"Tree1", "Tree2"}));
  // A pass without the key keeps the list; one that names other animations
  // replaces it.
  allocate_audio_visual_references(p, ini("[AudioVisual]\nGravity=3\n"), sounds());
  EXPECT_EQ(tree_fire, (Strings{"Tree1", "Tree2"}));
  // Replacing and not appending matters here: an appending pass would leave Tree1 and Tree2 in
  // front of Tree3.
  allocate_audio_visual_references(p, ini("[AudioVisual]\nTreeFire=Tree3\n"), sounds());
  EXPECT_EQ(tree_fire, (Strings{"Tree3"}));
}

TEST(AudioVisualReferences, ScalarsFoldOverPassesAndAPassWithoutTheSectionChangesNothing) {
  RulesPassProcessor p = fresh();
  p.registry.rules_gravity = 6;
  // A copy and not a reference, or the check after the call would compare the registry with
  // itself.
  const NativeRulesRegistryState before = p.registry;
  // This step doesn't read [General], so the Gravity given there has no effect and the 6 set above
  // stays.
  allocate_audio_visual_references(p, ini("[General]\nGravity=9\n"), sounds());
  EXPECT_EQ(p.registry.rules_gravity, 6);
  EXPECT_EQ(p.registry.rules_class_extra_lights, before.rules_class_extra_lights);

  allocate_audio_visual_references(p,
                                   ini("[AudioVisual]\nDetailMinFrameRateMovie=12\nShroudGrow=yes\n"
                                       "DropZoneRadius=3\nFogRate=0.5\nLineTrailColorOverride=1,2,3\n"
                                       "ChronoBeamColor=300,0,7\nBerserkColor=4\nGUITabSound=hiss\n"
                                       "BombTickingSound=Unlisted\n"),
                                   sounds());
  const NativeRulesRegistryState& r = p.registry;
  // Not named by the pass, so the starting value stays beside the movie rate that was given.
  EXPECT_EQ(r.rules_detail.min_frame_rate_normal, 15);
  EXPECT_EQ(r.rules_detail.min_frame_rate_movie, 12);
  EXPECT_TRUE(r.rules_shroud_grow);
  // Stored as 256 for each unit of the key: 3 x 256 = 768.
  EXPECT_EQ(r.rules_drop_zone_radius, 768);
  EXPECT_EQ(r.rules_gravity, 6);  // absent: kept
  EXPECT_EQ(r.rules_fog_rate, f64(0.5));
  EXPECT_EQ(r.rules_line_trail_override, (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(r.rules_chrono_beam_color, (std::array<std::uint8_t, 3>{44, 0, 7}));  // 300 truncated to a byte
  EXPECT_EQ(r.rules_color_add_selectors.berserk_color, 4);
  EXPECT_EQ(r.rules_global_sounds.gui_tab, std::optional<std::string>("Hiss"));
  EXPECT_FALSE(r.rules_global_sounds.bomb_ticking.has_value());
}

TEST(AudioVisualReferences, LightValuesStoreThousandthsAndLoseTheFractionWhenAbsent) {
  struct Case {
    std::string_view first;
    std::int32_t stored;
    std::int32_t after_a_pass_without_the_key;
  };
  // Without the key, the stored thousandths are divided by 1000 as integers and multiplied again.
  // 0.25 is stored as 250, and 250 / 1000 is 0, so 0 remains; 1500 becomes 1 and then 1000.
  // -2.0009 is cut toward zero to -2000, which has no fraction left to lose.
  for (const Case& c : {Case{"0.25", 250, 0}, Case{"1.5", 1500, 1000}, Case{"-2.0009", -2000, -2000}}) {
    RulesPassProcessor p = fresh();
    allocate_audio_visual_references(p, ini("[AudioVisual]\nExtraUnitLight=" + std::string(c.first) + "\n"), sounds());
    EXPECT_EQ(p.registry.rules_class_extra_lights[0], c.stored) << c.first;
    allocate_audio_visual_references(p, ini("[AudioVisual]\nGravity=1\n"), sounds());
    EXPECT_EQ(p.registry.rules_class_extra_lights[0], c.after_a_pass_without_the_key) << c.first;
  }
}

// --- Warheads ----------------------------------------------------------------

TEST(WarheadFamily, RetailWayAllocatesParticleSystemThenAnimationsThenDebris) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Warhead, {"HE"});
  families::process_warhead_family(
      p, ini("[HE]\nDebrisTypes=Chunk,Bit\nAnimList=Boom1,none,Boom2\nParticle=Sparks\nConventional=yes\n"
             "Verses=50%,0.25,,abc,12.5%\nWebby=yes\nWebRadius=4\n"));
  EXPECT_EQ(names(p, RulesTypeFamily::ParticleSystem), Strings{"Sparks"});
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), (Strings{"Boom1", "Boom2"}));
  EXPECT_EQ(names(p, RulesTypeFamily::VoxelAnimation), (Strings{"Chunk", "Bit"}));
  const ProcessedType& he = type(p, RulesTypeFamily::Warhead, 0);
  EXPECT_EQ(he.warhead_particle, std::optional<std::string>("Sparks"));
  EXPECT_EQ(he.warhead_anim.anim_list, (Strings{"Boom1", "Boom2"}));
  EXPECT_EQ(he.warhead_anim.debris_types, (Strings{"Chunk", "Bit"}));
  EXPECT_TRUE(he.warhead_anim.conventional);
  // Empty pieces are dropped; a percentage keeps only its integer part.
  EXPECT_EQ(he.warhead_verses[0], f64(0.5));
  EXPECT_EQ(he.warhead_verses[1], f64(0.25));
  // abc is no number and reads as zero. It lands in slot 2 and not 3, because the empty piece
  // before it is dropped; 12.5% therefore takes slot 3, and slot 4 keeps its starting value of
  // 1.0.
  EXPECT_EQ(he.warhead_verses[2], f64(0.0));
  EXPECT_EQ(he.warhead_verses[3].bits(), 0x3FBEB851EB851EB8ull);  // 12 x 0.01, truncated
  EXPECT_EQ(he.warhead_verses[4], f64(1.0));
  ASSERT_TRUE(he.warhead_anim.web.has_value());
  // The pass gave the flag and the radius; 300 and 25 are the defaults of the two fields between
  // them.
  EXPECT_EQ(*he.warhead_anim.web, (rules::warhead_type::WarheadWeb{true, 300, 25, 4}));

  // A later pass keeps what it does not give; web settings back at their
  // defaults with the flag off are none.
  families::process_warhead_family(p, ini("[HE]\nWebby=no\nWebRadius=2\nParticle=none\n"));
  EXPECT_EQ(he.warhead_verses[0], f64(0.5));
  // The word none clears the particle, whereas an empty value keeps it, as the next test shows.
  EXPECT_FALSE(he.warhead_particle.has_value());
  ASSERT_TRUE(he.warhead_anim.web.has_value());
  EXPECT_EQ(*he.warhead_anim.web, (rules::warhead_type::WarheadWeb{false, 300, 25, 4}));
  EXPECT_EQ(he.warhead_anim.anim_list, (Strings{"Boom1", "Boom2"}));
}

TEST(WarheadFamily, EmptyValuesKeepWhatEarlierPassesSet) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Warhead, {"HE"});
  families::process_warhead_family(p, ini("[HE]\nParticle=Sys\nAnimList=A\nDebrisTypes=D\nVerses=10%\n"));
  // The keys are present but empty, which isn't the same as none, so nothing is cleared. The word
  // maybe is neither yes nor no, and the flag stays false as before.
  families::process_warhead_family(p, ini("[HE]\nParticle=\nAnimList=\nDebrisTypes=\nVerses=\nConventional=maybe\n"));
  const ProcessedType& he = type(p, RulesTypeFamily::Warhead, 0);
  EXPECT_EQ(he.warhead_particle, std::optional<std::string>("Sys"));
  EXPECT_EQ(he.warhead_anim.anim_list, Strings{"A"});
  EXPECT_EQ(he.warhead_anim.debris_types, Strings{"D"});
  // The truncation shows in the last digits: the double nearest to 0.1 ends in 9A.
  EXPECT_EQ(he.warhead_verses[0].bits(), 0x3FB9999999999999ull);  // 10 x 0.01, truncated
  EXPECT_FALSE(he.warhead_anim.conventional);
  // A list that names only none is present and empties the list; past the
  // eleventh token nothing is read.
  families::process_warhead_family(p, ini("[HE]\nAnimList=none, ,<none>\nVerses=1,2,3,4,5,6,7,8,9,10,11,12\n"));
  EXPECT_TRUE(he.warhead_anim.anim_list.empty());
  // Slot 10 takes the eleventh token, the last one read, so the 12 is left out.
  EXPECT_EQ(he.warhead_verses[10], f64(11.0));
}

TEST(WarheadFamily, WebWithDefaultValuesAndTheFlagOffIsNone) {
  // The earlier values are the defaults apart from the flag. Once Webby turns that off, nothing
  // differs from the defaults any more, and this state is kept as none instead of as a record.
  const auto web = rules::warhead_type::WarheadWeb::read_pass(rules::warhead_type::WarheadWeb{true, 300, 25, 2},
                                                              ini("[W]\nWebby=no\n").section_or_empty("W"));
  EXPECT_FALSE(web.has_value());
}

TEST(WarheadFamily, WarheadOfTheSamePassSpecialWeaponsIsReadByTheSecondCall) {
  RulesPassProcessor p = fresh();
  const IniFile art;
  const rules::sound_ini::EvaRegistry eva;
  // Nuke isn't listed under [Warheads]; it is constructed when [SpecialWeapons] is read. Its own
  // section would go unread in this pass if the warheads weren't gone through once more after
  // that.
  const IniFile pass =
      ini("[Warheads]\n0=HE\n[HE]\nSparky=yes\n[SpecialWeapons]\nNukeWarhead=Nuke\n[Nuke]\nSparky=yes\n");
  ASSERT_TRUE(p.apply_pass(pass, art, eva, true, sounds()).has_value());
  EXPECT_EQ(names(p, RulesTypeFamily::Warhead), (Strings{"HE", "Nuke"}));
  EXPECT_TRUE(type(p, RulesTypeFamily::Warhead, 0).warhead_anim.sparky);
  EXPECT_TRUE(type(p, RulesTypeFamily::Warhead, 1).warhead_anim.sparky);
}

// --- Animations --------------------------------------------------------------

TEST(AnimFamily, ReadsSoundsImageAndReferencesFromTheArtIni) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Animation, {"Blast", "Mixed", "PictureOnly", "Missing"});
  const IniFile art =
      ini("[Blast]\nReport=boom\nStopSound=Unlisted\nExpireSound=hiss\nCrushSound=Boom\nNext=Smoke\n"
          "TiberiumSpawnType=Ore\nWarhead=HE\nSpawnsParticle=none\nBounceAnim=<none>\n"
          "[Mixed]\nPicture=a.png\nTheater=no\n"  // not only pictures: read
          "[PictureOnly]\nPicture=a.png\nPictureSize=1,1\n"
          "[Smoke]\nNext=Blast\nSpawnsParticle=<none>\n");
  // The loop runs over a list that grows under it: Next=Smoke appends Smoke behind the four types,
  // and the loop goes on to read it too. The references also construct types in other families:
  // the overlay Ore, the warhead HE and a particle.
  families::process_anim_family(p, art, sounds());
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), (Strings{"Blast", "Mixed", "PictureOnly", "Missing", "Smoke"}));
  EXPECT_EQ(names(p, RulesTypeFamily::Overlay), Strings{"Ore"});
  EXPECT_EQ(names(p, RulesTypeFamily::Warhead), Strings{"HE"});
  EXPECT_EQ(names(p, RulesTypeFamily::Particle), Strings{"none"});

  const ProcessedType& blast = type(p, RulesTypeFamily::Animation, 0);
  EXPECT_TRUE(blast.anim_art_read);
  EXPECT_EQ(blast.object_crush_sound, std::optional<std::string>("Boom"));
  const auto& refs = blast.anim_references;
  EXPECT_EQ(refs.start_sound, std::optional<std::string>("Boom"));  // from Report
  EXPECT_FALSE(refs.stop_sound.has_value());
  EXPECT_EQ(refs.expire_sound, std::optional<std::string>("Hiss"));
  EXPECT_EQ(refs.next, std::optional<std::string>("Smoke"));
  EXPECT_EQ(refs.tiberium_spawn_type, std::optional<std::string>("Ore"));
  EXPECT_EQ(refs.warhead, std::optional<std::string>("HE"));
  EXPECT_EQ(refs.spawns_particle, std::optional<std::string>("none"));
  EXPECT_FALSE(refs.bounce_anim.has_value());
  EXPECT_EQ(blast.object_image.shp_loads, (std::vector<ObjectImageLoad>{{"Blast", false, false, true}}));
  EXPECT_EQ(blast.object_image.anim_bounds_loads, std::optional(blast.object_image.shp_loads));

  // One key beside the picture keys is enough for the section to be read. A section with picture
  // keys alone counts as no art, just like a missing section, and the type keeps the image state
  // of a newly made type.
  EXPECT_TRUE(type(p, RulesTypeFamily::Animation, 1).anim_art_read);
  EXPECT_FALSE(type(p, RulesTypeFamily::Animation, 2).anim_art_read);
  EXPECT_EQ(type(p, RulesTypeFamily::Animation, 2).object_image, ProcessedType("PictureOnly").object_image);
  EXPECT_FALSE(type(p, RulesTypeFamily::Animation, 3).anim_art_read);
  // Constructed by the loop, read in the same loop.
  const ProcessedType& smoke = type(p, RulesTypeFamily::Animation, 4);
  EXPECT_TRUE(smoke.anim_art_read);
  EXPECT_EQ(smoke.anim_references.next, std::optional<std::string>("Blast"));
  EXPECT_FALSE(smoke.anim_references.spawns_particle.has_value());
}

TEST(AnimFamily, StartSoundWinsOverReportUnlessItNamesNoKnownSound) {
  struct Case {
    std::string_view keys;
    std::optional<std::string> before;
    std::optional<std::string> start;
  };
  // A known StartSound wins outright. In the second case it is unknown and nothing was set before,
  // so Report supplies Boom. In the third the Hiss from before is still there, and Report isn't
  // used although it names a known sound. In the last case neither key gives a sound.
  for (const Case& c : {Case{"StartSound=hiss\nReport=boom\n", std::nullopt, "Hiss"},
                        Case{"StartSound=Unlisted\nReport=boom\n", std::nullopt, "Boom"},
                        Case{"StartSound=Unlisted\nReport=boom\n", "Hiss", "Hiss"},
                        Case{"Report=Unlisted\n", std::nullopt, std::nullopt}}) {
    RulesPassProcessor p = fresh();
    add(p, RulesTypeFamily::Animation, {"A"});
    // Plays the part of a sound left behind by an earlier pass.
    type(p, RulesTypeFamily::Animation, 0).anim_references.start_sound = c.before;
    families::process_anim_family(p, ini("[A]\n" + std::string(c.keys)), sounds());
    EXPECT_EQ(type(p, RulesTypeFamily::Animation, 0).anim_references.start_sound, c.start) << c.keys;
  }
}

TEST(AnimFamily, TheaterArtWaitsForTheTheaterInstall) {
  RulesPassProcessor p = fresh();
  p.image_theater = rules::object_image::ImageTheater::from_name("snow");
  add(p, RulesTypeFamily::Animation, {"Themed", "Lettered"});
  families::process_anim_family(p, ini("[Themed]\nTheater=yes\n[Lettered]\nNewTheater=yes\n"), sounds());
  // The pass alone records one load, marked as theater art. The install replaces it with two: the
  // theater load first, then a plain one under the same name.
  EXPECT_EQ(type(p, RulesTypeFamily::Animation, 0).object_image.shp_loads,
            (std::vector<ObjectImageLoad>{{"Themed", true, false, true}}));
  families::init_anim_theater(p);
  EXPECT_EQ(type(p, RulesTypeFamily::Animation, 0).object_image.shp_loads,
            (std::vector<ObjectImageLoad>{{"Themed", true, false, false}, {"Themed", false, false, false}}));
  // NewTheater art is marked in the third value and not the second, and it still has a single load
  // after the install. That same load is also recorded for the theater bounds.
  const auto& lettered = type(p, RulesTypeFamily::Animation, 1).object_image;
  EXPECT_EQ(lettered.shp_loads, (std::vector<ObjectImageLoad>{{"Lettered", false, true, true}}));
  EXPECT_EQ(lettered.anim_theater_bounds_loads, std::optional(lettered.shp_loads));
}

// --- Terrain, smudges and overlays -------------------------------------------

TEST(PlainFamilies, TerrainGetsItsStartingStateAndTheTreeStrengthDefault) {
  RulesPassProcessor p = fresh();
  // Becomes the strength of a terrain type whose section gives none: Tree gets 800, while Rock has
  // its own 50.
  p.registry.rules_tree_strength = 800;
  add(p, RulesTypeFamily::Terrain, {"Tree", "Rock"});
  // Takes the read state away so that the pass has to supply it; the checks on Rock below
  // dereference it.
  type(p, RulesTypeFamily::Terrain, 1).terrain_type_read_state.reset();
  // Art is looked up by image name. Tree has no Image key and uses its own name, while Image=Stone
  // leads Rock to [Stone]. The unknown foundation word there gives 0.
  const IniFile art = ini("[Tree]\nFoundation=2X2\n[Stone]\nFoundation=bogus\n");
  families::process_plain_family(p, RulesTypeFamily::Terrain,
                                 ini("[Tree]\nRadarColor=1,2,3\n[Rock]\nImage=Stone\nStrength=50\nIsVeinhole=yes\n"),
                                 art, sounds());
  const auto& tree = *type(p, RulesTypeFamily::Terrain, 0).terrain_type_read_state;
  EXPECT_EQ(tree.strength, 800);
  EXPECT_EQ(tree.foundation, 3);
  EXPECT_EQ(tree.occupy_list_bound, std::optional<bool>(true));
  ASSERT_EQ(tree.reads.size(), 1u);
  EXPECT_EQ(tree.reads[0].image, std::optional<std::string>("Tree"));
  EXPECT_EQ(tree.reads[0].radar_color, std::optional<std::string>("1,2,3"));
  const auto& rock = *type(p, RulesTypeFamily::Terrain, 1).terrain_type_read_state;
  EXPECT_EQ(rock.strength, 50);
  EXPECT_EQ(rock.foundation, 0);
  EXPECT_FALSE(rock.is_logic);
  EXPECT_TRUE(rock.legal_target);
  EXPECT_EQ(rock.reads[0].image, std::optional<std::string>("Stone"));
  EXPECT_FALSE(rock.reads[0].radar_color.has_value());
}

TEST(PlainFamilies, OverlaysReadTheirArtAndTheaterOverlaysWaitForTheInstall) {
  RulesPassProcessor p = fresh();
  // Unread has no section in the rules or the art, and so gets no image load, not even one under
  // its own name.
  add(p, RulesTypeFamily::Overlay, {"Wall", "Ore", "Unread"});
  // Image=WallArt leads Wall to this section and its 3 damage levels; [Ore] gives no number, so
  // Ore has 1.
  const IniFile art = ini("[WallArt]\nDamageLevels=3\n[Ore]\nTheater=yes\n");
  families::process_plain_family(
      p, RulesTypeFamily::Overlay,
      ini("[Wall]\nImage=WallArt\nExplodes=yes\nCellAnim=Sparkle\nCrushSound=boom\n[Ore]\nCellAnim=none\n"), art,
      sounds());
  // Ore's CellAnim=none constructs nothing: here, unlike SpawnsParticle above, the word does mean
  // no animation.
  EXPECT_EQ(names(p, RulesTypeFamily::Animation), Strings{"Sparkle"});
  const ProcessedType& wall = type(p, RulesTypeFamily::Overlay, 0);
  EXPECT_TRUE(wall.overlay_explodes);
  EXPECT_EQ(wall.overlay_cell_anim, std::optional<std::string>("Sparkle"));
  EXPECT_EQ(wall.overlay_damage_levels, 3);
  EXPECT_EQ(wall.object_crush_sound, std::optional<std::string>("Boom"));
  EXPECT_EQ(wall.object_image.shp_loads, (std::vector<ObjectImageLoad>{{"WallArt", false, false, false}}));
  const ProcessedType& ore = type(p, RulesTypeFamily::Overlay, 1);
  EXPECT_EQ(ore.overlay_damage_levels, 1);
  EXPECT_EQ(ore.object_image.shp_loads, (std::vector<ObjectImageLoad>{{"Ore", true, false, true}}));
  EXPECT_TRUE(type(p, RulesTypeFamily::Overlay, 2).object_image.shp_loads.empty());

  // No theater is set on this processor, unlike in the animation test above, and both load lists
  // come out of the install unchanged.
  families::init_overlay_theater(p);
  EXPECT_EQ(type(p, RulesTypeFamily::Overlay, 0).object_image.shp_loads,
            (std::vector<ObjectImageLoad>{{"WallArt", false, false, false}}));
  EXPECT_EQ(type(p, RulesTypeFamily::Overlay, 1).object_image.shp_loads,
            (std::vector<ObjectImageLoad>{{"Ore", true, false, true}}));
}

TEST(PlainFamilies, TheaterInstallMakesItsFamilyEntries) {
  RulesPassProcessor p = fresh();
  // Both installs run on a registry to which no overlay or animation was added. The family entries
  // must exist afterwards all the same, because lookups with at() throw on a missing family.
  families::init_overlay_theater(p);
  families::init_anim_theater(p);
  EXPECT_TRUE(p.registry.families.contains(RulesTypeFamily::Overlay));
  EXPECT_TRUE(p.registry.families.contains(RulesTypeFamily::Animation));
}

TEST(PlainFamilies, TheLayerStackInstallsTheaterImagesAfterItsLastLayer) {
  rules::native_processing::RulesLayerStack stack(
      ini("[OverlayTypes]\n0=Ore\n[Ore]\nExplodes=no\n[Animations]\n0=Fire\n"));
  const IniFile art = ini("[Ore]\nNewTheater=yes\n[Fire]\nNewTheater=yes\n");
  const rules::sound_ini::EvaRegistry eva;
  const SoundRegistry sound = sounds();
  // Both modes run on the same stack and art, with a new registry each time, so the mode is what
  // differs between the two runs.
  for (auto mode :
       {rules::native_processing::LayerRegistryMode::Reset, rules::native_processing::LayerRegistryMode::Keep}) {
    auto run =
        stack.process_internal(art, NativeRulesRegistryState(false), mode,
                               rules::object_image::ImageTheater::from_name("SNOW"), eva, nullptr, sound, nullptr);
    ASSERT_TRUE(run.has_value());
    const auto& families_table = run->layers.registry().families;
    // The theater install runs with Reset and is left out with Keep. The overlay's three values
    // are false, true, true with Reset and all false with Keep. The animation differs in the
    // middle value alone, as its last one is true in both modes.
    const bool installed = mode != rules::native_processing::LayerRegistryMode::Keep;
    EXPECT_EQ(families_table.at(RulesTypeFamily::Overlay).at(0).object_image.shp_loads,
              (std::vector<ObjectImageLoad>{{"Ore", false, installed, installed}}));
    EXPECT_EQ(families_table.at(RulesTypeFamily::Animation).at(0).object_image.shp_loads,
              (std::vector<ObjectImageLoad>{{"Fire", false, installed, true}}));
  }
}

// --- Particles, particle systems and voxel animations -----------------------

TEST(ParticleFamilies, ParticlesAndSystemsConstructWhatTheyNameInTheRetailOrder) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Particle, {"Spark"});
  add(p, RulesTypeFamily::ParticleSystem, {"Sys", "Bare"});
  const IniFile pass =
      ini("[Spark]\nNextParticle=Ember\nWarhead=Hot\nBehavesLike=gas\nEndStateAI=300\nColorList=(1,2,3)\n"
          "[Ember]\nNextParticle=<none>\n"
          "[Sys]\nHoldsWhat=Late\nBehavesLike=railgun\n"
          "[Bare]\nBehavesLike=Wobble\n"
          "[Late]\nNextParticle=Spark\n");
  // The particles are read first and the systems after them. Spark constructs Ember, which the
  // same loop still reaches. Sys then constructs Late, and Bare, which has no HoldsWhat,
  // constructs the particle with the empty name. This gives the indices 0 to 3 used below.
  families::process_particle_families(p, pass, IniFile(), sounds());
  EXPECT_EQ(names(p, RulesTypeFamily::Particle), (Strings{"Spark", "Ember", "Late", ""}));
  EXPECT_EQ(names(p, RulesTypeFamily::Warhead), Strings{"Hot"});
  const ProcessedType& spark = type(p, RulesTypeFamily::Particle, 0);
  EXPECT_EQ(spark.particle_next, std::optional<std::uint64_t>(1));
  EXPECT_EQ(spark.particle_warhead, std::optional<std::string>("Hot"));
  EXPECT_EQ(spark.particle_read.behaves_like, rules::particle_type::ParticleBehavesLike::Gas);
  EXPECT_EQ(spark.particle_read.end_state_ai, 44);  // the low byte of 300
  // No FinalDamageState is given, so it follows the end state just read, after that has been cut
  // to its low byte.
  EXPECT_EQ(spark.particle_read.final_damage_state, 44);
  // Ember was constructed by the loop and read in it.
  EXPECT_FALSE(type(p, RulesTypeFamily::Particle, 1).particle_next.has_value());
  // The body keeps the text as it was written, while the reference above resolves it to no
  // particle.
  EXPECT_EQ(type(p, RulesTypeFamily::Particle, 1).body.get("NextParticle"), std::optional<std::string_view>("<none>"));
  // Late came after the particle loop: it waits for the next pass.
  EXPECT_FALSE(type(p, RulesTypeFamily::Particle, 2).particle_next.has_value());
  using Behavior = rules::particle_system_type::ParticleSystemBehavesLike;
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 0).holds_what, std::optional<std::uint64_t>(2));
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 0).particle_system_behavior, Behavior::Railgun);
  // Without HoldsWhat the system holds the particle with the empty name.
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 1).holds_what, std::optional<std::uint64_t>(3));
  // Wobble is no known behaviour; it gives Unknown and the pass goes on.
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 1).particle_system_behavior, Behavior::Unknown);

  // A later section without the keys resets the system's behaviour and
  // holds the empty-named particle again.
  families::process_particle_families(p, ini("[Sys]\nSpawns=yes\n[Late]\nNextParticle=Spark\n"), IniFile(), sounds());
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 0).particle_system_behavior, Behavior::Unknown);
  // The empty-named particle exists by now and is found again at index 3, so no fifth particle is
  // needed; the earlier link to Late at index 2 is gone.
  EXPECT_EQ(type(p, RulesTypeFamily::ParticleSystem, 0).holds_what, std::optional<std::uint64_t>(3));
  // Late was already in the list when this pass began, so its section is read now, and
  // NextParticle finds Spark at index 0.
  EXPECT_EQ(type(p, RulesTypeFamily::Particle, 2).particle_next, std::optional<std::uint64_t>(0));
}

TEST(ParticleFamilies, VoxelAnimationsShareATechnoTypesModelPair) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Infantry, {"none"});
  add(p, RulesTypeFamily::Vehicle, {"Tank", "none"});
  // The pairs differ so that a result tells where it came from: 7, 8 is Tank's auxiliary pair, 5,
  // 6 belongs to the vehicle called none, and 3, 4 to the infantry of that name, which must not
  // turn up.
  type(p, RulesTypeFamily::Vehicle, 0).object_image.model_slots.auxiliary = ModelPair{7, 8};
  type(p, RulesTypeFamily::Vehicle, 1).object_image.model_slots.main = ModelPair{5, 6};
  type(p, RulesTypeFamily::Infantry, 0).object_image.model_slots.main = ModelPair{3, 4};
  add(p, RulesTypeFamily::VoxelAnimation, {"Turret", "Orphan", "NoneNamed"});
  // Gives Orphan a pair beforehand, so that the empty pair checked later proves that a source that
  // isn't found clears the old one.
  type(p, RulesTypeFamily::VoxelAnimation, 1).object_image.model_slots.main = ModelPair{9, 9};
  families::process_particle_families(
      p,
      ini("[Turret]\nShareTurretData=yes\nShareSource=TANK\nSpawns=Bits\nDamage=40\nWarhead=Hot\n"
          "AttachedSystem=Trail\nMinAngularVelocity=0\nMaxAngularVelocity=90\n"
          "[Orphan]\nShareBodyData=yes\nShareSource=Nobody\n"
          "[NoneNamed]\nShareBodyData=yes\nShareSource=none\n"
          "[Bits]\nShareBarrelData=yes\n"),
      IniFile(), sounds());
  EXPECT_EQ(names(p, RulesTypeFamily::VoxelAnimation), (Strings{"Turret", "Orphan", "NoneNamed", "Bits"}));
  const ProcessedType& turret = type(p, RulesTypeFamily::VoxelAnimation, 0);
  // ShareTurretData takes the source's auxiliary pair and puts it in the voxel animation's main
  // slot. TANK finds Tank whatever the letter case.
  EXPECT_EQ(turret.object_image.model_slots.main, (ModelPair{7, 8}));
  // The flags stand for body, turret and barrel, in this order.
  EXPECT_EQ(turret.voxel_anim_share_flags, (std::array<bool, 3>{false, true, false}));
  EXPECT_TRUE(turret.voxel_anim_read);
  EXPECT_EQ(turret.voxel_anim_damage, 40);
  EXPECT_EQ(turret.voxel_anim_references.spawns, std::optional<std::string>("Bits"));
  EXPECT_EQ(turret.voxel_anim_references.warhead, std::optional<std::string>("Hot"));
  EXPECT_EQ(turret.voxel_anim_references.attached_system, std::optional<std::string>("Trail"));
  // An explicit 0 keeps the velocity; 90 degrees times 3.1415 / 180.
  EXPECT_EQ(turret.voxel_anim_angular_velocities[0], NativeF64Bits());
  // This is 1.57075, a little less than half of pi. The shorter 3.1415 is part of the expected
  // result, and a more exact constant would change the bits.
  EXPECT_EQ(turret.voxel_anim_angular_velocities[1].bits(), 0x3FF921CAC083126Full);
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 1).object_image.model_slots.main, ModelPair{});
  // "none" skips the infantry and finds the vehicle of that name.
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 2).object_image.model_slots.main, (ModelPair{5, 6}));
  // Constructed by Spawns, read in the same loop; no source gives (0, 0).
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 3).voxel_anim_share_flags,
            (std::array<bool, 3>{false, false, true}));
}

TEST(ParticleFamilies, VoxelAnimationsOfTheirOwnReplaceTheirBodyInEveryPassAndCompact) {
  RulesPassProcessor p = fresh();
  add(p, RulesTypeFamily::Vehicle, {"Tank"});
  type(p, RulesTypeFamily::Vehicle, 0).object_image.model_slots.main = ModelPair{0, 0};
  add(p, RulesTypeFamily::VoxelAnimation, {"Debris"});
  const IniFile pass = ini("[Debris]\nImage=chunk\n");
  families::process_particle_families(p, pass, IniFile(), sounds());
  // Bound once; the passes and the compactions below change this plan in place, so the checks see
  // its latest state.
  const auto& plan = p.registry.model_plan;
  ASSERT_EQ(plan.allocations.size(), 1u);
  // The library is requested in capitals, so Image=chunk asks for CHUNK.
  EXPECT_EQ(plan.allocations[0].request,
            (rules::voxel_model_plan::LibraryRequest{rules::voxel_model_plan::LibraryKind::Vxl, "CHUNK"}));
  // The first number of the pair counts allocations from one: 1 means allocations[0], and 0 means
  // that there is none.
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 0).object_image.model_slots.main, (ModelPair{1, 0}));

  // A second pass retires the first body and allocates a new one; sharing
  // in a later pass takes the source's pair instead.
  families::process_particle_families(p, pass, IniFile(), sounds());
  ASSERT_EQ(plan.allocations.size(), 2u);
  // A retired entry stays in its place until the plan is compacted, so the numbers that types
  // already hold don't shift during a pass. That is why the second body gets number 2.
  EXPECT_EQ(plan.allocations[0].retired, rules::voxel_model_plan::kTrueCondition);
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 0).object_image.model_slots.main, (ModelPair{2, 0}));
  // Drops the retired entry, which moves the second body from place 2 to place 1, and rewrites the
  // pair to match. Without the rewrite the type would point past the end of the list.
  p.compact_model_plan();
  ASSERT_EQ(plan.allocations.size(), 1u);
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 0).object_image.model_slots.main, (ModelPair{1, 0}));

  // Tank's pair is 0, 0, so sharing it leaves the animation without a model and its former body
  // without a user. Compaction can then empty the plan.
  families::process_particle_families(p, ini("[Debris]\nShareBodyData=yes\nShareSource=Tank\n"), IniFile(), sounds());
  EXPECT_EQ(type(p, RulesTypeFamily::VoxelAnimation, 0).object_image.model_slots.main, ModelPair{});
  p.compact_model_plan();
  EXPECT_TRUE(plan.allocations.empty());
}

TEST(ParticleFamilies, AngularVelocityOfAKeyNoLayerGivesIsMinusOneDegree) {
  // The section has no such key, and the 3.0 passed in as the earlier value isn't kept: the result
  // is -1 x 3.1415 / 180, about -0.01745. An explicit 0 behaves differently and keeps the earlier
  // velocity, as in the sharing test above.
  const auto value = rules::voxel_anim_type::read_angular_velocity(rules::ini_parser::IniSection::empty(),
                                                                   "MinAngularVelocity", f64(3.0));
  EXPECT_EQ(value.bits(), 0xBF91DF24171EA105ull);
}

}  // namespace
