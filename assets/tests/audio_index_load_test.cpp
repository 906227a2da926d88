/*
 * Checks how a store turns its chosen audio index and bag files into one loaded index, with and
 * without the Onyx setting. Each test writes archives or loose files under root_, opens a store,
 * which picks the candidate pairs, and then calls load_audio_index. The result has two layers: an
 * error, or an optional that is empty when no pair is usable. Without Onyx a broken pair is an
 * error; with it the pair is skipped with a warning and the remaining ones are merged. Several
 * tests change pins or active archives between choosing and loading, because the load goes back to
 * the recorded source instead of searching again.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_bag_test_writer.h"
#include "store_test_support.h"
#include "util/sha256.h"

namespace {

using assets::AssetError;
using assets::asset_manager::AssetStore;
using assets::audio_bag::AudioIndex;
using assets::audio_bag::AudioIndexSources;
using assets::audio_bag::AudioSourceIdentity;
using assets::mix_hash::mix_id;
using audio_test::PairWriter;
using store_test::text;
using util::onyx_launch::OnyxSetting;

std::string sound(const AudioIndex& index, std::string_view name) {
  const auto found = index.get(name);
  if (!found) return "<none>";
  return std::string(found->bytes.begin(), found->bytes.end());
}

// Builds the expected source record from the bytes the test itself wrote: the id comes from
// hashing the file name, the size and SHA-256 from the content. Comparing it with a loaded record
// therefore checks the archive and the content together.
AudioSourceIdentity identity(std::string source, std::string_view name, const store_test::Bytes& bytes) {
  return {std::move(source), mix_id(name), bytes.size(), util::sha256::sha256_hex(bytes)};
}

// Takes the captured log lines and keeps the messages at Warn level, in order. Tests that compare
// the whole list call take() just before loading, so that lines logged while the store opened do
// not count.
std::vector<std::string> warnings() {
  std::vector<std::string> out;
  for (const auto& line : test_log::capture().take()) {
    if (line.level == util::log::Level::Warn) out.push_back(line.message);
  }
  return out;
}

class AudioIndexLoadTest : public store_test::StoreTest {
 protected:
  // Forces the Onyx setting on, so the extra pairs are candidates whether or not an onyx.mix
  // exists.
  AssetStore open_onyx() {
    auto store = AssetStore::open_startup_archives(
        root_, std::nullopt, assets::asset_manager::MediaArchiveMode::numbered(2), OnyxSetting::On, {}, nullptr);
    // ASSERT macros return without a value and so cannot be used in a function that returns a
    // store; ADD_FAILURE can.
    if (!store) ADD_FAILURE() << store.error().message();
    return std::move(store).value();
  }
};

TEST_F(AudioIndexLoadTest, WithoutOnyxTheFirstPairLoadsWithItsSources) {
  retail_install();
  PairWriter pair;
  // The first name is stored with its extension and looked up below as "boom", so the match has to
  // ignore both the case and the ".AUD".
  pair.add("BOOM.AUD", text("boom")).add("GIRLYELL", text("yell"));
  const auto idx = audio_test::retail_idx(pair.records, 36);
  archive("audiomd.mix", {{"audio.idx", idx}, {"audio.bag", pair.bag}});
  AssetStore store = open();

  auto loaded = store.load_audio_index();
  ASSERT_TRUE(loaded) << loaded.error().message();
  ASSERT_TRUE(*loaded);
  EXPECT_EQ((*loaded)->sources, (AudioIndexSources{identity("audiomd.mix", "audio.idx", idx),
                                                   identity("audiomd.mix", "audio.bag", pair.bag)}));
  EXPECT_TRUE((*loaded)->extra_sources.empty());
  const AudioIndex& index = (*loaded)->index;
  EXPECT_FALSE(index.exact_only());
  EXPECT_EQ(sound(index, "boom"), "boom");  // the retail variants apply
  EXPECT_EQ(sound(index, "girlyell"), "yell");

  // Nothing is cached: each load builds a new index.
  auto again = store.load_audio_index();
  // Both layers are tested: the call succeeded, and the optional holds an index.
  ASSERT_TRUE(again && *again);
  EXPECT_NE((*again)->index.id(), index.id());
}

TEST_F(AudioIndexLoadTest, WithoutOnyxAnIncompleteOrMalformedPair) {
  retail_install();
  // The index is valid but has no bag beside it, so what fails is the pair and not the parsing.
  archive("audiomd.mix", {{"audio.idx", audio_test::retail_idx({}, 32)}});
  {
    AssetStore store = open();
    const auto loaded = store.load_audio_index();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(*loaded);  // never complete: no index, no error
  }
  // Version 3 is refused in the retail mode; the pair loader's error stands.
  archive("audiomd.mix", {{"audio.idx", audio_test::write_idx(0, 3, {}, 36)}, {"audio.bag", {}}});
  // A second store is opened because the archive was rewritten after the first one chose its
  // files.
  AssetStore store = open();
  const auto loaded = store.load_audio_index();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message(), "Parse error in audio.idx file: unsupported or truncated index from audiomd.mix");
}

TEST_F(AudioIndexLoadTest, WithoutOnyxAVanishedSourceIsAnError) {
  retail_install();
  PairWriter pair;
  pair.add("A", text("a"));
  store_test::write_file(root_ / "audio.idx", audio_test::retail_idx(pair.records, 32));
  store_test::write_file(root_ / "audio.bag", pair.bag);
  AssetStore store = open();
  // Loading works before any pin is set, so the failures below come from the pins alone.
  ASSERT_TRUE(store.load_audio_index().value());

  // A pin keeps a loose file from answering: the source recorded is gone.
  const std::string loose_idx = "loose:" + (root_ / "audio.idx").string();
  // The pin is set after the store chose its pair. The choice still names the loose file, which
  // may no longer answer, and the load reports that instead of looking elsewhere.
  store.set_pinned_names(assets::asset_manager::PinnedNames(std::vector<std::string_view>{"audio.idx"}, {}));
  auto loaded = store.load_audio_index();
  ASSERT_FALSE(loaded);
  const auto* missing = loaded.error().get<AssetError::AssetNotFound>();
  ASSERT_NE(missing, nullptr);
  // The id is printed as its unsigned 32-bit pattern in hex: CE282A5D has the top bit set, which
  // makes it negative as a signed number.
  EXPECT_EQ(missing->name, "retained audio entry CE282A5D in " + loose_idx);  // the id is negative

  // The new set replaces the old one: audio.idx answers again and the error now names the bag.
  store.set_pinned_names(assets::asset_manager::PinnedNames(std::vector<std::string_view>{"audio.bag"}, {}));
  loaded = store.load_audio_index();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message(),
            "Asset not found: retained audio entry 2427114C in loose:" + (root_ / "audio.bag").string());
}

TEST_F(AudioIndexLoadTest, AnArchiveMovedOutOfTheSearchOrderStillAnswers) {
  retail_install();
  PairWriter pair;
  pair.add("SNOWFALL", text("flake"));
  archive("du2.mix", {{"snow.mix", store_test::mix({{"audio.idx", audio_test::retail_idx(pair.records, 32)},
                                                    {"audio.bag", pair.bag}})}});
  AssetStore store = open();
  // The nested snow.mix is not searched until its theater is activated, so at startup there is no
  // pair.
  EXPECT_FALSE(store.load_audio_index().value());
  store.activate_theater_archives("SNOW", std::vector<std::string>{"snow.mix"});
  // The pair has to be chosen while snow.mix is active; activating an archive does not choose
  // again by itself.
  store.select_audio_pair();
  store.activate_theater_archives("TEMPERATE", {});
  // Confirms that the archive really left the search order. If it were still listed, the load
  // below would prove nothing about retained sources.
  ASSERT_TRUE(store.archives().end() == std::find_if(store.archives().begin(), store.archives().end(),
                                                     [](const auto& a) { return a.name == "du2.mix -> snow.mix"; }));

  const auto loaded = store.load_audio_index();
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->sources.idx.source_archive, "du2.mix -> snow.mix");
  EXPECT_EQ(sound((*loaded)->index, "snowfall"), "flake");
}

TEST_F(AudioIndexLoadTest, WithOnyxUsablePairsMergeInCandidateOrder) {
  retail_install();
  PairWriter audio;
  audio.add("BOOM", text("old boom")).add("ONLYOLD", text("kept"));
  PairWriter onyx;
  onyx.add("ZED", text("zed")).add("BOOM", text("new boom"));
  PairWriter late;
  late.add("LATE", text("late"));
  // A retail header read the extension's way: word 0 is not 1, so 36-byte records.
  const auto audio_idx = audio_test::retail_idx(audio.records, 36);
  // The 32-byte layout is announced by a first word of 1, so this merge mixes both record sizes.
  const auto onyx_idx = audio_test::onyx_idx(onyx.records, 32);
  const auto late_idx = audio_test::onyx_idx(late.records, 36);
  // Candidates run "audio", "onyx", "audio01" and upwards. The order follows these names and not
  // the archives, so onyx.mix's pair comes between two pairs of audiomd.mix.
  archive("audiomd.mix", {{"audio.idx", audio_idx},
                          {"audio.bag", audio.bag},
                          {"audio01.idx", text("short")},  // malformed
                          {"audio01.bag", text("")},
                          {"audio02.idx", late_idx},  // no bag: skipped without a word
                          {"audio04.idx", late_idx},
                          {"audio04.bag", late.bag}});
  archive("onyx.mix", {{"onyx.idx", onyx_idx}, {"onyx.bag", onyx.bag}});
  AssetStore store = open_onyx();
  test_log::capture().take();

  const auto loaded = store.load_audio_index();
  ASSERT_TRUE(loaded && *loaded);
  // Both warnings belong to audio01: the parser reports the 5 bytes of "short", then the loader
  // reports the skipped pair. The missing audio02.bag adds no line.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"AudioIndex: idx too short (5 bytes)",
                                                  "Onyx audio pair skipped: malformed index from audiomd.mix"}));
  // The first usable pair fills sources and the later ones go to extra_sources in candidate order;
  // skipped pairs appear in neither.
  EXPECT_EQ((*loaded)->sources, (AudioIndexSources{identity("audiomd.mix", "audio.idx", audio_idx),
                                                   identity("audiomd.mix", "audio.bag", audio.bag)}));
  EXPECT_EQ((*loaded)->extra_sources,
            (std::vector<AudioIndexSources>{
                {identity("onyx.mix", "onyx.idx", onyx_idx), identity("onyx.mix", "onyx.bag", onyx.bag)},
                {identity("audiomd.mix", "audio04.idx", late_idx), identity("audiomd.mix", "audio04.bag", late.bag)}}));

  const AudioIndex& index = (*loaded)->index;
  std::vector<std::string> names;
  for (const auto& entry : index.entries()) names.push_back(entry.name);
  // Entries come out sorted by name, and BOOM is listed once although two pairs hold it.
  EXPECT_EQ(names, (std::vector<std::string>{"BOOM", "LATE", "ONLYOLD", "ZED"}));
  // One bag for each merged pair: audio, onyx and audio04.
  EXPECT_EQ(index.bags().size(), 3u);
  EXPECT_EQ(sound(index, "boom"), "new boom");  // the later candidate's sound and bag
  EXPECT_EQ(sound(index, "onlyold"), "kept");   // only in the earlier pair: its own bag
  EXPECT_EQ(sound(index, "late"), "late");
  EXPECT_TRUE(index.exact_only());
  // Case is still ignored, as "boom" above shows, but in exact mode a name with an extension does
  // not find the bare one.
  EXPECT_FALSE(index.get("boom.aud"));
}

TEST_F(AudioIndexLoadTest, WithOnyxAVanishedSourceSkipsThePairAndNothingUsableGivesNothing) {
  retail_install();
  PairWriter pair;
  pair.add("A", text("a"));
  store_test::write_file(root_ / "audio.idx", audio_test::onyx_idx(pair.records, 32));
  store_test::write_file(root_ / "audio.bag", pair.bag);
  store_test::write_file(root_ / "onyx.idx", audio_test::onyx_idx(pair.records, 32));
  store_test::write_file(root_ / "onyx.bag", text("b"));
  AssetStore store = open_onyx();
  // One pair loses its bag and the other its index, so both halves of the lookup are seen to fail.
  store.set_pinned_names(
      assets::asset_manager::PinnedNames(std::vector<std::string_view>{"audio.bag", "onyx.idx"}, {}));
  test_log::capture().take();

  const auto loaded = store.load_audio_index();
  ASSERT_TRUE(loaded);
  // With every pair skipped the call still succeeds and returns an empty optional, unlike the same
  // loss without Onyx.
  EXPECT_FALSE(*loaded);
  EXPECT_EQ(warnings(), (std::vector<std::string>{
                            "Onyx audio pair skipped: Asset not found: retained audio entry 2427114C in loose:" +
                                (root_ / "audio.bag").string(),
                            "Onyx audio pair skipped: Asset not found: retained audio entry 6C4AE1BC in loose:" +
                                (root_ / "onyx.idx").string()}));
}

TEST_F(AudioIndexLoadTest, OnyxAutoFollowsAnArchiveNamedOnyxInAnyCase) {
  retail_install();
  PairWriter audio;
  audio.add("BOOM", text("retail"));
  PairWriter onyx;
  onyx.add("BOOM", text("onyx"));
  // Version 2 and layout 0 both read 36-byte records.
  archive("audiomd.mix", {{"audio.idx", audio_test::retail_idx(audio.records, 36)}, {"audio.bag", audio.bag}});
  archive("ONYX.MIX", {{"onyx.idx", audio_test::onyx_idx(onyx.records, 32)}, {"onyx.bag", onyx.bag}});
  AssetStore store = open();  // Auto, no mod folder: onyx.mix is not mounted
  auto plain = store.load_audio_index();
  ASSERT_TRUE(plain && *plain);
  EXPECT_EQ(sound((*plain)->index, "boom"), "retail");

  // Mounting alone leaves the earlier choice in place; select_audio_pair then looks at the mounted
  // archives again and finds the upper-case name.
  ASSERT_TRUE(store.mount_named_archive("ONYX.MIX", true).value());
  store.select_audio_pair();
  // "audio", "onyx" and the 99 numbered names: 2 + 99 = 101. The list keeps a slot for each
  // candidate, found or not.
  EXPECT_EQ(store.audio_pairs().size(), 101u);
  const auto merged = store.load_audio_index();
  ASSERT_TRUE(merged && *merged);
  // "onyx" comes after "audio" in the candidate order, so its BOOM replaces the retail one.
  EXPECT_EQ(sound((*merged)->index, "boom"), "onyx");
  ASSERT_EQ((*merged)->extra_sources.size(), 1u);
  EXPECT_EQ((*merged)->extra_sources[0].idx.source_archive, "ONYX.MIX");
}

}  // namespace
