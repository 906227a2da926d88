// The audio definitions selected from a store.

#include "rules/audio_sources.h"

#include <gtest/gtest.h>

#include "room_store.h"
#include "rules/ini_parser.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::audio_sources::AudioDefinitions;

// Gives these tests their own suite name while install and open_store come from the shared
// fixture.
class AudioDefinitionsSelect : public room_test::RoomStoreTest {};

TEST_F(AudioDefinitionsSelect, ReadsBothRootInisAndKeepsTheirSources) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")},
           {"soundmd.ini", room_test::bytes("[SoundList]\n0=Boom\n1=Bang\n[Boom]\nSounds=boom\n[Bang]\n")},
           {"evamd.ini", room_test::bytes("[DialogList]\n0=EVA_UnitLost\n[EVA_UnitLost]\nAllied=lost\n")}});
  const AudioDefinitions audio = AudioDefinitions::select(open_store());
  EXPECT_EQ(audio.sounds->len(), 2u);
  // The list and its section spell the name "Boom", so this lookup also shows that sound names are
  // matched without regard to case.
  EXPECT_NE(audio.sounds->get("boom"), nullptr);
  EXPECT_EQ(audio.eva->len(), 1u);
  EXPECT_NE(audio.eva->entry("EVA_UnitLost"), nullptr);
  // The source is optional and must be checked before it is read; it is empty when the INI was not
  // found.
  ASSERT_TRUE(audio.sound_source);
  EXPECT_EQ(audio.sound_source->logical_name, "soundmd.ini");
  ASSERT_TRUE(audio.eva_source);
  EXPECT_EQ(audio.eva_source->logical_name, "evamd.ini");
}

// With soundmd.ini left out, sounds must still point to a registry, one of length 0, because
// callers dereference it without a null check. The missing file shows up as an empty sound_source,
// while the EVA half loads as usual.
TEST_F(AudioDefinitionsSelect, MissingInisGiveEmptyRegistriesWithoutSources) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")},
           {"evamd.ini", room_test::bytes("[DialogList]\n0=EVA_UnitLost\n[EVA_UnitLost]\n")}});
  const AudioDefinitions audio = AudioDefinitions::select_admitting(open_store(), nullptr);
  EXPECT_EQ(audio.sounds->len(), 0u);
  EXPECT_FALSE(audio.sound_source);
  EXPECT_EQ(audio.eva->len(), 1u);
  EXPECT_TRUE(audio.eva_source);
}

TEST(TerrainSoundBinding, ListedSoundsOnMatchingTerrainTypes) {
  namespace processed_type = rules::native_processing::processed_type;
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  auto& terrains = layers.registry().families[processed_type::RulesTypeFamily::Terrain];
  for (const auto& [name, sound] : std::vector<std::pair<std::string, std::string>>{
           {"tree", "birds"}, {"Rock", "Nowhere"}, {"Stray", "Birds"}, {"Bush", ""}}) {
    processed_type::ProcessedType type(name);
    // An empty string here means the key is left out altogether, which is how Bush gets its "no
    // key" case.
    if (!sound.empty()) type.body.set("AmbientSound", sound);
    terrains.push_back(std::move(type));
  }
  rules::ruleset::RuleSet rules;
  for (std::string name : {"TREE", "ROCK", "BUSH"}) {
    // Each type starts with the sound "Old", so an empty result below proves that binding cleared
    // the earlier value and did not merely skip the type.
    rules.install_map_terrain_type({name, rules::armor::ArmorId{0}, std::string("Old")});
  }
  // Birds is the one listed sound, so Rock's "Nowhere" cannot be resolved.
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      rules::ini_parser::IniFile::from_str("[SoundList]\n0=Birds\n[Birds]\n").value(), nullptr);
  rules.bind_terrain_type_sound_references(layers, sounds);
  // The terrain asked for "birds", yet the stored name is "Birds": binding keeps the registry's
  // spelling. The type is also found although one side says "tree" and the other "TREE".
  EXPECT_EQ(rules.terrain_object_types.at("TREE").ambient_sound, std::optional<std::string>("Birds"));
  EXPECT_EQ(rules.terrain_object_types.at("ROCK").ambient_sound, std::nullopt);  // unlisted sound
  EXPECT_EQ(rules.terrain_object_types.at("BUSH").ambient_sound, std::nullopt);  // no key
  // Stray has a listed sound but was never installed as a terrain type, and binding must not
  // create it.
  EXPECT_FALSE(rules.terrain_object_types.contains("STRAY"));
}

}  // namespace
