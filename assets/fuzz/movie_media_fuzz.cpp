// Opening a movie by its retail name: the input is the WebM replacement when
// its first byte is odd, else the Bink file, served by a store that holds
// only that file. Opening fails cleanly or gives a movie whose frames can be
// cut.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "assets/movie_media.h"

namespace {

class OneFileStore final : public assets::movie_media::MovieStore {
 public:
  OneFileStore(std::string_view name, std::span<const std::uint8_t> bytes) : name_(name), bytes_(bytes) {}

  std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> get_with_source_ref(
      std::string_view name) const override {
    if (name != name_) return std::nullopt;
    return std::pair{bytes_, std::string_view("fuzz")};
  }
  bool contains(std::string_view name) const override { return name == name_; }

 private:
  std::string_view name_;
  std::span<const std::uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool webm = (data[0] & 1) != 0;
  const OneFileStore store(webm ? "INTRO.webm" : "INTRO.BIK", {data + 1, size - 1});
  auto opened = assets::movie_media::open_movie(store, "INTRO.BIK");
  if (!opened || !*opened) return 0;
  const auto& media = (*opened)->media;
  for (std::size_t i = 0; i < media.frame_count() && i < 256; ++i) (void)media.video_packet(i);
  (void)media.video_packet(media.frame_count());
  return 0;
}
