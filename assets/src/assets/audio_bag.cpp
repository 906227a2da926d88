/*
 * Parses a sound index into entries sorted by upper-cased name and finds each sound's bytes in a
 * bag. Lookups are binary searches, so they depend on the sort order and on compare_query ordering
 * names the same way. entry_bags_ runs parallel to entries_ and gives each entry's position in
 * bags_, which lets one index span several bags. Indexes can be taken apart with into_parts and
 * built again with from_parts, which checks these rules.
 */
#include "assets/audio_bag.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "util/ascii.h"
#include "util/log.h"
#include "util/panic.h"
#include "util/read_helpers.h"
#include "util/utf8.h"

namespace assets::audio_bag {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::audio_bag";

// The query `head` + `tail`, ASCII letters upper-cased, against a stored name,
// byte by byte as unsigned values; a prefix orders first.
int compare_query(std::string_view head, std::string_view tail, std::string_view stored) {
  const std::size_t length = head.size() + tail.size();
  const std::size_t common = std::min(length, stored.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto q = static_cast<unsigned char>(util::ascii::to_upper(i < head.size() ? head[i] : tail[i - head.size()]));
    const auto s = static_cast<unsigned char>(stored[i]);
    if (q != s) return q < s ? -1 : 1;
  }
  if (length == stored.size()) return 0;
  return length < stored.size() ? -1 : 1;
}

std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return *util::read_helpers::read_u32_le(bytes, offset);  // callers checked the length
}

// The name ends at the first zero byte, or fills the whole field if there is none. It is
// upper-cased here because compare_query folds the query but not the stored name.
AudioBagEntry read_record(std::span<const std::uint8_t> record) {
  const auto* raw = reinterpret_cast<const char*>(record.data());
  const void* zero = std::memchr(raw, 0, kNameSize);
  const std::size_t name_length =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - raw) : kNameSize;
  AudioBagEntry entry;
  entry.name = util::utf8::decode_lossy(std::string_view(raw, name_length));
  for (char& c : entry.name) c = util::ascii::to_upper(c);
  entry.offset = word_at(record, 16);
  entry.size = word_at(record, 20);
  entry.sample_rate = word_at(record, 24);
  entry.flags = word_at(record, 28);
  // Short records end before this field, so chunk_size keeps its default for them.
  if (record.size() >= kLongRecordSize) entry.chunk_size = word_at(record, 32);
  return entry;
}

bool ends_with_aud(std::string_view name) { return name.ends_with(".aud") || name.ends_with(".AUD"); }

}  // namespace

// Gives each index built in this process its own number, starting at 1. Relaxed order is enough,
// since uniqueness is needed and no other data is published through the counter.
std::uint64_t next_index_id() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1, std::memory_order_relaxed);
}

std::optional<AudioIndex> AudioIndex::parse(std::span<const std::uint8_t> idx, shared_bytes::SharedBytes bag,
                                            AudioIndexMode mode) {
  if (idx.size() < kHeaderSize) {
    util::log::warn(kLogTarget, "AudioIndex: idx too short ({} bytes)", idx.size());
    return std::nullopt;
  }
  const std::uint32_t layout = word_at(idx, 0);
  const std::uint32_t version = word_at(idx, 4);
  // Widened to 64 bits in the size check below, so that a huge count cannot wrap round and pass.
  const std::uint32_t count = word_at(idx, 8);

  std::size_t record_size = kLongRecordSize;
  // Extension mode goes by the first word and ignores the version: 1 means short records, any
  // other value long ones. The other mode goes by the version and refuses values besides 1 and 2.
  if (mode == AudioIndexMode::Extension) {
    if (layout == 1) record_size = kShortRecordSize;
  } else if (version == 1) {
    record_size = kShortRecordSize;
  } else if (version != 2) {
    util::log::warn(kLogTarget, "AudioIndex: unsupported version {} (expected 1 or 2)", version);
    return std::nullopt;
  }

  // The count is checked against the bytes present before anything is
  // reserved for it: at most one entry per record of the file.
  if (kHeaderSize + std::uint64_t{count} * record_size > idx.size()) {
    util::log::warn(kLogTarget, "AudioIndex: truncated idx ({} bytes for {} entries of {})", idx.size(), count,
                    record_size);
    return std::nullopt;
  }

  AudioIndex index;
  index.entries_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    index.entries_.push_back(read_record(idx.subspan(kHeaderSize + i * record_size, record_size)));
  }
  // Stable, so that entries with equal names stay in file order; find_parts relies on this to pick
  // the last of them.
  std::stable_sort(index.entries_.begin(), index.entries_.end(),
                   [](const AudioBagEntry& a, const AudioBagEntry& b) { return a.name < b.name; });

  util::log::info(kLogTarget, "AudioIndex: loaded {} entries, bag size {} bytes", index.entries_.size(), bag.size());
  // A parsed index has a single bag, so each entry points at position 0.
  index.entry_bags_.assign(index.entries_.size(), 0);
  index.bags_.push_back(std::move(bag));
  index.id_ = next_index_id();
  index.exact_only_ = mode == AudioIndexMode::Extension;
  return index;
}

