/*
 * Checks which file a movie is played from when a WebM replacement, a Bink original, both or
 * neither are present. An in-memory store serves the bytes and records the reads, so the tests can
 * check the order of lookups as well as the result. The replacement is tried first under the
 * movie's name with a .webm ending; if it is missing or broken, the requested name is opened
 * instead.
 */
#include "assets/movie_media.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bink_test_writer.h"
#include "media_test_data.h"
#include "test_support/capture_log.h"

namespace {

using assets::AssetError;
using assets::movie_media::movie_installed;
using assets::movie_media::MovieStore;
using assets::movie_media::open_movie;
using assets::shared_bytes::SharedBytes;
using media_test_data::Bytes;
using media_test_data::read_fixture;

// Names match exactly, case included. The returned span and view point into the map entry: adding
// other names leaves them valid, but adding the same name again replaces what they refer to.
class FakeStore final : public MovieStore {
 public:
  void add(std::string name, Bytes bytes, std::string source) {
    files_[std::move(name)] = {std::move(bytes), std::move(source)};
  }
  std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const override {
    // Recorded before the lookup, so misses show up too. contains() records nothing, which lets a
    // test tell a presence check from a read.
    reads.push_back(std::string(name));
    const auto it = files_.find(std::string(name));
    if (it == files_.end()) return std::nullopt;
    return std::pair{std::span<const std::uint8_t>(it->second.first), std::string_view(it->second.second)};
  }
  bool contains(std::string_view name) const override { return files_.contains(std::string(name)); }

  mutable std::vector<std::string> reads;

 private:
  std::map<std::string, std::pair<Bytes, std::string>> files_;
};

// A Bink file of seven 640x400 frames at 15 fps.
Bytes bink_movie() {
  bink_test::Movie m;
  m.width = 640;
  m.height = 400;
  for (int i = 0; i < 7; ++i) {
    bink_test::Frame f;
    f.video = {1, 2, 3, 4};
    f.keyframe = i == 0;
    m.frames.push_back(f);
  }
  return bink_test::write_movie(m);
}

const Bytes kBink = bink_movie();

TEST(OpenMovie, WorkingReplacementIsPreferred) {
  FakeStore store;
  store.add("INTRO.webm", read_fixture("movie_av1_opus.webm"), "mod folder");
  store.add("INTRO.BIK", kBink, "movies.mix");
  auto& log = test_log::capture();
  // Drops messages left by earlier work, so the comparison below sees what this one open logs.
  log.take_messages();
  auto opened = open_movie(store, "INTRO.BIK");
  // Two layers are checked: the outer one holds an error or a result, and the inner one is empty
  // when no movie was found.
  ASSERT_TRUE(opened && *opened) << (opened ? "" : opened.error().message());
  EXPECT_EQ(log.take_messages(), std::vector<std::string>{"Movie INTRO.BIK plays from INTRO.webm (mod folder): AV1 "
                                                          "64x48 at 30/1 fps, 3 frames, Opus audio"});
  const auto& media = (*opened)->media;
  EXPECT_TRUE(media.is_webm());
  EXPECT_EQ((*opened)->source, "mod folder");
  EXPECT_EQ(media.frame_count(), 3u);
  EXPECT_EQ(media.width(), 64u);
  EXPECT_EQ(media.height(), 48u);
  EXPECT_EQ(media.fps_num(), 30u);
  EXPECT_EQ(media.fps_den(), 1u);
  EXPECT_TRUE(media.video_packet(2));
  EXPECT_EQ(media.video_packet(3).error().message(), "WebM movie error: video frame 3 out of range");
  EXPECT_EQ(store.reads, std::vector<std::string>{"INTRO.webm"});
}

TEST(OpenMovie, BrokenReplacementFallsBackToBink) {
  struct Case {
    const char* name;
    Bytes webm;
  };
  // One file is refused for its video format, the other for not being a WebM file at all; both
  // must lead to the Bink file.
  const Case cases[] = {{"10-bit video", read_fixture("movie_av1_10bit.webm")}, {"not EBML", Bytes{1, 2, 3}}};
  for (const Case& c : cases) {
    FakeStore store;
    store.add("intro.webm", c.webm, "mod folder");
    store.add("intro.bik", kBink, "movies.mix");
    auto& log = test_log::capture();
    log.take_messages();
    auto opened = open_movie(store, "intro.bik");
    ASSERT_TRUE(opened && *opened) << c.name;
    const auto lines = log.take_messages();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    // rfind with position 0 is a prefix test, since the end of the message differs between the
    // cases.
    EXPECT_EQ(lines[0].rfind("Skipping movie intro.webm from mod folder: WebM movie error: ", 0), 0u) << lines[0];
    EXPECT_FALSE((*opened)->media.is_webm()) << c.name;
    EXPECT_EQ((*opened)->source, "movies.mix");
    EXPECT_EQ((*opened)->media.frame_count(), 7u);
    EXPECT_EQ((*opened)->media.width(), 640u);
    EXPECT_EQ((*opened)->media.video_packet(0)->size(), 4u);
    EXPECT_EQ((*opened)->media.fps_num(), 15u);
    // Cut to 32 bits, this index would become 0 and wrongly return the first frame.
    EXPECT_FALSE((*opened)->media.video_packet(std::size_t{1} << 32));
  }
}

TEST(OpenMovie, WhichErrorIsTheResult) {
  {
    // With no Bink file to fall back on, the replacement's own error is reported.
    FakeStore store;
    store.add("intro.webm", read_fixture("movie_av1_10bit.webm"), "mod folder");
    auto opened = open_movie(store, "intro.bik");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "WebM movie error: only 8-bit 4:2:0 AV1 is played");
  }
  {
    // When both files are broken, the error of the Bink file, tried last, is the result.
    FakeStore store;
    store.add("intro.webm", Bytes{1}, "mod folder");
    store.add("intro.bik", Bytes{1, 2}, "movies.mix");
    auto opened = open_movie(store, "intro.bik");
    ASSERT_FALSE(opened);
    const std::string message = opened.error().message();
    EXPECT_EQ(message.rfind("Bink error: ", 0), 0u) << message;
  }
  {
    // Finding neither file is not an error: the call succeeds with an empty result after trying
    // both names.
    FakeStore store;
    auto opened = open_movie(store, "intro.bik");
    ASSERT_TRUE(opened);
    EXPECT_FALSE(*opened);
    EXPECT_EQ(store.reads, (std::vector<std::string>{"intro.webm", "intro.bik"}));
  }
}

TEST(OpenMovie, NameWithoutBinkEnding) {
  FakeStore store;
  // Without a .bik ending to swap, .webm is appended to the whole name.
  store.add("intro", kBink, "movies.mix");
  auto opened = open_movie(store, "intro");
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ(store.reads, (std::vector<std::string>{"intro.webm", "intro"}));
}

TEST(MovieInstalled, EitherFileCounts) {
  FakeStore only_webm;
  // Empty bytes are enough, because presence alone counts; the last check confirms that nothing
  // was read from this store.
  only_webm.add("intro.webm", {}, "mod folder");
  FakeStore only_bink;
  only_bink.add("INTRO.BIK", {}, "movies.mix");
  EXPECT_TRUE(movie_installed(only_webm, "intro.bik"));
  EXPECT_TRUE(movie_installed(only_bink, "INTRO.BIK"));
  EXPECT_FALSE(movie_installed(only_bink, "other.bik"));
  EXPECT_TRUE(only_webm.reads.empty());
}

}  // namespace
