#pragma once

// The retail audio index and bag: an index ("audio.idx") of named sounds whose
// data lie back to back in a bag ("audio.bag"). Entries are kept sorted by
// name; an entry's position in that order is its sample index. Sounds are
// handed out as slices of the bag and decoded to 16-bit samples on request.
//
// The Onyx extension's pairs are read in the extension's mode: the header's
// first word picks the record layout, and name lookups try no variants.
//
// An index is immutable once built; it may be shared between threads without
// locks. Every index parsed or assembled takes a number from one process-wide
// counter.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/asset_manager/resolved_asset_file.h"
#include "assets/error.h"
#include "assets/shared_bytes.h"

namespace assets::audio_bag {

inline constexpr std::uint32_t kFlagStereo = 1;
inline constexpr std::uint32_t kFlag16Bit = 4;
inline constexpr std::uint32_t kFlagImaAdpcm = 8;

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kShortRecordSize = 32;  // no chunk size
inline constexpr std::size_t kLongRecordSize = 36;

struct AudioBagEntry {
  std::string name;  // UTF-8 (invalid bytes replaced), ASCII letters upper-cased
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t flags = 0;       // bits other than 0, 2 and 3 are carried, not read
  std::uint32_t chunk_size = 0;  // IMA ADPCM block size; 0 from 32-byte records

  bool is_stereo() const { return (flags & kFlagStereo) != 0; }
  bool is_16bit() const { return (flags & kFlag16Bit) != 0; }
  bool is_ima_adpcm() const { return (flags & kFlagImaAdpcm) != 0; }

  friend bool operator==(const AudioBagEntry&, const AudioBagEntry&) = default;
};

enum class AudioIndexMode : std::uint8_t {
  Retail,     // header word 1 is the version: 1 (32-byte records) or 2 (36)
  Extension,  // header word 0 is the layout: 1 (32-byte records), else 36
};

// A sound found by name: its entry and its bytes, both borrowed from the index.
struct BagSound {
  const AudioBagEntry* entry = nullptr;  // never null
  std::span<const std::uint8_t> bytes;
};

// The pieces of an index, for building one from several (the Onyx merge).
struct AudioIndexParts {
  std::vector<AudioBagEntry> entries;   // sorted by name (byte-wise)
  std::vector<std::size_t> entry_bags;  // per entry, its position in `bags`
  std::vector<shared_bytes::SharedBytes> bags;
  bool exact_only = false;
};

class AudioIndex {
 public:
  // Reads the index over the bag, which the index takes over. Malformed
  // headers are logged at warning level and give nothing; records are not
  // checked against the bag here (a lookup refuses an entry that overflows).
  static std::optional<AudioIndex> parse(std::span<const std::uint8_t> idx, shared_bytes::SharedBytes bag,
                                         AudioIndexMode mode);
  // `parse` in the extension's mode.
  static std::optional<AudioIndex> from_onyx_idx_bag(std::span<const std::uint8_t> idx, shared_bytes::SharedBytes bag);

  // An index of the given pieces under a fresh number. The pieces must be
  // consistent (entries sorted, one bag position per entry, each in range);
  // anything else is a broken invariant.
  static AudioIndex from_parts(AudioIndexParts parts);
  // Gives the pieces up; the index's number is not carried.
  AudioIndexParts into_parts() &&;

  // One exact-only index of the Onyx pairs, in the order given: the bags
  // back to back, each entry pointing into its own index's bag, and of the
  // entries sharing a name the one of the last index (of one index, the last
  // of its file). Takes a fresh number.
  static AudioIndex merge_onyx(std::vector<AudioIndex> indexes);

  // The sample index of the name, ASCII case ignored; of several entries of
  // one name, the last. Nothing when no entry has the name.
  std::optional<std::size_t> find_sample_index(std::string_view name) const;
  // The entry of the name and its bytes in its bag. An entry whose range runs
  // past its bag's end is logged at warning level and gives nothing.
  std::optional<BagSound> get_exact(std::string_view name) const;
  // `get_exact`, then (unless the index is exact-only) "{name}.aud" for a name
  // without a "." and the name without a ".aud" or ".AUD" ending.
  std::optional<BagSound> get(std::string_view name) const;

  std::uint64_t id() const { return id_; }
  bool exact_only() const { return exact_only_; }
  std::span<const AudioBagEntry> entries() const { return entries_; }
  std::span<const std::size_t> entry_bags() const { return entry_bags_; }
  std::span<const shared_bytes::SharedBytes> bags() const { return bags_; }

 private:
  AudioIndex() = default;

  // `asked` and `suffix` make up the name as asked, for the warning.
  std::optional<BagSound> get_exact_parts(std::string_view asked, std::string_view suffix) const;
  std::optional<std::size_t> find_parts(std::string_view asked, std::string_view suffix) const;

  std::vector<AudioBagEntry> entries_;
  std::vector<std::size_t> entry_bags_;
  std::vector<shared_bytes::SharedBytes> bags_;
  std::uint64_t id_ = 0;
  bool exact_only_ = false;
};

// Takes the next number from the process-wide counter (the first is 1).
std::uint64_t next_index_id();

struct DecodedBagAudio {
  std::vector<std::int16_t> samples;  // channels interleaved
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
};

// Decodes a sound's bytes: IMA ADPCM blocks of the entry's chunk size, or 8-
// or 16-bit PCM. Nothing for empty bytes or bytes that yield no sample.
std::optional<DecodedBagAudio> decode_bag_audio(const AudioBagEntry& entry, std::span<const std::uint8_t> bytes);

// One file of a pair as the store resolved it: its bytes, the source label of
// the archive or loose file that supplied them, and its MIX id.
using AudioPayload = asset_manager::AssetResolutionRef;

// Which file supplied one side of a pair. The JSON forms (`to_json`) hold
// exactly the fields as keys, in declaration order.
struct AudioSourceIdentity {
  std::string source_archive;
  std::int32_t entry_id = 0;
  std::uint64_t payload_len = 0;
  std::string source_sha256;  // 64 lower-case hex digits

  friend bool operator==(const AudioSourceIdentity&, const AudioSourceIdentity&) = default;
};

struct AudioIndexSources {
  AudioSourceIdentity idx;
  AudioSourceIdentity bag;

  friend bool operator==(const AudioIndexSources&, const AudioIndexSources&) = default;
};

struct LoadedAudioIndex {
  AudioIndex index;
  AudioIndexSources sources;
  std::vector<AudioIndexSources> extra_sources;  // further pairs merged in
};

void to_json(nlohmann::ordered_json& json, const AudioSourceIdentity& identity);
void to_json(nlohmann::ordered_json& json, const AudioIndexSources& sources);

AudioIndexSources audio_index_sources(const AudioPayload& idx, const AudioPayload& bag);

// Parses a retail pair over a copy of the bag's bytes. A malformed index is
// `ParseError` for "audio.idx" naming the index's source.
std::expected<LoadedAudioIndex, AssetError> load_audio_index_pair(const AudioPayload& idx, const AudioPayload& bag);

}  // namespace assets::audio_bag