std::optional<AudioIndex> AudioIndex::from_onyx_idx_bag(std::span<const std::uint8_t> idx,
                                                        shared_bytes::SharedBytes bag) {
  return parse(idx, std::move(bag), AudioIndexMode::Extension);
}

AudioIndex AudioIndex::from_parts(AudioIndexParts parts) {
  util::check_invariant(parts.entry_bags.size() == parts.entries.size(),
                        "an audio index has one bag position per entry");
  for (const std::size_t bag : parts.entry_bags) {
    util::check_invariant(bag < parts.bags.size(), "every audio entry's bag position names one of the index's bags");
  }
  // Duplicates pass this check; an unsorted list would make the binary search miss names.
  util::check_invariant(std::is_sorted(parts.entries.begin(), parts.entries.end(),
                                       [](const AudioBagEntry& a, const AudioBagEntry& b) { return a.name < b.name; }),
                        "audio index entries are sorted by name");
  AudioIndex index;
  index.entries_ = std::move(parts.entries);
  index.entry_bags_ = std::move(parts.entry_bags);
  index.bags_ = std::move(parts.bags);
  index.exact_only_ = parts.exact_only;
  // The parts carry no id, so a rebuilt index gets a new one and is not taken for the index it
  // came from.
  index.id_ = next_index_id();
  return index;
}

AudioIndexParts AudioIndex::into_parts() && {
  return AudioIndexParts{std::move(entries_), std::move(entry_bags_), std::move(bags_), exact_only_};
}

std::optional<std::size_t> AudioIndex::find_parts(std::string_view asked, std::string_view suffix) const {
  // The first entry greater than the query; the one before it is the last
  // that is not greater, so of equal names the last in file order.
  const auto after = std::partition_point(entries_.begin(), entries_.end(), [&](const AudioBagEntry& e) {
    return compare_query(asked, suffix, e.name) >= 0;
  });
  if (after == entries_.begin()) return std::nullopt;
  const auto found = after - 1;
  if (compare_query(asked, suffix, found->name) != 0) return std::nullopt;
  return static_cast<std::size_t>(found - entries_.begin());
}

std::optional<std::size_t> AudioIndex::find_sample_index(std::string_view name) const { return find_parts(name, {}); }

std::optional<BagSound> AudioIndex::get_exact_parts(std::string_view asked, std::string_view suffix) const {
  const auto position = find_parts(asked, suffix);
  if (!position) return std::nullopt;
  const AudioBagEntry& entry = entries_[*position];
  const shared_bytes::SharedBytes& bag = bags_[entry_bags_[*position]];
  // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass. An
  // entry that ends exactly at the bag's end is accepted.
  if (std::uint64_t{entry.offset} + entry.size > bag.size()) {
    util::log::warn(kLogTarget, "AudioIndex: entry '{}{}' overflows bag (offset={}, size={}, bag_len={})", asked,
                    suffix, entry.offset, entry.size, bag.size());
    return std::nullopt;
  }
  // The result points into entries_ and the bag's bytes and copies neither, so it must not outlive
  // them.
  return BagSound{&entry, bag.deref().subspan(entry.offset, entry.size)};
}

std::optional<BagSound> AudioIndex::get_exact(std::string_view name) const { return get_exact_parts(name, {}); }

// Tries the name as given, then, unless the index is exact-only, one other form: "gun" also tries
// "gun.aud", and "gun.aud" also tries "gun". An entry that overflows its bag counts as not found,
// so the other form is tried then too.
std::optional<BagSound> AudioIndex::get(std::string_view name) const {
  if (auto sound = get_exact(name); sound || exact_only_) return sound;
  if (name.find('.') == std::string_view::npos) return get_exact_parts(name, ".aud");
  // The ending is matched as all lower or all upper case, so "gun.Aud" gets no second try.
  if (ends_with_aud(name)) return get_exact(name.substr(0, name.size() - 4));
  return std::nullopt;
}

}  // namespace assets::audio_bag
