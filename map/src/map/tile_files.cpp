/*
 * Compares the terrain tile files the installed game resolves with those in the retail archives,
 * and hashes the differences. For each theater, changed_tiles takes the tile names from the
 * installed INI, builds one file list per view with tile_files, and walks the two lists in step.
 * RetailIndex answers for the retail view and `installed` for the game folder view, both given the
 * same unmounted theater archives. The digest depends on the order of theaters, tiles and
 * variants, so changing the iteration order changes the result for the same files.
 */
#include "map/tile_files.h"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "map/tileset.h"
#include "rules/ini_parser/file.h"
#include "rules/retail_sources/shipped_inis.h"
#include "rules/theater.h"
#include "util/sha256.h"

namespace map::tile_files {

namespace {

using assets::asset_manager::AssetStore;
using assets::asset_manager::UnmountedArchive;
using Bytes = std::span<const std::uint8_t>;

// A file as one view finds it: its bytes and the name of its source.
struct Found {
  // A span, so the archive or store that owns the bytes must outlive it.
  Bytes bytes;
  std::string_view source;
};

// The registered retail archives and, per MIX id, the first that holds it.
struct RetailIndex {
  std::vector<assets::asset_manager::RetailArchiveRecord> archives;
  std::unordered_map<std::int32_t, std::size_t> first;

  explicit RetailIndex(const AssetStore& store) : archives(rules::retail_sources::registered_retail(store)) {
    for (std::size_t i = 0; i < archives.size(); ++i) {
      // try_emplace keeps the earlier index when an id occurs again, so archives registered first
      // take precedence.
      for (const auto& entry : archives[i].get().entries()) first.try_emplace(entry.id, i);
    }
  }

