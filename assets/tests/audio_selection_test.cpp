/*
 * Checks which index and bag files a store picks as audio pairs, and that a recorded choice can be
 * read back later. The store chooses while opening; selected_audio_ref then turns a reference,
 * made of a source, an optional loose name and an id, into bytes.
 */
#include <gtest/gtest.h>

#include "store_test_support.h"

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::SelectedAudioRef;
using store_test::as_text;
using store_test::mix;
using store_test::text;
using util::onyx_launch::OnyxSetting;

class AudioSelectionTest : public store_test::StoreTest {};

TEST_F(AudioSelectionTest, PairsAreChosenWhenTheStartupArchivesMount) {
  retail_install();
  // The contents are plain text, not real indexes: choosing a pair does not parse it.
  archive("audiomd.mix", {{"audio.idx", text("idx")}, {"audio.bag", text("bag")}, {"audio05.idx", text("05")}});
  loose("onyx.bag", "loose bag");
  {
    AssetStore store = open();
    ASSERT_EQ(store.audio_pairs().size(), 1u);  // Onyx Auto without onyx.mix: "audio" alone
    const auto& pair = store.audio_pairs()[0];
    ASSERT_TRUE(pair.idx && pair.bag);
    EXPECT_EQ(*pair.idx, (SelectedAudioRef{"audiomd.mix", std::nullopt, assets::mix_hash::mix_id("audio.idx")}));
    const auto idx = store.selected_audio_ref(*pair.idx);
    ASSERT_TRUE(idx);
    EXPECT_EQ(as_text(idx->bytes), "idx");
    EXPECT_EQ(idx->source, "audiomd.mix");
  }
  auto onyx = AssetStore::open_startup_archives(
      root_, std::nullopt, assets::asset_manager::MediaArchiveMode::numbered(2), OnyxSetting::On, {}, nullptr);
  ASSERT_TRUE(onyx);
  const auto& pairs = onyx->audio_pairs();
  ASSERT_EQ(pairs.size(), 101u);
  // A half that is not found stays empty while the other is kept, so a slot may hold a bag without
  // an index.
  EXPECT_FALSE(pairs[1].idx);
  ASSERT_TRUE(pairs[1].bag);
  EXPECT_EQ(pairs[1].bag->loose_name, "onyx.bag");
  EXPECT_EQ(pairs[1].bag->source, "loose:" + (root_ / "onyx.bag").string());
  EXPECT_EQ(as_text(onyx->selected_audio_ref(*pairs[1].bag)->bytes), "loose bag");
  // Slot n + 1 holds number n, so audio05 is at 6.
  EXPECT_TRUE(pairs[6].idx);  // "audio", "onyx", then "audio01" on
  EXPECT_FALSE(pairs[6].bag);

  // Pinning the name stops the loose file from answering, although the pair still records it.
  onyx->set_pinned_names(assets::asset_manager::PinnedNames(std::vector<std::string_view>{"onyx.bag"}, {}));
  EXPECT_FALSE(onyx->selected_audio_ref(*pairs[1].bag));
  // An unknown archive gives an empty result.
  EXPECT_FALSE(onyx->selected_audio_ref(SelectedAudioRef{"gone.mix", std::nullopt, 1}));
}

TEST_F(AudioSelectionTest, AnArchiveMovedToTheCatalogueStillAnswers) {
  retail_install();
  archive("du2.mix", {{"snow.mix", mix({{"audio.idx", text("snow idx")}})}});
  AssetStore store = open();
  store.activate_theater_archives("SNOW", std::vector<std::string>{"snow.mix"});
  const SelectedAudioRef ref{"du2.mix -> snow.mix", std::nullopt, assets::mix_hash::mix_id("audio.idx")};
  EXPECT_EQ(as_text(store.selected_audio_ref(ref)->bytes), "snow idx");
  store.activate_theater_archives("TEMPERATE", {});
  // The reference names the archive by its nested path, so it resolves the same after the theater
  // switch.
  EXPECT_EQ(as_text(store.selected_audio_ref(ref)->bytes), "snow idx");
}

}  // namespace
