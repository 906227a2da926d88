// The audio definitions selected from a store.

#include "rules/audio_sources.h"

#include <gtest/gtest.h>

#include "room_store.h"

namespace {

using rules::audio_sources::AudioDefinitions;

class AudioDefinitionsSelect : public room_test::RoomStoreTest {};

TEST_F(AudioDefinitionsSelect, ReadsBothRootInisAndKeepsTheirSources) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")},
           {"soundmd.ini", room_test::bytes("[SoundList]\n0=Boom\n1=Bang\n[Boom]\nSounds=boom\n[Bang]\n")},
           {"evamd.ini", room_test::bytes("[DialogList]\n0=EVA_UnitLost\n[EVA_UnitLost]\nAllied=lost\n")}});
  const AudioDefinitions audio = AudioDefinitions::select(open_store());
  EXPECT_EQ(audio.sounds->len(), 2u);
  EXPECT_NE(audio.sounds->get("boom"), nullptr);
  EXPECT_EQ(audio.eva->len(), 1u);
  EXPECT_NE(audio.eva->entry("EVA_UnitLost"), nullptr);
  ASSERT_TRUE(audio.sound_source);
  EXPECT_EQ(audio.sound_source->logical_name, "soundmd.ini");
  ASSERT_TRUE(audio.eva_source);
  EXPECT_EQ(audio.eva_source->logical_name, "evamd.ini");
}

TEST_F(AudioDefinitionsSelect, MissingInisGiveEmptyRegistriesWithoutSources) {
  install({{"rulesmd.ini", room_test::bytes("[General]\n")},
           {"evamd.ini", room_test::bytes("[DialogList]\n0=EVA_UnitLost\n[EVA_UnitLost]\n")}});
  const AudioDefinitions audio = AudioDefinitions::select_admitting(open_store(), nullptr);
  EXPECT_EQ(audio.sounds->len(), 0u);
  EXPECT_FALSE(audio.sound_source);
  EXPECT_EQ(audio.eva->len(), 1u);
  EXPECT_TRUE(audio.eva_source);
}

}  // namespace