  std::optional<Found> find(std::string_view name, std::span<const UnmountedArchive> theater) const {
    const std::int32_t id = assets::mix_hash::mix_id(name);
    if (const auto at = first.find(id); at != first.end()) {
      const auto& record = archives[at->second];
      const auto bytes = record.get().get_by_id(id);
      // A registered archive that lists the id ends the search even if the read fails; the theater
      // archives are not tried as a fallback.
      if (!bytes) return std::nullopt;
      return Found{*bytes, record.source};
    }
    // Theater archives are consulted after the registered ones, in the order given, skipping those
    // that yield no archive.
    for (const UnmountedArchive& candidate : theater) {
      const auto* archive = candidate.get();
      if (archive == nullptr || !archive->contains_id(id)) continue;
      const auto bytes = archive->get_by_id(id);
      if (!bytes) return std::nullopt;
      return Found{*bytes, candidate.name};
    }
    return std::nullopt;
  }
};

std::optional<Found> installed(const AssetStore& store, std::string_view name,
                               std::span<const UnmountedArchive> theater) {
  const auto found = store.resolve_ref_with_unmounted(name, theater);
  if (!found) return std::nullopt;
  return Found{found->second, found->first};
}

// The theater INI as the game folder gives it: a loose file, else a registered archive entry.
std::optional<Bytes> theater_ini_bytes(const AssetStore& store, std::string_view name) {
  if (const auto* loose = store.installed_loose_asset(name)) {
    // A loose file whose bytes cannot be had falls through to the registered entry.
    if (auto bytes = loose->bytes()) return *bytes;
  }
  if (const auto entry = store.lookup_registered_entry(name)) return entry->bytes();
  return std::nullopt;
}

// Writes the low byte first on every host, so that peers hash the same bytes: 258 becomes 2, 1 and
// six zeros.
void feed_u64(util::sha256::Sha256& digest, std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes;
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  digest.update(bytes);
}

}  // namespace

std::vector<std::string> tile_files(std::string_view name, const std::function<bool(std::string_view)>& exists) {
  // Variants are not looked for when the base file is absent.
  if (!exists(name)) return {};
  // The base name comes first, since changed_tiles pairs the two lists by position.
  std::vector<std::string> files = {std::string(name)};
  std::vector<std::string> variants = tileset::contiguous_variant_filenames(name, exists);
  files.insert(files.end(), std::make_move_iterator(variants.begin()), std::make_move_iterator(variants.end()));
  return files;
}

ChangedTiles changed_tiles(const AssetStore& store) {
  const RetailIndex retail(store);
  ChangedTiles changed;
  std::optional<util::sha256::Sha256> digest;
  constexpr std::uint8_t kZero = 0;
  constexpr std::uint8_t kPresent = 1;

  for (const rules::theater::TheaterDef& def : rules::theater::kTheaters) {
    const std::string ini_name = rules::theater::theater_ini_name(store, def.base_name);
    const auto ini_bytes = theater_ini_bytes(store, ini_name);
    // A theater whose INI is missing, unparsable or without usable tile sets adds nothing to the
    // result.
    if (!ini_bytes) continue;
    const auto ini = rules::ini_parser::IniFile::from_bytes(*ini_bytes);
    if (!ini) continue;
    const auto sets = tileset::parse_tileset_sections(*ini, def.extension);
    if (!sets) continue;
    const std::vector<std::string> archive_names(def.mix_files().begin(), def.mix_files().end());
    // Kept for the whole theater pass, because both lookups and the results they return refer to
    // these archives.
    const std::vector<UnmountedArchive> theater = store.theater_archives_unmounted(archive_names);

    const auto installed_exists = [&](std::string_view n) { return installed(store, n, theater).has_value(); };
    const auto retail_exists = [&](std::string_view n) { return retail.find(n, theater).has_value(); };
    for (const auto& file_name : sets->file_names) {
      if (!file_name) continue;
      const std::vector<std::string> now = tile_files(*file_name, installed_exists);
      const std::vector<std::string> shipped = tile_files(*file_name, retail_exists);
      // Runs to the longer list so that additions and removals both show. With base, a and b
      // installed but base and a shipped, index 2 has a current file and no original; the reverse
      // case takes the name from the shipped list.
      for (std::size_t i = 0; i < std::max(now.size(), shipped.size()); ++i) {
        const std::string& name = i < now.size() ? now[i] : shipped[i];
        const auto current = i < now.size() ? installed(store, now[i], theater) : std::nullopt;
        const auto original = i < shipped.size() ? retail.find(shipped[i], theater) : std::nullopt;
        // Equal means absent on both sides or present on both with the same bytes. A file that
        // merely comes from another source is not a change.
        if (current.has_value() == original.has_value() &&
            (!current || std::ranges::equal(current->bytes, original->bytes))) {
          continue;
        }

        std::string label;
        // The label prefers the installed source when it is not a shipped one, then the retail
        // source, and at last the tile file's own name.
        if (current && !rules::retail_sources::shipped_source(current->source)) {
          label = rules::retail_sources::game_folder_file(current->source);
        } else if (original && !original->source.empty()) {
          label = rules::retail_sources::game_folder_file(original->source);
        }
        if (label.empty()) label = name;
        // Several changed tiles can share one label, for instance when they come from one archive.
        // The label is listed once, but each difference still goes into the digest below.
        if (std::find(changed.files.begin(), changed.files.end(), label) == changed.files.end()) {
          changed.files.push_back(std::move(label));
        }

        // Started at the first difference, so that an unchanged game yields no digest instead of
        // the hash of the bare tag.
        if (!digest) {
          digest.emplace();
          digest->update(kDigestTag);
          digest->update(std::span(&kZero, 1));
        }
        // Each record is the name, a zero byte, then either a zero byte for a removed file or a
        // one, the 64-bit length and the bytes. The zero and the length mark where each part ends,
        // and peers agree only while this layout stays the same.
        digest->update(name);
        digest->update(std::span(&kZero, 1));
        if (!current) {
          digest->update(std::span(&kZero, 1));
        } else {
          digest->update(std::span(&kPresent, 1));
          feed_u64(*digest, current->bytes.size());
          digest->update(current->bytes);
        }
      }
    }
  }
  if (digest) changed.digest = util::sha256::digest_hex(std::move(*digest).finalize());
  return changed;
}

}  // namespace map::tile_files
