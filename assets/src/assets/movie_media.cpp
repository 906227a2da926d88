/*
 * Opens a movie by name and gives one set of queries over two formats. open_movie looks up the
 * WebM replacement first, and try_webm accepts it once it parses and its first frame decodes.
 * Otherwise the Bink file under the given name is tried. Movie bytes are copied out of the store
 * before parsing, and the parsed movie is held by a shared pointer to const, so copies of a
 * MovieMedia share one movie.
 */
#include "assets/movie_media.h"

#include <algorithm>

#include "assets/asset_manager/asset_store.h"
#include "assets/av1_decode.h"
#include "util/log.h"

namespace assets::movie_media {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::movie_media";

// Adapts the concrete asset store to the MovieStore interface. It keeps only a reference, so the
// store must outlive it.
class StoreView final : public MovieStore {
 public:
  explicit StoreView(const asset_manager::AssetStore& store) : store_(store) {}
  std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const override {
    return store_.get_with_source_ref(name);
  }
  bool contains(std::string_view name) const override { return store_.contains(name); }

 private:
  const asset_manager::AssetStore& store_;
};

// The store's views are valid only while the store lives; the copy gives the parsed movie bytes of
// its own.
shared_bytes::SharedBytes copy_shared(std::span<const std::uint8_t> bytes) {
  return shared_bytes::SharedBytes::from_vector(shared_bytes::ByteBuffer(bytes.begin(), bytes.end()));
}

// Parses the replacement and decodes its first frame with a test decoder.
std::expected<std::shared_ptr<const webm_file::WebmMovie>, AssetError> try_webm(std::span<const std::uint8_t> bytes) {
  auto movie = webm_file::WebmMovie::parse(copy_shared(bytes));
  if (!movie) return std::unexpected(std::move(movie.error()));
  auto decoder = av1_decode::Av1Decoder::create(movie->width(), movie->height());
  if (!decoder) return std::unexpected(std::move(decoder.error()));
  // Parsing alone doesn't show that the video can be decoded, so the first packet is run through a
  // throwaway decoder. A movie without a readable first packet fails here too. Later frames are
  // not tested.
  auto packet = movie->video_packet(0);
  if (!packet) return std::unexpected(std::move(packet.error()));
  if (auto frame = decoder->decode_frame(*packet); !frame) return std::unexpected(std::move(frame.error()));
  return std::make_shared<const webm_file::WebmMovie>(std::move(*movie));
}

}  // namespace

// The variant has two alternatives, so whatever is not Bink must be Webm and std::get finds it.
// The other queries below rely on the same rule.
std::size_t MovieMedia::frame_count() const {
  if (const auto* b = std::get_if<Bink>(&kind_)) return b->movie->frame_count();
  return std::get<Webm>(kind_).movie->frame_count();
}
std::uint32_t MovieMedia::width() const {
  if (const auto* b = std::get_if<Bink>(&kind_)) return b->movie->header().width;
  return std::get<Webm>(kind_).movie->width();
}
std::uint32_t MovieMedia::height() const {
  if (const auto* b = std::get_if<Bink>(&kind_)) return b->movie->header().height;
  return std::get<Webm>(kind_).movie->height();
}
std::uint32_t MovieMedia::fps_num() const {
  if (const auto* b = std::get_if<Bink>(&kind_)) return b->movie->header().fps_numerator;
  return std::get<Webm>(kind_).movie->fps_num();
}
std::uint32_t MovieMedia::fps_den() const {
  if (const auto* b = std::get_if<Bink>(&kind_)) return b->movie->header().fps_denominator;
  return std::get<Webm>(kind_).movie->fps_den();
}
std::expected<std::span<const std::uint8_t>, AssetError> MovieMedia::video_packet(std::size_t frame) const {
  if (const auto* b = std::get_if<Bink>(&kind_)) {
    // Frame numbers past the 32-bit range are past every Bink movie's end.
    const auto clamped = static_cast<std::uint32_t>(std::min<std::size_t>(frame, 0xFFFFFFFFu));
    // Without the clamp the cast would turn frame 4294967296 into 0 and ask for the first packet
    // instead of one past the end.
    return b->movie->video_packet(clamped);
  }
  return std::get<Webm>(kind_).movie->video_packet(frame);
}

// A missing file and an unusable one are kept apart: the first moves on silently, the second is
// logged or returned as an error.
std::expected<std::optional<OpenedMovie>, AssetError> open_movie(const MovieStore& store, std::string_view name) {
  const std::string replacement = webm_file::replacement_name(name);
  std::optional<AssetError> webm_error;
  if (auto found = store.get_with_source_ref(replacement)) {
    const std::string source(found->second);
    auto movie = try_webm(found->first);
    if (movie) {
      const auto& m = **movie;
      util::log::info(kLogTarget, "Movie {} plays from {} ({}): AV1 {}x{} at {}/{} fps, {} frames, {}", name,
                      replacement, source, m.width(), m.height(), m.fps_num(), m.fps_den(), m.frame_count(),
                      m.soundtrack() ? "Opus audio" : "no audio");
      // A working replacement ends the search, so the Bink file isn't even looked up.
      return OpenedMovie{MovieMedia(MovieMedia::Webm{std::move(*movie)}), source};
    }
    util::log::warn(kLogTarget, "Skipping movie {} from {}: {}", replacement, source, movie.error().message());
    // Kept rather than returned, because the Bink file may still play. It reaches the caller only
    // if that file is absent.
    webm_error = std::move(movie.error());
  }
  if (auto found = store.get_with_source_ref(name)) {
    std::string source(found->second);
    auto movie = bink_file::BinkFile::parse(copy_shared(found->first));
    // When both files are unusable the caller gets the Bink error, and the replacement's error
    // appears only in the log.
    if (!movie) return std::unexpected(std::move(movie.error()));
    return OpenedMovie{MovieMedia(MovieMedia::Bink{std::make_shared<const bink_file::BinkFile>(std::move(*movie))}),
                       std::move(source)};
  }
  if (webm_error) return std::unexpected(std::move(*webm_error));
  return std::nullopt;
}

std::expected<std::optional<OpenedMovie>, AssetError> open_movie(const asset_manager::AssetStore& store,
                                                                 std::string_view name) {
  // The temporary view lasts until the call returns, and the opened movie keeps no reference to
  // it.
  return open_movie(StoreView(store), name);
}

// Checks presence only and parses nothing, so open_movie can still fail for a name that gives true
// here.
bool movie_installed(const MovieStore& store, std::string_view name) {
  return store.contains(webm_file::replacement_name(name)) || store.contains(name);
}

bool movie_installed(const asset_manager::AssetStore& store, std::string_view name) {
  return movie_installed(StoreView(store), name);
}

}  // namespace assets::movie_media
