/*
 * Decides whether an asset counts as the original game's and, if not, whether the difference
 * matters. It judges origin by source text: a loose file or the outermost archive of a chain,
 * matched against the retail archive names. `ShippedInis::used` finds the copy in use and compares
 * it with the one from `shipped`, first by bytes and then by a digest that leaves out drawing
 * keys. `files_changing_shipped_inis` and `original_files` turn those verdicts into lists of files
 * or archives. `RetailArchives` lends the same origin test to the store, which `registered_retail`
 * uses to list the retail archives.
 */
#include "rules/retail_sources/shipped_inis.h"

#include <algorithm>
#include <cstring>

#include "assets/asset_manager/archive_matching.h"
#include "assets/mix_hash.h"
#include "rules/ini_parser.h"
#include "rules/retail_sources.h"
#include "rules/theater.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace rules::retail_sources {
namespace {

constexpr std::string_view kLoosePrefix = "loose:";
constexpr std::string_view kChainSeparator = " -> ";

// Left out of the digest of the art INI: a copy that differs from the retail one only in these
// keys does not count as changed.
constexpr std::array<std::string_view, 7> kArtDrawingKeys = {
    "Picture", "PictureSize", "CameoPicture", "AltCameoPicture", "Model", "ModelSize", "ModelVoxels"};
constexpr std::string_view kTheaterDrawingKey = "PictureFileName";

// The test for empty spans keeps null pointers away from `memcmp`; two empty files are equal.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// The file name of a path as the platform's path type gives it: the last
// component once trailing separators and "." components are dropped; nothing
// for a path that ends in ".." or has no component.
std::optional<std::string_view> path_file_name(std::string_view path) {
  // Each pass drops trailing slashes and at most one "." component, so the path shrinks until a
  // name is left. "maps/a.ini/./" becomes "maps/a.ini/.", then "maps/a.ini", and gives "a.ini".
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t cut = path.rfind('/');
    const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (last == "." && cut != std::string_view::npos) {
      path = path.substr(0, cut);
      continue;
    }
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return last;
  }
}

// A file that does not parse has no digest, which `used` treats as a change.
std::optional<std::string> digest_without(std::span<const std::uint8_t> bytes,
                                          std::span<const std::string_view> skip_keys) {
  auto parsed = ini_parser::IniFile::from_bytes(bytes);
  if (!parsed) return std::nullopt;
  return parsed->multiplayer_digest_without(skip_keys);
}

// The first archive of the name, searched archives before catalogued ones.
const assets::mix_archive::MixArchive* named_archive(const assets::asset_manager::AssetStore& store,
                                                     std::string_view name) {
  return store.archive(name);
}

}  // namespace

// "a.mix -> b.mix" gives "a.mix"; text without the separator is returned whole, trimmed. The
// result is a view into the caller's text and must not outlive it.
std::string_view outermost_archive(std::string_view source) {
  const std::size_t cut = source.find(kChainSeparator);
  return util::ascii::trim(cut == std::string_view::npos ? source : source.substr(0, cut));
}

// Loose files are refused before any name is compared. For the rest only the outermost archive
// counts, so a file nested deeper is judged by the archive that holds the chain, in any letter
// case.
bool shipped_source(std::string_view source) {
  if (source.size() > 5 && source.starts_with(kLoosePrefix)) return false;
  const std::string_view outer = outermost_archive(source);
  return std::any_of(kRetailArchives.begin(), kRetailArchives.end(),
                     [outer](std::string_view name) { return util::ascii::equals_ignore_case(outer, name); });
}

// "loose:maps/a.ini" gives "a.ini", and "a.mix -> b.mix" gives "a.mix", the file a player would
// find in the folder. A loose path without a usable last component is given back whole.
std::string game_folder_file(std::string_view source) {
  if (source.starts_with(kLoosePrefix)) {
    const std::string_view path = source.substr(kLoosePrefix.size());
    return util::utf8::decode_lossy(path_file_name(path).value_or(path));
  }
  return std::string(outermost_archive(source));
}

// The room's roots win only if it has some; otherwise the store's apply, even with a room bound.
util::ini_roots::IniRoots gameplay_roots_in_force(const assets::asset_manager::AssetStore& store) {
  if (const auto& room = store.room_inis()) {
    if (auto roots = room->gameplay_roots()) return std::move(*roots);
  }
  return store.ini_roots();
}

// A changed INI gives nothing when no retail copy was found, because `used` fills `shipped` only
// from such a copy.
std::optional<std::span<const std::uint8_t>> UsedIni::shipped_bytes() const {
  if (kind == Kind::Unchanged) return bytes;
  return shipped;
}

