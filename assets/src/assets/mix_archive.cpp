/*
 * Parses the index of a MIX archive, sorts it by id and serves each entry's bytes from the shared
 * window. from_bytes, load and nested_archive_by_id all go through from_data, which accepts three
 * header forms and leaves entries_ and ids_ in the same order. Lookups by id depend on that order:
 * find bisects ids_, then range_of checks the entry's range. A bad range therefore does not fail
 * the parse but makes that entry's bytes unavailable. validate_complete_layout is a separate,
 * stricter pass that callers must request.
 */
#include "assets/mix_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "assets/mix_hash.h"
#include "util/read_helpers.h"
#include "util/sha1.h"

namespace assets::mix_archive {
namespace {

using util::read_helpers::read_u16_le;
using util::read_helpers::read_u32_le;

constexpr std::size_t kEntrySize = 12;
// The zero word and the flags word, two bytes each, come before the key block.
constexpr std::size_t kKeyBlockStart = 4;
constexpr std::size_t kEncipheredIndexStart = kKeyBlockStart + mix_crypto::kKeyBlockSize;  // 84

std::unexpected<AssetError> header_error(std::string reason) {
  return std::unexpected(AssetError(AssetError::InvalidMixHeader{std::move(reason)}));
}

// Copies `count` records from `bytes` at `start`; the caller has checked the
// size, so a short input is only a guard.
std::expected<std::vector<MixEntry>, AssetError> copy_entries(std::span<const std::uint8_t> bytes, std::size_t start,
                                                              std::size_t count, std::size_t reported_length) {
  // Dividing the remaining length avoids a product of count and record size that could wrap.
  if (start > bytes.size() || (bytes.size() - start) / kEntrySize < count) {
    return header_error(fmt::format("Index of {} entries at {} extends past data ({})", count, start, reported_length));
  }
  std::vector<MixEntry> entries(count);
  const std::uint8_t* at = bytes.data() + start;
  for (MixEntry& e : entries) {
    // Each read sees a window of exactly one 12-byte record, so offsets 0, 4 and 8 lie inside it
    // and the results hold a value.
    e.id = static_cast<std::int32_t>(*read_u32_le({at, kEntrySize}, 0));
    e.offset = *read_u32_le({at, kEntrySize}, 4);
    e.size = *read_u32_le({at, kEntrySize}, 8);
    at += kEntrySize;
  }
  return entries;
}

// The cipher works on whole 8-byte blocks, so an enciphered index is padded: one entry takes 6 +
// 12 = 18 bytes, rounded up to 24.
std::size_t round_up8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Sorts by id as signed integers, stably. An index already in order is kept;
// others take an LSD radix sort on the id's four bytes, with the sign bit
// flipped so that unsigned order is signed order.
void sort_entries(std::vector<MixEntry>& entries) {
  const auto by_id = [](const MixEntry& a, const MixEntry& b) { return a.id < b.id; };
  if (std::is_sorted(entries.begin(), entries.end(), by_id)) return;
  // For a short index the four counting tables would cost more than they save. Both ways give the
  // same order, duplicates included.
  if (entries.size() <= 64) {
    std::stable_sort(entries.begin(), entries.end(), by_id);
    return;
  }
  // Id -1 becomes 0x7FFFFFFF and id 0 becomes 0x80000000, so -1 still sorts before 0.
  const auto key = [](const MixEntry& e) { return static_cast<std::uint32_t>(e.id) ^ 0x80000000u; };
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  // One pass can fill all four tables because the later passes only move entries and never change
  // how often a byte value occurs.
  for (const MixEntry& e : entries) {
    const std::uint32_t k = key(e);
    for (int d = 0; d < 4; ++d) ++counts[d][(k >> (8 * d)) & 0xFF];
  }
  std::vector<MixEntry> scratch(entries.size());
  for (int d = 0; d < 4; ++d) {
    std::uint32_t total = 0;
    // Turns counts into start positions: 3, 0, 2 becomes 0, 3, 3.
    for (std::uint32_t& c : counts[d]) total += std::exchange(c, total);
    // Walking forward and advancing the slot after each write keeps entries with equal bytes in
    // order. The later passes need this to preserve the order set by the lower bytes.
    for (const MixEntry& e : entries) scratch[counts[d][(key(e) >> (8 * d)) & 0xFF]++] = e;
    entries.swap(scratch);
  }
}

}  // namespace

std::expected<MixArchive, AssetError> MixArchive::from_data(shared_bytes::MixData data,
                                                            const mix_crypto::MixKeyMaterial& key) {
  const std::span<const std::uint8_t> bytes = data.as_slice();
  const std::size_t n = bytes.size();
  const auto first = read_u16_le(bytes, 0);
  const auto second = read_u16_le(bytes, 2);
  if (n < 4 || !first || !second) return header_error(fmt::format("File too small: {} bytes (need at least 4)", n));

  MixArchive archive;
  std::vector<MixEntry> entries;
  // A nonzero first word is the file count of the old header, which has no flags word. Zero
  // selects the newer forms, so an old header cannot state zero files.
  if (*first != 0) {
    const std::size_t count = *first;
    const auto body_size = read_u32_le(bytes, 2);
    if (n < 6 || !body_size) return header_error("File too small for old-header MIX header");
    // Count and body size take 6 bytes, so two entries need 6 + 24 = 30, which is also where the
    // body starts.
    const std::size_t needed = 6 + kEntrySize * count;
    if (n < needed) {
      return header_error(fmt::format("File too small for {} old-header index entries: need {} bytes", count, needed));
    }
    auto copied = copy_entries(bytes, 6, count, n);
    if (!copied) return std::unexpected(copied.error());
    entries = std::move(*copied);
    archive.body_offset_ = needed;
    archive.body_size_ = *body_size;
    archive.flags_ = 0;
  } else if ((*second & kFlagEnciphered) == 0) {
    archive.flags_ = *second;
    const auto count16 = read_u16_le(bytes, 4);
    const auto body_size = read_u32_le(bytes, 6);
    if (n < 10 || !count16 || !body_size) return header_error("File too small for new-format unencrypted header");
    const std::size_t count = *count16;
    // The zero word and the flags shift everything by 4 bytes compared with the old header.
    const std::size_t needed = 10 + kEntrySize * count;
    if (n < needed) {
      return header_error(fmt::format("File too small for {} index entries: need {} bytes", count, needed));
    }
    auto copied = copy_entries(bytes, 10, count, n);
    if (!copied) return std::unexpected(copied.error());
    entries = std::move(*copied);
    archive.body_offset_ = needed;
    archive.body_size_ = *body_size;
  } else {
    archive.flags_ = *second;
    if (n < kEncipheredIndexStart) {
      return header_error(
          fmt::format("File too small for RSA key block: {} bytes (need at least {})", n, kEncipheredIndexStart));
    }
    auto blowfish_key = mix_crypto::extract_blowfish_key(bytes.subspan(kKeyBlockStart, mix_crypto::kKeyBlockSize), key);
    if (!blowfish_key) return std::unexpected(blowfish_key.error());
    if (n < kEncipheredIndexStart + mix_crypto::kBlockSize) {
      return header_error("File too small for encrypted index header");
    }
    // The index length depends on the count, which is itself enciphered, so the first block is
    // deciphered alone in a small copy. Its 8 bytes hold the count, the body size and the start of
    // the first record.
    std::array<std::uint8_t, mix_crypto::kBlockSize> head{};
    std::memcpy(head.data(), bytes.data() + kEncipheredIndexStart, head.size());
    if (auto ok = mix_crypto::blowfish_decrypt_ecb(*blowfish_key, head); !ok) return std::unexpected(ok.error());
    const std::size_t count = *read_u16_le(head, 0);
    const std::uint32_t body_size = *read_u32_le(head, 2);
    // Three entries give 6 + 36 = 42, rounded up to 48, so the body starts at 84 + 48 = 132.
    const std::size_t index_length = round_up8(6 + kEntrySize * count);
    if (n - kEncipheredIndexStart < index_length) {
      return header_error(fmt::format("File too small for encrypted index: {} bytes (need {})", n,
                                      kEncipheredIndexStart + index_length));
    }
    // Deciphering happens in place, so it needs a copy; the archive's own bytes stay as they are.
    // The first block is deciphered again here, from the source bytes, because the records begin
    // inside it.
    std::vector<std::uint8_t> index(bytes.begin() + kEncipheredIndexStart,
                                    bytes.begin() + static_cast<std::ptrdiff_t>(kEncipheredIndexStart + index_length));
    if (auto ok = mix_crypto::blowfish_decrypt_ecb(*blowfish_key, index); !ok) return std::unexpected(ok.error());
    auto copied = copy_entries(index, 6, count, n);
    if (!copied) return std::unexpected(copied.error());
    entries = std::move(*copied);
    archive.body_offset_ = kEncipheredIndexStart + index_length;
    archive.body_size_ = body_size;
  }

  // Sorting must come before ids_ is filled, since find uses a position in ids_ directly as a
  // position in entries_.
  sort_entries(entries);
  archive.ids_.resize(entries.size());
  std::transform(entries.begin(), entries.end(), archive.ids_.begin(), [](const MixEntry& e) { return e.id; });
  archive.entries_ = std::move(entries);
  // Moved only after the last use of bytes, which is a view of this data.
  archive.data_ = std::move(data);
  // Kept so that nested_archive_by_id can open an enciphered inner archive with the same material.
  archive.key_ = key;
  return archive;
}

std::expected<MixArchive, AssetError> MixArchive::from_bytes(std::vector<std::uint8_t> bytes,
                                                             const mix_crypto::MixKeyMaterial& key) {
  return from_data(shared_bytes::SharedBytes::from_vector(std::move(bytes)), key);
}

std::expected<MixArchive, AssetError> MixArchive::load(const std::filesystem::path& path,
                                                       const mix_crypto::MixKeyMaterial& key) {
  auto mapped = shared_bytes::SharedBytes::map_file(path);
  if (!mapped) return std::unexpected(AssetError(mapped.error()));
  auto archive = from_data(std::move(*mapped), key);
  if (archive) archive->container_path_ = std::make_shared<const std::string>(path.string());
  return archive;
}

// Searches the half-open range of size items from base. With duplicate ids it returns whichever
// one the bisection meets first, not necessarily the first stored: for 5, 5, 5 that is position 1.
// position_of lets callers learn which one it was.
const MixEntry* MixArchive::find(std::int32_t id) const {
  std::size_t size = entries_.size();
  std::size_t base = 0;
  while (size > 0) {
    const std::size_t half = size / 2;
    const std::size_t mid = base + half;
    const std::int32_t probe = ids_[mid];
    if (probe == id) return &entries_[mid];
    if (probe < id) {
      base = mid + 1;
      size = size - half - 1;
    } else {
      size = half;
    }
  }
  return nullptr;
}

std::optional<std::pair<std::size_t, std::size_t>> MixArchive::range_of(const MixEntry& entry) const {
  // body_offset never exceeds the window's length plus an index, so the sum
  // is done in 64 bits, where it cannot wrap.
  const std::uint64_t start = std::uint64_t{body_offset_} + entry.offset;
  const std::uint64_t end = start + entry.size;
  // The limit is the whole window, not body_size_, so an entry may run past the declared body and
  // still be served. An end equal to the window's length is allowed.
  if (end > data_.size()) return std::nullopt;
  return std::pair{static_cast<std::size_t>(start), static_cast<std::size_t>(entry.size)};
}

// The returned span borrows the archive's bytes and must not outlive them; get_shared_by_id gives
// a slice that shares their ownership.
std::optional<std::span<const std::uint8_t>> MixArchive::get_by_id(std::int32_t id) const {
  const MixEntry* entry = find(id);
  if (entry == nullptr) return std::nullopt;
  const auto range = range_of(*entry);
  if (!range) return std::nullopt;
  return data_.as_slice().subspan(range->first, range->second);
}

std::optional<std::size_t> MixArchive::position_of(std::int32_t id) const {
  const MixEntry* entry = find(id);
  if (entry == nullptr) return std::nullopt;
  return static_cast<std::size_t>(entry - entries_.data());
}

std::optional<std::span<const std::uint8_t>> MixArchive::get_by_position(std::size_t position) const {
  if (position >= entries_.size()) return std::nullopt;
  const auto range = range_of(entries_[position]);
  if (!range) return std::nullopt;
  return data_.as_slice().subspan(range->first, range->second);
}

std::optional<std::span<const std::uint8_t>> MixArchive::get_by_name(std::string_view name) const {
  return get_by_id(mix_hash::mix_id(name));
}

std::optional<shared_bytes::SharedBytes> MixArchive::get_shared_by_id(std::int32_t id) const {
  const MixEntry* entry = find(id);
  if (entry == nullptr) return std::nullopt;
  const auto range = range_of(*entry);
  if (!range) return std::nullopt;
  return data_.slice(range->first, range->second);
}

// An absent id is a success with an empty optional, while bytes that do not parse as an archive
// are an error. The nested archive reports the container path of the outer one.
std::expected<std::optional<MixArchive>, AssetError> MixArchive::nested_archive_by_id(std::int32_t id) const {
  auto shared = get_shared_by_id(id);
  if (!shared) return std::optional<MixArchive>();
  auto nested = from_data(std::move(*shared), key_);
  if (!nested) return std::unexpected(nested.error());
  nested->container_path_ = container_path_;
  return std::optional<MixArchive>(std::move(*nested));
}

// Accepts an archive only when every byte after the index is accounted for: by an entry, by
// permitted padding or by the checksum. The header and length checks come first because the later
// steps index into the body.
std::expected<void, AssetError> MixArchive::validate_complete_layout(
    const std::function<bool(std::uint8_t)>& padding) const {
  const std::span<const std::uint8_t> bytes = data_.as_slice();
  const std::uint64_t n = bytes.size();
  // Anything above 3 has a bit set other than the two known flags.
  if (flags_ > 3) return header_error("Unsupported transfer MIX flags");
  const std::uint64_t body_end = std::uint64_t{body_offset_} + body_size_;
  if (body_end > n) return header_error("Invalid transfer MIX body length");
  // A SHA-1 digest is 20 bytes long, and the file must end exactly after it, or after the body
  // when the flag is clear.
  const std::uint64_t trailer = (flags_ & kFlagChecksum) ? 20 : 0;
  if (n - body_end != trailer) return header_error("Unreferenced transfer MIX trailer");
  const auto body = bytes.subspan(body_offset_, body_size_);
  if (trailer != 0) {
    const auto digest = util::sha1::sha1_bytes(body);
    if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body_end))) {
      return header_error("Transfer MIX checksum mismatch");
    }
  }
  // The entries are sorted by id, so duplicates are neighbours and one pass finds them.
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    if (entries_[i - 1].id == entries_[i].id) return header_error("Duplicate transfer MIX file IDs");
  }

  // A gap must start off a 16-byte boundary and stop at the very next one. From 20 to 32 passes if
  // padding accepts all 12 bytes; 20 to 48 and 32 to 48 are refused.
  auto padded_to = [&](std::uint64_t from, std::uint64_t to) {
    if (from % 16 == 0 || to != ((from + 15) & ~std::uint64_t{15})) return false;
    for (std::uint64_t at = from; at < to; ++at) {
      if (!padding(body[static_cast<std::size_t>(at)])) return false;
    }
    return true;
  };

  std::vector<const MixEntry*> by_offset;
  by_offset.reserve(entries_.size());
  for (const MixEntry& e : entries_) by_offset.push_back(&e);
  // The index is in id order, so the entries are walked through pointers sorted by offset, leaving
  // entries_ untouched.
  std::stable_sort(by_offset.begin(), by_offset.end(),
                   [](const MixEntry* a, const MixEntry* b) { return a->offset < b->offset; });
  // End of the data covered so far. It starts at 0, a 16-byte boundary, so no padding may precede
  // the first entry.
  std::uint64_t cursor = 0;
  for (const MixEntry* e : by_offset) {
    const std::uint64_t end = std::uint64_t{e->offset} + e->size;
    // Must come before padded_to, which reads the body up to the entry's offset and has no bounds
    // check of its own.
    if (end > body_size_) return header_error("Transfer MIX entry exceeds its body");
    if (e->size == 0 || e->offset < cursor) return header_error("Overlapping or unreferenced transfer MIX data");
    if (e->offset != cursor && !padded_to(cursor, e->offset)) {
      return header_error("Overlapping or unreferenced transfer MIX data");
    }
    cursor = end;
  }
  // The body may end right at the last entry or at the next 16-byte boundary. With no entries,
  // only an empty body passes.
  if (cursor != body_size_ && !padded_to(cursor, body_size_))
    return header_error("Unreferenced transfer MIX body tail");
  return {};
}

}  // namespace assets::mix_archive
