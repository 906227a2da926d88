#include "assets/movie_media.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "media_test_data.h"
#include "test_support/capture_log.h"

namespace {

using assets::AssetError;
using assets::movie_media::BinkMovie;
using assets::movie_media::movie_installed;
using assets::movie_media::MovieStore;
using assets::movie_media::open_movie;
using assets::shared_bytes::SharedBytes;
using media_test_data::Bytes;
using media_test_data::read_fixture;

class FakeStore final : public MovieStore {
 public:
  void add(std::string name, Bytes bytes, std::string source) {
    files_[std::move(name)] = {std::move(bytes), std::move(source)};
  }
  std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const override {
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

// A "Bink" file here is the bytes "BIK" and a frame count; anything else is
// refused as the container would.
class FakeBink final : public BinkMovie {
 public:
  explicit FakeBink(SharedBytes bytes) : bytes_(std::move(bytes)) {}
  std::size_t frame_count() const override { return bytes_.deref()[3]; }
  std::uint32_t width() const override { return 640; }
  std::uint32_t height() const override { return 400; }
  std::uint32_t fps_num() const override { return 15; }
  std::uint32_t fps_den() const override { return 1; }
  std::expected<std::span<const std::uint8_t>, AssetError> video_packet(std::size_t) const override {
    return bytes_.deref().subspan(0, 3);
  }

 private:
  SharedBytes bytes_;
};

struct BinkOpens {
  int calls = 0;
  assets::movie_media::BinkOpener opener() {
    return [this](SharedBytes bytes) -> std::expected<std::shared_ptr<const BinkMovie>, AssetError> {
      ++calls;
      const auto b = bytes.deref();
      if (b.size() != 4 || b[0] != 'B' || b[1] != 'I' || b[2] != 'K') {
        return std::unexpected(AssetError(AssetError::BinkError{"not a Bink file"}));
      }
      return std::make_shared<const FakeBink>(std::move(bytes));
    };
  }
};

const Bytes kBink = {'B', 'I', 'K', 7};

TEST(OpenMovie, WorkingReplacementIsPreferred) {
  FakeStore store;
  store.add("INTRO.webm", read_fixture("movie_av1_opus.webm"), "mod folder");
  store.add("INTRO.BIK", kBink, "movies.mix");
  BinkOpens bink;
  auto& log = test_log::capture();
  log.take_messages();
  auto opened = open_movie(store, "INTRO.BIK", bink.opener());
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
  EXPECT_EQ(bink.calls, 0);
  EXPECT_EQ(store.reads, std::vector<std::string>{"INTRO.webm"});
}

TEST(OpenMovie, BrokenReplacementFallsBackToBink) {
  struct Case {
    const char* name;
    Bytes webm;
  };
  const Case cases[] = {{"10-bit video", read_fixture("movie_av1_10bit.webm")}, {"not EBML", Bytes{1, 2, 3}}};
  for (const Case& c : cases) {
    FakeStore store;
    store.add("intro.webm", c.webm, "mod folder");
    store.add("intro.bik", kBink, "movies.mix");
    BinkOpens bink;
    auto& log = test_log::capture();
    log.take_messages();
    auto opened = open_movie(store, "intro.bik", bink.opener());
    ASSERT_TRUE(opened && *opened) << c.name;
    const auto lines = log.take_messages();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].rfind("Skipping movie intro.webm from mod folder: WebM movie error: ", 0), 0u) << lines[0];
    EXPECT_FALSE((*opened)->media.is_webm()) << c.name;
    EXPECT_EQ((*opened)->source, "movies.mix");
    EXPECT_EQ((*opened)->media.frame_count(), 7u);
    EXPECT_EQ((*opened)->media.width(), 640u);
    EXPECT_EQ((*opened)->media.video_packet(0)->size(), 3u);
  }
}

TEST(OpenMovie, WhichErrorIsTheResult) {
  BinkOpens bink;
  {
    FakeStore store;
    store.add("intro.webm", read_fixture("movie_av1_10bit.webm"), "mod folder");
    auto opened = open_movie(store, "intro.bik", bink.opener());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "WebM movie error: only 8-bit 4:2:0 AV1 is played");
  }
  {
    FakeStore store;
    store.add("intro.webm", Bytes{1}, "mod folder");
    store.add("intro.bik", Bytes{1, 2}, "movies.mix");
    auto opened = open_movie(store, "intro.bik", bink.opener());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "Bink error: not a Bink file");
  }
  {
    FakeStore store;
    auto opened = open_movie(store, "intro.bik", bink.opener());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(*opened);
    EXPECT_EQ(store.reads, (std::vector<std::string>{"intro.webm", "intro.bik"}));
  }
}

TEST(OpenMovie, NameWithoutBinkEnding) {
  FakeStore store;
  store.add("intro", kBink, "movies.mix");
  BinkOpens bink;
  auto opened = open_movie(store, "intro", bink.opener());
  ASSERT_TRUE(opened && *opened);
  EXPECT_EQ(store.reads, (std::vector<std::string>{"intro.webm", "intro"}));
}

TEST(MovieInstalled, EitherFileCounts) {
  FakeStore only_webm;
  only_webm.add("intro.webm", {}, "mod folder");
  FakeStore only_bink;
  only_bink.add("INTRO.BIK", {}, "movies.mix");
  EXPECT_TRUE(movie_installed(only_webm, "intro.bik"));
  EXPECT_TRUE(movie_installed(only_bink, "INTRO.BIK"));
  EXPECT_FALSE(movie_installed(only_bink, "other.bik"));
  EXPECT_TRUE(only_webm.reads.empty());
}

}  // namespace
