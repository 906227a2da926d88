// Loading the sound index from the sources chosen when the startup archives
// were mounted: the first pair alone, or with Onyx every usable pair merged.

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "util/log.h"

namespace assets::asset_manager {
namespace {

using audio_bag::AudioIndex;
using audio_bag::AudioIndexSources;
using audio_bag::AudioPayload;
using audio_bag::LoadedAudioIndex;
using LoadResult = std::expected<std::optional<LoadedAudioIndex>, AssetError>;

// Builds the error without raising it: load_plain returns it as its failure, while load_onyx only
// logs its message and moves on.
AssetError retained_entry_missing(const SelectedAudioRef& ref) {
  // The id as its 32-bit pattern: -1 reads FFFFFFFF.
  return AssetError::AssetNotFound{
      fmt::format("retained audio entry {:08X} in {}", static_cast<std::uint32_t>(ref.id), ref.source)};
}

AudioPayload payload(const SelectedAudioBytes& read) { return AudioPayload{read.bytes, read.source, read.id}; }

// Uses the first pair alone, which select_audio_pair fills from the name "audio". A side that was
// never found gives an empty success; a side that was chosen but can no longer be read gives an
// error.
LoadResult load_plain(const AssetStore& store) {
  const auto& pairs = store.audio_pairs();
  // The emptiness test has to come first, since front() on an empty vector is undefined.
  if (pairs.empty() || !pairs.front().idx || !pairs.front().bag) return std::optional<LoadedAudioIndex>();
  const SelectedAudioPair& pair = pairs.front();
  const auto idx = store.selected_audio_ref(*pair.idx);
  if (!idx) return std::unexpected(retained_entry_missing(*pair.idx));
  const auto bag = store.selected_audio_ref(*pair.bag);
  if (!bag) return std::unexpected(retained_entry_missing(*pair.bag));
  auto loaded = audio_bag::load_audio_index_pair(payload(*idx), payload(*bag));
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  return std::optional(std::move(*loaded));
}

// Walks the pairs in candidate order and drops each unusable one, so one bad pair does not cost
// the others. An entry joins kept and sources only once its index has parsed, so the two lists
// stay the same length and in the same order.
LoadResult load_onyx(const AssetStore& store) {
  std::vector<AudioIndex> kept;
  std::vector<AudioIndexSources> sources;
  for (const SelectedAudioPair& pair : store.audio_pairs()) {
    // A name that lacks a side is passed over without a warning, unlike the failures below.
    if (!pair.idx || !pair.bag) continue;
    const auto idx = store.selected_audio_ref(*pair.idx);
    if (!idx) {
      util::log::warn(AssetStore::kLogTarget, "Onyx audio pair skipped: {}",
                      retained_entry_missing(*pair.idx).message());
      continue;
    }
    const auto bag = store.selected_audio_ref(*pair.bag);
    if (!bag) {
      util::log::warn(AssetStore::kLogTarget, "Onyx audio pair skipped: {}",
                      retained_entry_missing(*pair.bag).message());
      continue;
    }
    // The store's bytes are borrowed; the index owns its bag.
    auto index = AudioIndex::from_onyx_idx_bag(
        idx->bytes,
        shared_bytes::SharedBytes::from_vector(shared_bytes::ByteBuffer(bag->bytes.begin(), bag->bytes.end())));
    if (!index) {
      util::log::warn(AssetStore::kLogTarget, "Onyx audio pair skipped: malformed index from {}", idx->source);
      continue;
    }
    sources.push_back(audio_bag::audio_index_sources(payload(*idx), payload(*bag)));
    kept.push_back(std::move(*index));
  }
  if (kept.empty()) return std::optional<LoadedAudioIndex>();
  // kept is not empty here, so sources has a front too.
  LoadedAudioIndex loaded{AudioIndex::merge_onyx(std::move(kept)), std::move(sources.front()), {}};
  // Starts at the second element because the first was moved out above. Three usable pairs give
  // one main source and two extras; a single pair gives no extras.
  loaded.extra_sources.assign(std::make_move_iterator(sources.begin() + 1), std::make_move_iterator(sources.end()));
  return std::optional(std::move(loaded));
}

}  // namespace

LoadResult AssetStore::load_audio_index() const { return onyx_applies() ? load_onyx(*this) : load_plain(*this); }

}  // namespace assets::asset_manager