// A missing outer archive, an unreadable nested one and an absent nested one all give the same
// empty answer.
std::optional<assets::mix_archive::MixArchive> ShippedInis::nested_local(std::string_view archive,
                                                                         std::string_view nested) const {
  const assets::mix_archive::MixArchive* holder = named_archive(*store_, archive);
  if (holder == nullptr) return std::nullopt;
  auto found = holder->nested_archive_by_id(assets::mix_hash::mix_id(nested));
  if (!found || !*found) return std::nullopt;
  return std::move(**found);
}

// The outer optional tells whether opening was tried, the inner one whether it worked, so a failed
// attempt is remembered too and not repeated. The pointer leads into the slot and lasts only as
// long as its content.
const assets::mix_archive::MixArchive* ShippedInis::opened(
    std::optional<std::optional<assets::mix_archive::MixArchive>>& slot, std::string_view archive,
    std::string_view nested) {
  if (!slot) slot.emplace(nested_local(archive, nested));
  return *slot ? &**slot : nullptr;
}

// The order decides which copy wins: the retail archives in list order, then localmd.mix inside
// du2md.mix, then local.mix inside du2.mix. For the nested two, `archive` names the outer file,
// which `original_files` relies on.
std::optional<ShippedInis::Shipped> ShippedInis::shipped(std::string_view name) {
  for (std::string_view archive : kRetailArchives) {
    const assets::mix_archive::MixArchive* holder = named_archive(*store_, archive);
    if (holder == nullptr) continue;
    if (auto bytes = holder->get_by_name(name)) return Shipped{archive, *bytes};
  }
  if (const assets::mix_archive::MixArchive* local = opened(local_, "du2md.mix", "localmd.mix")) {
    if (auto bytes = local->get_by_name(name)) return Shipped{"du2md.mix", *bytes};
  }
  if (const assets::mix_archive::MixArchive* local = opened(du2_local_, "du2.mix", "local.mix")) {
    if (auto bytes = local->get_by_name(name)) return Shipped{"du2.mix", *bytes};
  }
  return std::nullopt;
}

std::optional<UsedIni> ShippedInis::used(std::string_view name) {
  const std::string_view trimmed = util::ascii::trim(name);
  if (trimmed.empty()) return std::nullopt;
  UsedIni used;
  bool found = false;
  // An installed loose file goes before registered archives, but one whose bytes cannot be read
  // falls through to them.
  if (const assets::asset_manager::LooseAsset* loose = store_->installed_loose_asset(trimmed)) {
    if (auto bytes = loose->bytes()) {
      used.source = loose->source();
      used.bytes = *bytes;
      found = true;
    }
  }
  if (!found) {
    const auto entry = store_->lookup_registered_entry(trimmed);
    if (!entry) return std::nullopt;
    const auto bytes = entry->bytes();
    if (!bytes) return std::nullopt;
    used.source = entry->archive->name;
    used.bytes = *bytes;
  }
  if (shipped_source(used.source)) return used;
  const auto copy = shipped(trimmed);
  // With nothing to compare against, a file from outside the retail archives counts as changed.
  if (!copy) {
    used.kind = UsedIni::Kind::Changed;
    return used;
  }
  if (same_bytes(used.bytes, copy->bytes)) return used;
  // Differing bytes alone are not yet a change. If an art INI differs from the retail copy only in
  // "Picture", both digests agree and `kind` stays as it was.
  const std::vector<std::string_view> skip = tilm_drawing_keys(*store_, trimmed);
  const auto in_use = digest_without(used.bytes, skip);
  const auto original = digest_without(copy->bytes, skip);
  // If either copy cannot be parsed, the file counts as changed rather than as equal.
  if (!in_use || !original || *in_use != *original) {
    used.kind = UsedIni::Kind::Changed;
    used.shipped = copy->bytes;
  }
  return used;
}

std::vector<std::string> files_changing_shipped_inis(const assets::asset_manager::AssetStore& store,
                                                     std::span<const std::string_view> names) {
  ShippedInis shipped(store);
  std::vector<std::string> files;
  for (std::string_view name : names) {
    const auto used = shipped.used(name);
    if (!used || used->kind != UsedIni::Kind::Changed) continue;
    std::string file = game_folder_file(used->source);
    // The search keeps the order of first use; two INIs from the same archive add its name once.
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  }
  return files;
}

