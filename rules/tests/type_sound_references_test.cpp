/*
 * Tests how sound names in rules sections are bound to the sounds of a small registry, from single
 * lists up to the walk over a whole rule set. A name counts only if the registry lists it, and the
 * registry's spelling is what gets stored. The records keep their values between calls, so tests
 * preset "Kept" to tell a key that was not read from one read as none. OnyxWay objects switch the
 * reading for as long as they live. The last test also changes a launch setting outside its own
 * objects and has to put it back.
 */
#include "rules/type_sound_references.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/onyx_switch.h"
#include "util/du2_launch.h"

namespace {

using rules::ini_parser::IniFile;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;
using rules::sound_ini::SoundRegistry;
using namespace rules::type_sound_references;

using Names = std::vector<std::string>;

IniFile ini(std::string_view text) { return IniFile::load_plain(text); }

// Three listed sounds, each with a section of its own. The stock way is held just while the
// registry is built and ends on return, so callers choose their own way afterwards.
SoundRegistry registry() {
  OnyxWay stock(rules::onyx_switch::kStockWay);
  return SoundRegistry::from_ini_admitting(
      ini("[SoundList]\n0=Boom\n1=Click\n2=Hum\n[Boom]\nSounds=a\n[Click]\nSounds=b\n[Hum]\nSounds=c\n"), nullptr);
}

TEST(TypeSoundReferences, ListsKeepOrderAndRepeatsAndDropTheRest) {
  const SoundRegistry sounds = registry();
  const IniFile file = ini("[T]\nVoiceSelect=<NONE>,boom,Nothing,BOOM\nReport=Boom, Click\nMoveSound=,,hum,\n");
  const auto* t = file.section("T");
  // Matching ignores case: "<NONE>" and the unlisted "Nothing" drop out, while "boom" and "BOOM"
  // both become "Boom" and the repeat is kept.
  EXPECT_EQ(read_sound_list(t, "VoiceSelect", sounds), (Names{"Boom", "Boom"}));
  // The second piece keeps its leading space and is not found.
  EXPECT_EQ(read_sound_list(t, "Report", sounds), Names{"Boom"});
  // The empty pieces around "hum" are dropped and do not become entries.
  EXPECT_EQ(read_sound_list(t, "MoveSound", sounds), Names{"Hum"});
  EXPECT_TRUE(read_sound_list(t, "Missing", sounds).empty());
  // A null section is accepted and reads like a missing key.
  EXPECT_TRUE(read_sound_list(nullptr, "VoiceSelect", sounds).empty());
}

TEST(TypeSoundReferences, AudioVisualKeysAndTheirSwitches) {
  const SoundRegistry sounds = registry();
  const IniFile merged =
      ini("[AudioVisual]\nGUIOpenSound=click\nGUICloseSound=Unlisted\nIceCrackSounds=Boom,Hum\nGateDown=Hum\n"
          "DecloakSound=none\nBuildingDrop=Click\n");
  rules::sound_ini::GlobalSoundReferences passes;
  AudioVisualSounds av;
  *av.find("GateUp") = "Kept";
  *av.find("BuildingDrop") = "Kept";
  // This field is an optional inside an optional: an empty outer one means the key was not read, a
  // filled outer one with an empty inner one means it was read as none.
  av.decloak_sound = std::optional<std::string>("Kept");
  {
    OnyxWay stock(rules::onyx_switch::kStockWay);
    bind_audio_visual_sounds(av, merged, sounds, false, passes);
  }
  EXPECT_EQ(*av.find("GUIOpenSound"), "Click");  // in the sound INI's case
  // find gives a pointer to the key's slot, and the slot itself is an optional. An unlisted name
  // with no earlier layer behind it leaves the slot at none.
  EXPECT_EQ(*av.find("GUICloseSound"), std::nullopt);
  EXPECT_EQ(av.ice_crack_sounds, (Names{"Boom", "Hum"}));
  // Not read the Onyx way, the Onyx keys keep their values; BuildingDrop
  // needs the base-game launch.
  EXPECT_EQ(*av.find("GateUp"), "Kept");
  EXPECT_EQ(*av.find("BuildingDrop"), "Kept");
  EXPECT_EQ(av.decloak_sound, std::optional<std::optional<std::string>>(std::optional<std::string>("Kept")));

  {
    OnyxWay onyx(rules::onyx_switch::kOnyxWay);
    // The true argument stands for the base-game launch, so BuildingDrop is read now, along with
    // the Onyx keys.
    bind_audio_visual_sounds(av, merged, sounds, true, passes);
  }
  EXPECT_EQ(*av.find("GateDown"), "Hum");
  // GateUp is not in the file, but its key is read this time, so the preset gives way to none.
  EXPECT_EQ(*av.find("GateUp"), std::nullopt);
  EXPECT_EQ(av.decloak_sound, std::optional<std::optional<std::string>>(std::optional<std::string>()));
  EXPECT_EQ(*av.find("BuildingDrop"), "Click");
  // While this was empty, BuildingDrop came from the merged file as "Click". A value gathered by
  // the passes takes its place.
  passes.building_drop = "Boom";
  bind_audio_visual_sounds(av, merged, sounds, true, passes);
  EXPECT_EQ(*av.find("BuildingDrop"), "Boom");

  // An unlisted name in a later layer keeps the earlier layer's sound.
  IniFile layered;
  layered.merge_rules_projection(ini("[AudioVisual]\nGUIOpenSound=Click\n"));
  layered.merge_rules_projection(ini("[AudioVisual]\nGUIOpenSound=Unlisted\n"));
  bind_audio_visual_sounds(av, layered, sounds, false, passes);
  EXPECT_EQ(*av.find("GUIOpenSound"), "Click");

  // No section: every plain key none, the list empty.
  bind_audio_visual_sounds(av, IniFile(), sounds, false, passes);
  EXPECT_EQ(*av.find("GUIOpenSound"), std::nullopt);
  EXPECT_TRUE(av.ice_crack_sounds.empty());
  // IceCrackSounds is a list and not one of the plain keys, so find does not know it. A caller
  // must check for null before using a name it is not sure of.
  EXPECT_EQ(av.find("IceCrackSounds"), nullptr);
}

TEST(TypeSoundReferences, ObjectTypesReadTheirCategorysKeys) {
  const SoundRegistry sounds = registry();
  const IniFile file =
      ini("[V]\nEnterWaterSound=Boom\nVoiceComment=Boom\nBuildupSound=Boom\nAmbientSound=hum\n"
          "[I]\nEnterWaterSound=Boom\nVoiceComment=Click,Boom\n");
  ObjectTypeSounds vehicle;
  vehicle.enter_water_sound = "Kept";
  vehicle.buildup_sound = "Kept";
  // Section V gives four keys, but of these a vehicle reads only AmbientSound. Fields of other
  // categories are left as they were, not cleared, so both presets survive.
  bind_object_type_sounds(vehicle, ObjectCategory::Vehicle, file.section("V"), sounds);
  EXPECT_EQ(vehicle.enter_water_sound, "Kept");
  EXPECT_EQ(vehicle.buildup_sound, "Kept");
  EXPECT_TRUE(vehicle.voice_comment.empty());
  EXPECT_EQ(vehicle.ambient_sound, "Hum");

  ObjectTypeSounds infantry;
  bind_object_type_sounds(infantry, ObjectCategory::Infantry, file.section("I"), sounds);
  EXPECT_EQ(infantry.enter_water_sound, "Boom");
  EXPECT_EQ(infantry.voice_comment, (Names{"Click", "Boom"}));
  // Without a section an infantry type gets none and empty lists.
  bind_object_type_sounds(infantry, ObjectCategory::Infantry, nullptr, sounds);
  EXPECT_EQ(infantry.enter_water_sound, std::nullopt);
  EXPECT_TRUE(infantry.voice_comment.empty());

  ObjectTypeSounds building;
  // The same section that left a vehicle's buildup sound alone sets it for a building: the
  // category decides, not the text.
  bind_object_type_sounds(building, ObjectCategory::Building, file.section("V"), sounds);
  EXPECT_EQ(building.buildup_sound, "Boom");
}

TEST(TypeSoundReferences, WeaponAndSuperWeaponSounds) {
  const SoundRegistry sounds = registry();
  const IniFile file =
      ini("[W]\nReport=Boom\nDownReport=Click\nIvanBomb.TickingSound=<none>\n"
          "[S]\nSW.Sound=Hum\nSW.ActivationSound=none\nSpecialSound=Boom\nStartSound=Nope\n");
  WeaponSounds weapon;
  SuperWeaponSounds super_weapon;
  // Kept outside the super weapon's record and passed by pointer, so the binder can write to it or
  // be given none.
  std::optional<std::string> extension = "Kept";
  {
    OnyxWay stock(rules::onyx_switch::kStockWay);
    bind_weapon_sounds(weapon, file.section("W"), sounds);
    bind_super_weapon_sounds(super_weapon, &extension, file.section("S"), sounds);
  }
  EXPECT_EQ(weapon.report, Names{"Boom"});
  EXPECT_EQ(weapon.down_report, Names{"Click"});
  EXPECT_FALSE(weapon.ivan_bomb_ticking);
  // SW.Sound is in the file, but the stock way does not read it, so even the outer optional is
  // empty. The extension's preset survives for the same reason.
  EXPECT_FALSE(super_weapon.sound);
  EXPECT_EQ(super_weapon.special_sound, "Boom");
  // A stock key with an unlisted name is read all the same and gives none.
  EXPECT_EQ(super_weapon.start_sound, std::nullopt);
  EXPECT_EQ(extension, "Kept");

  // Not in a block of its own, so it lasts to the end of the test and covers the last call too.
  OnyxWay onyx(rules::onyx_switch::kOnyxWay);
  bind_weapon_sounds(weapon, file.section("W"), sounds);
  bind_super_weapon_sounds(super_weapon, &extension, file.section("S"), sounds);
  EXPECT_EQ(weapon.ivan_bomb_ticking, std::optional<std::optional<std::string>>(std::optional<std::string>()));
  EXPECT_FALSE(weapon.ivan_bomb_attach);
  EXPECT_EQ(super_weapon.sound, std::optional<std::optional<std::string>>("Hum"));
  EXPECT_EQ(extension, std::nullopt);  // set to nothing gives none
  // Both the extension and the section may be null. The Onyx field goes back to not read, and the
  // stock ones to none.
  bind_super_weapon_sounds(super_weapon, nullptr, nullptr, sounds);
  EXPECT_FALSE(super_weapon.sound);
  EXPECT_EQ(super_weapon.special_sound, std::nullopt);
}

// A rule set of one weapon, one super weapon and two object types.
class FakeTargets final : public TypeSoundTargets {
 public:
  AudioVisualSounds av;
  WeaponSounds weapon;
  SuperWeaponSounds super_weapon;
  std::vector<ObjectTypeSounds> objects{2};
  // The order of the calls made by the walk, which the test compares as a whole.
  std::vector<std::string> steps;

