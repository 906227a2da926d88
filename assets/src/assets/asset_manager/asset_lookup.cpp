// Turning a name into bytes: the room INI source, the loose files, then the
// archive the id index (or a pin) names.

#include <array>
#include <cstring>

#include "assets/asset_manager/archive_matching.h"
#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace assets::asset_manager {
namespace {

// Static storage matters, because results hand this out as a view that outlives the call.
constexpr std::string_view kRoomSource = "room";

// The loose key of a name built without allocating for ordinary names.
class LooseKey {
 public:
  explicit LooseKey(std::string_view name) {
    // An empty name, a dot name or one with a slash gets no key, so it can never match a loose
    // file.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return;
    if (!util::utf8::is_valid(name)) return;
    // Names of up to 128 bytes are written to the inline buffer; one of 129 bytes makes the heap
    // string grow first.
    char* out = name.size() <= buffer_.size() ? buffer_.data() : (heap_.resize(name.size()), heap_.data());
    // Only ASCII letters are folded, byte by byte, so the length stays the same and other UTF-8
    // bytes are kept.
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = util::ascii::to_lower(name[i]);
    key_ = std::string_view(out, name.size());
    valid_ = true;
  }
  // key_ points into this object's own storage, so a copy would hold a view of the source's
  // buffer.
  LooseKey(const LooseKey&) = delete;
  LooseKey& operator=(const LooseKey&) = delete;

  std::optional<std::string_view> get() const { return valid_ ? std::optional(key_) : std::nullopt; }

 private:
  // Left uninitialised to save work; only the bytes that key_ covers are ever read.
  std::array<char, 128> buffer_;
  std::string heap_;
  std::string_view key_;
  bool valid_ = false;
};

}  // namespace

const LooseAsset* AssetStore::loose_for_key(std::string_view name, std::int32_t id) const {
  // The id set is a cheap filter: most misses end here without building a key or hashing a string.
  // It works only if id is the mix id of the same name, which callers must ensure.
  if (!loose_ids_.contains(id)) return nullptr;
  const LooseKey key(name);
  const auto view = key.get();
  if (!view) return nullptr;
  const auto found = loose_files_.find(*view);
  return found == loose_files_.end() ? nullptr : &found->second;
}

const LooseAsset* AssetStore::installed_loose_asset(std::string_view name) const {
  // Ignores pins, unlike loose_asset, and so tells whether the file is installed rather than
  // whether it would be used.
  return loose_for_key(name, mix_hash::mix_id(name));
}

const LooseAsset* AssetStore::loose_asset(std::string_view name) const {
  const std::int32_t id = mix_hash::mix_id(name);
  // A pinned id is answered by its pinned archive alone, so a loose file of that name must stay
  // hidden.
  if (pinned(id)) return nullptr;
  return loose_for_key(name, id);
}

std::optional<ArchiveEntryRef> AssetStore::registered_entry(std::int32_t id) const {
  const auto found = id_index_.find_entry(id);
  // The index stores positions in archives_, so an entry beyond the list is treated as not found
  // instead of being followed.
  if (!found || found->location.priority >= archives_.size()) return std::nullopt;
  return ArchiveEntryRef{&archives_[found->location.priority], found->location.id, found->position};
}

std::optional<ArchiveEntryRef> AssetStore::asset_entry(std::int32_t id) const {
  if (pinned(id)) {
    const NamedArchive* archive = pinned_names_->archive_for(id);
    // A pin without an archive means no answer; the search does not fall back to the id index.
    if (archive == nullptr) return std::nullopt;
    // A pin names only the archive, so no entry position is known and the entry goes by id alone.
    return ArchiveEntryRef{archive, id, std::nullopt};
  }
  return registered_entry(id);
}

std::optional<ArchiveEntryRef> AssetStore::lookup_registered_entry(std::string_view name) const {
  return registered_entry(mix_hash::mix_id(name));
}

std::optional<ArchiveEntryRef> AssetStore::lookup_asset_entry(std::string_view name) const {
  return asset_entry(mix_hash::mix_id(name));
}

RoomIniAnswer AssetStore::room_claim(std::string_view name) const {
  if (room_inis_ == nullptr) return RoomIniAnswer::not_claimed();
  // The room source is asked for .ini names only, whatever their case; other names skip it.
  if (!util::ascii::ends_with_ignore_case(name, ".ini")) {
    return RoomIniAnswer::not_claimed();
  }
  return room_inis_->raw(name);
}