OriginalFiles original_files(const assets::asset_manager::AssetStore& store, std::string_view rules_name,
                             std::span<const DifferingIni> entries) {
  ShippedInis shipped(store);
  OriginalFiles result;
  for (const DifferingIni& entry : entries) {
    // When the file in use is itself changed, the difference is put down to that file and the
    // retail archive is not blamed. `skip_use_check` goes straight to the retail copy.
    if (!entry.skip_use_check) {
      const auto used = shipped.used(entry.name);
      if (used && used->kind == UsedIni::Kind::Changed) continue;
    }
    const auto copy = shipped.shipped(entry.name);
    if (!copy) continue;
    // Rules found only in du2md.mix point to a missing patch, not to an altered archive, so the
    // flag is set and the archive stays off the list.
    if (entry.name == rules_name && copy->archive == "du2md.mix") {
      util::log::warn(kLogTarget,
                      "Zudo's Revenge without patch 1.001: {} comes from {}'s {}, as no expandmd01.mix holds one",
                      entry.name, copy->archive, "localmd.mix");
      result.unpatched_expansion = true;
      continue;
    }
    util::log::warn(kLogTarget, "{} in {} is not the original game's", entry.name, copy->archive);
    if (std::find(result.archives.begin(), result.archives.end(), copy->archive) == result.archives.end()) {
      result.archives.emplace_back(copy->archive);
    }
  }
  return result;
}

// The reference leads either to an archive owned elsewhere or into this object, so it must outlive
// neither.
const assets::mix_archive::MixArchive& RetailArchive::get() const {
  if (const auto* borrowed = std::get_if<const assets::mix_archive::MixArchive*>(&archive)) return **borrowed;
  return std::get<assets::mix_archive::MixArchive>(archive);
}

std::optional<RetailArchive> retail_archive(const assets::asset_manager::AssetStore& store, std::string_view name,
                                            const assets::mix_archive::MixArchive* archive) {
  // A caller's archive that is already retail is borrowed, not opened again, and carries no nested
  // name.
  if (archive != nullptr && shipped_source(name)) return RetailArchive{std::nullopt, archive};
  // Otherwise only the last link counts: for "x.mix -> b.mix", "b.mix" is looked up by its id in
  // each retail archive, and the first readable one is opened and owned by the result. This finds
  // the retail twin of an archive that came from elsewhere.
  const std::size_t cut = name.rfind("->");
  const std::string_view last = util::ascii::trim(cut == std::string_view::npos ? name : name.substr(cut + 2));
  const std::int32_t id = assets::mix_hash::mix_id(last);
  for (std::string_view retail : kRetailArchives) {
    const assets::mix_archive::MixArchive* holder = named_archive(store, retail);
    if (holder == nullptr) continue;
    auto nested = holder->nested_archive_by_id(id);
    if (!nested || !*nested) continue;
    return RetailArchive{std::string(name), std::move(**nested)};
  }
  return std::nullopt;
}

std::optional<assets::asset_manager::RetailArchiveRecord> RetailArchives::retail_archive(
    const assets::asset_manager::AssetStore& store, std::string_view identifier,
    const assets::mix_archive::MixArchive& archive) const {
  auto found = retail_sources::retail_archive(store, identifier, &archive);
  if (!found) return std::nullopt;
  assets::asset_manager::RetailArchiveRecord record;
  record.source = std::string(identifier);
  record.inner = std::move(found->nested);
  // A borrowed archive is passed on as a pointer and must stay alive as long as the record; an
  // opened one is moved in, so the record owns it.
  if (const auto* borrowed = std::get_if<const assets::mix_archive::MixArchive*>(&found->archive)) {
    record.archive = *borrowed;
  } else {
    record.archive = std::move(std::get<assets::mix_archive::MixArchive>(found->archive));
  }
  return record;
}

std::vector<assets::asset_manager::RetailArchiveRecord> registered_retail(
    const assets::asset_manager::AssetStore& store) {
  return store.retail_archive_listing(RetailArchives{});
}

// Compares with the art name in force, so a room's own art INI gets the art keys as well. For
// other INIs, such as the rules, the list is empty and the digest leaves nothing out. The views
// point to constants and outlast the call.
std::vector<std::string_view> tilm_drawing_keys(const assets::asset_manager::AssetStore& store, std::string_view name) {
  const std::string_view trimmed = util::ascii::trim(name);
  if (util::ascii::equals_ignore_case(trimmed, gameplay_roots_in_force(store).art)) {
    return {kArtDrawingKeys.begin(), kArtDrawingKeys.end()};
  }
  for (const std::string& theater_ini : theater::theater_ini_names(store)) {
    if (util::ascii::equals_ignore_case(trimmed, theater_ini)) return {kTheaterDrawingKey};
  }
  return {};
}

}  // namespace rules::retail_sources
