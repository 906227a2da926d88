/*
 * Turns a resolved index and bag into an owned sound index, together with a record of the files
 * that supplied it. The record is taken from the payloads before parsing, and a failed parse
 * becomes an error naming the index's source.
 */
#include <fmt/format.h>

#include "assets/audio_bag.h"
#include "util/sha256.h"

namespace assets::audio_bag {
namespace {

AudioSourceIdentity identity(const AudioPayload& payload) {
  return AudioSourceIdentity{std::string(payload.source), payload.id, payload.bytes.size(),
                             util::sha256::sha256_hex(payload.bytes)};
}

}  // namespace

AudioIndexSources audio_index_sources(const AudioPayload& idx, const AudioPayload& bag) {
  return AudioIndexSources{identity(idx), identity(bag)};
}

std::expected<LoadedAudioIndex, AssetError> load_audio_index_pair(const AudioPayload& idx, const AudioPayload& bag) {
  // Both payloads are hashed in full here, so even a malformed index costs that work.
  AudioIndexSources sources = audio_index_sources(idx, bag);
  // The payloads are borrowed from the store; the index owns its bag.
  auto bag_copy = shared_bytes::SharedBytes::from_vector(shared_bytes::ByteBuffer(bag.bytes.begin(), bag.bytes.end()));
  auto index = AudioIndex::parse(idx.bytes, std::move(bag_copy), AudioIndexMode::Retail);
  if (!index) {
    return std::unexpected(
        AssetError::parse("audio.idx", fmt::format("unsupported or truncated index from {}", idx.source)));
  }
  return LoadedAudioIndex{std::move(*index), std::move(sources), {}};
}

}  // namespace assets::audio_bag
