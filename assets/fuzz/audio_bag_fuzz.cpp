// Audio index and bag pairs: parsing in both modes, every lookup form and
// the decoding of every sound found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "assets/audio_bag.h"

namespace {

using assets::audio_bag::AudioIndex;

void exercise(const AudioIndex& index) {
  std::size_t decoded = 0;
  for (const auto& entry : index.entries()) {
    (void)index.find_sample_index(entry.name);
    (void)index.get(entry.name + ".aud");
    (void)index.get(entry.name.substr(0, entry.name.size() / 2));
    const auto sound = index.get(entry.name);
    if (!sound || decoded >= 64) continue;
    ++decoded;
    (void)assets::audio_bag::decode_bag_audio(*sound->entry, sound->bytes);
  }
}

}  // namespace

// The first two bytes give the index's length; the rest of the index bytes
// are the idx, what follows is the bag.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::span<const std::uint8_t> input(data + 2, size - 2);
  const std::size_t idx_len = std::min<std::size_t>(data[0] | (data[1] << 8), input.size());
  const auto idx = input.first(idx_len);
  const auto bag = input.subspan(idx_len);

  const auto loaded = assets::audio_bag::load_audio_index_pair({idx, "fuzz.mix", 1}, {bag, "fuzz.mix", 2});
  if (loaded) exercise(loaded->index);
  auto onyx =
      AudioIndex::from_onyx_idx_bag(idx, assets::shared_bytes::SharedBytes::from_vector({bag.begin(), bag.end()}));
  if (onyx) {
    exercise(*onyx);
    exercise(AudioIndex::from_parts(std::move(*onyx).into_parts()));
  }
  return 0;
}
