#pragma once

// MixArchive: a parsed MIX archive over shared bytes. The index (12-byte
// records of id, offset and size) is kept sorted by id as signed integers,
// stably, and searched by bisection; file bytes are borrowed or shared from
// the archive's window, never copied. An archive never changes once built.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/error.h"
#include "assets/mix_crypto.h"
#include "assets/shared_bytes.h"

namespace assets::mix_archive {

struct MixEntry {
  std::int32_t id = 0;
  std::uint32_t offset = 0;  // from the first byte of the body
  std::uint32_t size = 0;

  friend bool operator==(const MixEntry&, const MixEntry&) = default;
};

class MixArchive {
 public:
  static constexpr std::uint16_t kFlagChecksum = 1;    // a SHA-1 of the body follows it
  static constexpr std::uint16_t kFlagEnciphered = 2;  // the index is enciphered

  // Parses the header and index of the window. An enciphered index needs the
  // key material; nested archives are parsed with the same material.
  static std::expected<MixArchive, AssetError> from_data(shared_bytes::MixData data,
                                                         const mix_crypto::MixKeyMaterial& key = {});
  static std::expected<MixArchive, AssetError> from_bytes(std::vector<std::uint8_t> bytes,
                                                          const mix_crypto::MixKeyMaterial& key = {});
  // Maps the file read-only and parses it; the archive remembers the path.
  static std::expected<MixArchive, AssetError> load(const std::filesystem::path& path,
                                                    const mix_crypto::MixKeyMaterial& key = {});

  std::optional<std::span<const std::uint8_t>> get_by_id(std::int32_t id) const;
  std::optional<std::span<const std::uint8_t>> get_by_name(std::string_view name) const;
  std::optional<shared_bytes::SharedBytes> get_shared_by_id(std::int32_t id) const;
  // Whether the index holds the id, whatever the entry's range.
  bool contains_id(std::int32_t id) const { return find(id) != nullptr; }

  // The position in `entries()` of the entry the id lookup uses.
  std::optional<std::size_t> position_of(std::int32_t id) const;
  // The bytes of the entry at a position of `entries()`; none when the
  // position is out of range or the entry's range lies outside the window.
  std::optional<std::span<const std::uint8_t>> get_by_position(std::size_t position) const;

  // The entry's bytes parsed as an archive sharing this one's backing; none
  // when the id is absent or its range lies outside the window.
  std::expected<std::optional<MixArchive>, AssetError> nested_archive_by_id(std::int32_t id) const;

  // The strict layout check for archives received from peers; `padding` says
  // which bytes may fill the gaps before 16-byte boundaries.
  std::expected<void, AssetError> validate_complete_layout(const std::function<bool(std::uint8_t)>& padding) const;

  std::size_t entry_count() const { return entries_.size(); }
  std::span<const MixEntry> entries() const { return entries_; }
  const std::shared_ptr<const std::string>& container_path() const { return container_path_; }
  std::size_t body_offset() const { return body_offset_; }
  std::uint32_t body_size() const { return body_size_; }
  std::uint16_t flags() const { return flags_; }
  const shared_bytes::MixData& data() const { return data_; }

  // A copy of the index sharing the bytes and the container path.
  MixArchive to_owned() const { return *this; }

 private:
  MixArchive() = default;
  const MixEntry* find(std::int32_t id) const;
  // The entry's range within the window, when it lies inside it.
  std::optional<std::pair<std::size_t, std::size_t>> range_of(const MixEntry& entry) const;

  std::vector<MixEntry> entries_;
  std::vector<std::int32_t> ids_;  // the entries' ids, searched apart for locality
  std::size_t body_offset_ = 0;
  std::uint32_t body_size_ = 0;
  shared_bytes::MixData data_;
  std::shared_ptr<const std::string> container_path_;
  std::uint16_t flags_ = 0;
  mix_crypto::MixKeyMaterial key_;
};

}  // namespace assets::mix_archive