  AudioVisualSounds& audio_visual_sounds() override {
    steps.push_back("audio-visual");
    return av;
  }
  bool built_under_base_game_launch() const override { return false; }
  std::size_t weapon_count() const override { return 1; }
  std::string_view weapon_name(std::size_t) const override { return "W"; }
  WeaponSounds& weapon_sounds(std::size_t) override {
    steps.push_back("weapon");
    return weapon;
  }
  std::size_t super_weapon_count() const override { return 1; }
  std::string_view super_weapon_name(std::size_t) const override { return "S"; }
  SuperWeaponSounds& super_weapon_sounds(std::size_t) override {
    steps.push_back("super weapon");
    return super_weapon;
  }
  // This rule set has no extension, so the walk has to pass the null on without using it.
  std::optional<std::string>* super_weapon_extension_activation_sound(std::size_t) override { return nullptr; }
  void bind_warhead_sound_overrides(const IniFile&, const SoundRegistry&) override { steps.push_back("warheads"); }
  std::size_t object_type_count() const override { return objects.size(); }
  ObjectCategory object_type_category(std::size_t i) const override {
    // One infantry type and one building, so the walk meets two categories with different keys.
    return i == 0 ? ObjectCategory::Infantry : ObjectCategory::Building;
  }
  const rules::ini_parser::IniSection* object_type_section(std::size_t i,
                                                           const ProcessedRulesLayers& layers) const override {
    // The building has no section. The walk must still visit it, and the voices step notes the
    // null.
    return i == 0 ? layers.ini().section("E1") : nullptr;
  }
  // Adds no step, so binding an object's own sounds does not show in the list; the test checks
  // those fields directly.
  ObjectTypeSounds& object_type_sounds(std::size_t i) override { return objects[i]; }
  void bind_object_type_voices(std::size_t i, const rules::ini_parser::IniSection* section,
                               const SoundRegistry&) override {
    steps.push_back("voices " + std::to_string(i) + (section == nullptr ? " without section" : ""));
  }
  void bind_sequence_sounds(std::size_t i, const SoundRegistry&) override {
    steps.push_back("sequence " + std::to_string(i));
  }
  void rebuild_sound_names() override { steps.push_back("names"); }
};

TEST(TypeSoundReferences, BindingWalksTheRuleSetInOrder) {
  const SoundRegistry sounds = registry();
  ProcessedRulesLayers layers;
  // There is no [S] section, so the super weapon is bound from a null one. GUITabSound names an
  // unlisted sound.
  layers.ini_ = ini("[AudioVisual]\nGUITabSound=x\nStopSound=Click\n[W]\nReport=Hum\n[E1]\nVoiceSelect=Boom\n");
  FakeTargets targets;
  targets.objects[1].buildup_sound = "Kept";
  OnyxWay stock(rules::onyx_switch::kStockWay);
  bind_type_sound_references(targets, layers, sounds);
  // Global sounds come first, then weapons, super weapons and warheads, then the object types one
  // by one. The sequence step is there for the infantry type and not for the building, and the
  // names are rebuilt last, once each binding is done.
  EXPECT_EQ(targets.steps, (Names{"audio-visual", "weapon", "super weapon", "warheads", "voices 0", "sequence 0",
                                  "voices 1 without section", "names"}));
  EXPECT_EQ(*targets.av.find("StopSound"), "Click");
  EXPECT_EQ(targets.weapon.report, Names{"Hum"});
  EXPECT_EQ(targets.objects[0].voice_select, Names{"Boom"});
  // The building is bound although it has no section, so the preset is cleared to none.
  EXPECT_EQ(targets.objects[1].buildup_sound, std::nullopt);
}

TEST(GlobalSoundReferences, PassesFoldOverEarlierValues) {
  const SoundRegistry sounds = registry();
  rules::sound_ini::GlobalSoundReferences refs;
  // Three passes over one record: the first sets "Boom", the second names an unlisted sound and so
  // keeps it, and the third has no [AudioVisual] section and changes nothing.
  refs.read_pass(ini("[AudioVisual]\nGUIBuildSound=boom\nBuildingSlam=Hum\nBuildingDrop=Click\n"), sounds);
  refs.read_pass(ini("[AudioVisual]\nGUIBuildSound=Unlisted\nBombTickingSound=Click\n"), sounds);
  refs.read_pass(ini("[General]\nx=1\n"), sounds);
  EXPECT_EQ(refs.gui_build, "Boom");
  EXPECT_EQ(refs.bomb_ticking, "Click");
  EXPECT_EQ(refs.building_slam, "Hum");
  EXPECT_EQ(refs.building_drop, std::nullopt);  // only under the base-game launch
  // The launch setting lives outside refs, so it is on just for the one pass that must read
  // BuildingDrop.
  util::du2_launch::request();
  refs.read_pass(ini("[AudioVisual]\nBuildingDrop=Click\n"), sounds);
  // Put back before the check, so that the request does not carry over into tests that run later
  // in the same process.
  util::du2_launch::configure({});
  EXPECT_EQ(refs.building_drop, "Click");
}

}  // namespace