std::optional<std::span<const std::uint8_t>> AssetStore::get_ref(std::string_view name) const {
  const RoomIniAnswer room = room_claim(name);
  if (room.kind == RoomIniAnswer::Kind::Bytes) return room.bytes;
  // Absent is a firm answer: the room claims the name and has no such file, so the loose files and
  // archives are not tried.
  if (room.kind == RoomIniAnswer::Kind::Absent) return std::nullopt;
  const std::int32_t id = mix_hash::mix_id(name);
  if (!pinned(id)) {
    if (const LooseAsset* loose = loose_for_key(name, id)) {
      // A loose file that yields no bytes does not end the search; the archive entry is tried
      // next.
      if (auto bytes = loose->bytes()) {
        util::log::trace(kLogTarget, "Found loose '{}' at {}", name, loose->path().string());
        return bytes;
      }
    }
  }
  const auto entry = asset_entry(id);
  if (!entry) return std::nullopt;
  util::log::trace(kLogTarget, "Found '{}' in {}", name, entry->archive->name);
  return entry->bytes();
}

std::optional<shared_bytes::ByteBuffer> AssetStore::get(std::string_view name) const {
  const auto bytes = get_ref(name);
  if (!bytes) return std::nullopt;
  // Copies the bytes, so the result stays valid whatever later happens to the store.
  return shared_bytes::ByteBuffer(bytes->begin(), bytes->end());
}

std::optional<shared_bytes::SharedBytes> AssetStore::get_shared(std::string_view name) const {
  const std::int32_t id = mix_hash::mix_id(name);
  if (!pinned(id)) {
    if (const LooseAsset* loose = loose_for_key(name, id)) {
      if (auto shared = loose->shared()) return shared;
    }
  }
  const auto entry = asset_entry(id);
  if (!entry) return std::nullopt;
  // Shares the archive's storage by id, using the entry's id, so the caller need not keep a
  // borrowed span.
  return entry->archive->archive.get_shared_by_id(entry->id);
}

bool AssetStore::contains(std::string_view name) const {
  const std::int32_t id = mix_hash::mix_id(name);
  // Only the index and the key map are consulted and no bytes are read, so true does not promise
  // that a later read succeeds.
  if (asset_entry(id)) return true;
  // For a pinned id asset_entry has already given the final answer.
  if (pinned(id)) return false;
  return loose_for_key(name, id) != nullptr;
}

std::optional<ResolvedAssetFile> AssetStore::resolve_file_by_id(std::string_view name, std::int32_t id) const {
  // The id must be the mix id of the name: the pin check and the archive search go by id, the
  // loose lookup by both.
  if (!pinned(id)) {
    if (const LooseAsset* loose = loose_for_key(name, id)) {
      if (auto bytes = loose->bytes()) {
        // The result records where the bytes came from: the path for a loose file, the archive
        // name for an entry. Its bytes are still borrowed.
        return ResolvedAssetFile{ResolvedAssetFile::Loose{loose->path(), {*bytes, loose->source(), id}}};
      }
    }
  }
  const auto entry = asset_entry(id);
  if (!entry) return std::nullopt;
  const auto bytes = entry->bytes();
  if (!bytes) return std::nullopt;
  return ResolvedAssetFile{ResolvedAssetFile::Archive{{*bytes, entry->archive->name, entry->id}}};
}

std::optional<ResolvedAssetFile> AssetStore::resolve_file(std::string_view name) const {
  return resolve_file_by_id(name, mix_hash::mix_id(name));
}

std::expected<std::optional<ResolvedAssetFile>, AssetError> AssetStore::resolve_file_with_limit(
    std::string_view name, std::optional<std::size_t> limit) const {
  const std::int32_t id = mix_hash::mix_id(name);
  // Without a limit this is the plain lookup, so the code below may read the limit freely.
  if (!limit) return resolve_file_by_id(name, id);
  if (!pinned(id)) {
    if (const LooseAsset* loose = loose_for_key(name, id)) {
      auto bytes = loose->bytes_bounded(*limit);
      // A loose file that fails the bounded read ends the search with its error; falling through
      // would quietly swap in the archive's version.
      if (!bytes) return std::unexpected(std::move(bytes.error()));
      if (*bytes) {
        return ResolvedAssetFile{ResolvedAssetFile::Loose{loose->path(), {**bytes, loose->source(), id}}};
      }
    }
  }
  const auto entry = asset_entry(id);
  if (!entry) return std::nullopt;
  const auto bytes = entry->bytes();
  if (!bytes) return std::nullopt;
  // Archive bytes are already at hand as a span, so the size is checked before they are passed on,
  // not before they are read.
  if (auto within = asset_manager::check_asset_read_limit(bytes->size(), *limit); !within) {
    return std::unexpected(within.error());
  }
  return ResolvedAssetFile{ResolvedAssetFile::Archive{{*bytes, entry->archive->name, entry->id}}};
}

std::optional<AssetResolutionRef> AssetStore::resolve_ref(std::string_view name) const {
  const RoomIniAnswer room = room_claim(name);
  if (room.kind == RoomIniAnswer::Kind::Bytes)
    return AssetResolutionRef{room.bytes, kRoomSource, mix_hash::mix_id(name)};
  if (room.kind == RoomIniAnswer::Kind::Absent) return std::nullopt;
  auto file = resolve_file(name);
  if (!file) return std::nullopt;
  return file->entry();
}

std::expected<std::optional<AssetResolutionRef>, AssetError> AssetStore::resolve_ref_bounded(std::string_view name,
                                                                                             std::size_t limit) const {
  const RoomIniAnswer room = room_claim(name);
  if (room.kind == RoomIniAnswer::Kind::Bytes) {
    // The room's bytes must keep to the same limit as the others.
    if (auto within = asset_manager::check_asset_read_limit(room.bytes.size(), limit); !within) {
      return std::unexpected(within.error());
    }
    return AssetResolutionRef{room.bytes, kRoomSource, mix_hash::mix_id(name)};
  }
  if (room.kind == RoomIniAnswer::Kind::Absent) return std::nullopt;
  auto file = resolve_file_with_limit(name, limit);
  if (!file) return std::unexpected(std::move(file.error()));
  // No error and no file are separate results: the outer value carries the failure, the inner one
  // the miss.
  if (!*file) return std::nullopt;
  return (*file)->entry();
}

std::optional<std::pair<std::span<const std::uint8_t>, std::string_view>> AssetStore::get_with_source_ref(
    std::string_view name) const {
  const auto entry = resolve_ref(name);
  if (!entry) return std::nullopt;
  // Both halves are views; get_with_source makes the owning copies.
  return std::pair(entry->bytes, entry->source);
}

std::optional<std::pair<shared_bytes::ByteBuffer, std::string>> AssetStore::get_with_source(
    std::string_view name) const {
  const auto found = get_with_source_ref(name);
  if (!found) return std::nullopt;
  return std::pair(shared_bytes::ByteBuffer(found->first.begin(), found->first.end()), std::string(found->second));
}

std::optional<MixFileLoad> AssetStore::load_file_from_mix(std::string_view name) const {
  const std::int32_t id = mix_hash::mix_id(name);
  {
    std::lock_guard lock(load_cache_->lock);
    // The cache is keyed by id, so names with the same id share one load. A hit returns shared
    // pointers, not new copies of the bytes.
    if (auto cached = load_cache_->map.find(id); cached != load_cache_->map.end()) return cached->second;
  }
  std::optional<std::span<const std::uint8_t>> bytes;
  std::string_view source;
  if (const LooseAsset* loose = loose_asset(name)) {
    bytes = loose->bytes();
    source = loose->source();
  }
  // Also reached when a loose file was found but gave no bytes; the source is then overwritten so
  // that it fits the bytes.
  if (!bytes) {
    if (const auto entry = asset_entry(id)) {
      bytes = entry->bytes();
      source = entry->archive->name;
    }
  }
  // Misses are not cached, so a name that appears later can still be found.
  if (!bytes) return std::nullopt;
  MixFileLoad load{std::make_shared<const shared_bytes::ByteBuffer>(bytes->begin(), bytes->end()),
                   std::make_shared<const std::string>(source)};
  std::lock_guard lock(load_cache_->lock);
  // The lock was released during the search, so another thread may have stored this id meanwhile.
  // try_emplace keeps that first load, and both callers get the same buffers.
  return load_cache_->map.try_emplace(id, std::move(load)).first->second;
}

std::optional<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetStore::resolve_ref_with_unmounted(
    std::string_view name, std::span<const UnmountedArchive> unmounted) const {
  const std::int32_t id = mix_hash::mix_id(name);
  // Goes to the loose files and the id index directly, so pins play no part here.
  if (const LooseAsset* loose = loose_for_key(name, id)) {
    if (auto bytes = loose->bytes()) return std::pair(std::string_view(loose->source()), *bytes);
  }
  if (const auto entry = registered_entry(id)) {
    const auto bytes = entry->bytes();
    // Once a mounted archive lists the id it decides the result; unreadable bytes do not send the
    // search on to the unmounted ones.
    if (!bytes) return std::nullopt;
    return std::pair(std::string_view(entry->archive->name), *bytes);
  }
  for (const UnmountedArchive& candidate : unmounted) {
    const mix_archive::MixArchive* archive = candidate.get();
    // Candidates are tried in the order given, and the first that lists the id decides.
    if (archive == nullptr || !archive->contains_id(id)) continue;
    const auto bytes = archive->get_by_id(id);
    if (!bytes) return std::nullopt;
    return std::pair(std::string_view(candidate.name), *bytes);
  }
  return std::nullopt;
}

bool AssetStore::onyx_applies() const {
  switch (onyx_setting_) {
    case OnyxSetting::On:
      return true;
    case OnyxSetting::Off:
      return false;
    case OnyxSetting::Auto:
      // Auto follows what is mounted, so the answer depends on the start-up mounts having run.
      return first_answering(archives_, "onyx.mix") != nullptr;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

void AssetStore::open_for_play() const { util::onyx_launch::open_for_play(onyx_applies()); }

}  // namespace assets::asset_manager
