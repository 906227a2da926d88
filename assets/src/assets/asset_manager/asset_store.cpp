// Opening a store and the mounting primitives every other mount uses.

#include "assets/asset_manager/asset_store.h"

#include <fmt/format.h>

#include "assets/asset_manager/archive_matching.h"
#include "assets/mix_hash.h"
#include "util/du2_launch.h"
#include "util/log.h"

namespace assets::asset_manager {
namespace {

namespace fs = std::filesystem;
using asset_manager::archive_name_matches;

// Quotes the text and puts a backslash before each quote and backslash, so a"b is logged as
// "a\"b".
std::string debug_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The debug form of a set of INI roots.
std::string debug_roots(const util::ini_roots::IniRoots& roots) {
  return fmt::format(
      "IniRoots {{ profile: {}, rules: {}, art: {}, ai: {}, sound: {}, eva: {}, theater_suffix: {}, theme: {}, "
      "battle: {}, mission: {}, mapsel: {}, modes: {}, map_catalog: {} }}",
      util::ini_roots::profile_display_name(roots.profile), debug_text(roots.rules), debug_text(roots.art),
      debug_text(roots.ai), debug_text(roots.sound), debug_text(roots.eva), debug_text(roots.theater_suffix),
      debug_text(roots.theme), debug_text(roots.battle), debug_text(roots.mission), debug_text(roots.mapsel),
      debug_text(roots.modes), debug_text(roots.map_catalog));
}

}  // namespace

std::string MediaArchiveMode::debug() const {
  if (const auto* numbered = std::get_if<Numbered>(&value)) {
    return fmt::format("Numbered {{ media_index: {} }}", numbered->media_index);
  }
  return "CdWildcard";
}

const mix_archive::MixArchive* UnmountedArchive::get() const {
  // Gives one pointer for both the borrowed and the owned form. An owned archive lives inside this
  // object, so the pointer must not outlast it. The result can be null, and callers must check it.
  if (const auto* borrowed = std::get_if<const mix_archive::MixArchive*>(&archive)) return *borrowed;
  if (const auto* owned = std::get_if<mix_archive::MixArchive>(&archive)) return owned;
  return nullptr;
}

// The cache sits behind a pointer, so the store can be moved although the cache holds a lock.
AssetStore::AssetStore() : load_cache_(std::make_unique<LoadCache>()) {}

std::expected<AssetStore, AssetError> AssetStore::open_startup_archives(const fs::path& root,
                                                                        const std::optional<fs::path>& mod_folder,
                                                                        MediaArchiveMode media, OnyxSetting onyx,
                                                                        ArchiveNames names, Issues* issues,
                                                                        const mix_crypto::MixKeyMaterial& key) {
  const bool du2 = util::du2_launch::enabled();
  // Replaced before validation, so the names that are checked are the ones that will be used.
  if (du2) names = ArchiveNames::du2();
  if (auto valid = names.validate(); !valid)
    return std::unexpected(AssetError::parse("archive names", valid.error().text));

  auto loose = open_loose_root(root);
  if (!loose) return std::unexpected(std::move(loose.error()));
  AssetStore store;
  if (mod_folder) {
    auto mod_files = open_loose_root(*mod_folder);
    if (!mod_files) return std::unexpected(std::move(mod_files.error()));
    // The mod's files are merged into the install's map before any mount, so one lookup serves
    // both.
    lay_over(*loose, std::move(*mod_files));
    store.mod_folder_ = util::mod_package::ModFolder::loose(*mod_folder);
  }
  store.loose_files_ = std::move(*loose);
  // This set mirrors the keys of loose_files_ and lets loose_for_key reject misses early. Only
  // membership is read there, so the priority of 0 has no meaning. A key added to the map without
  // its id here would never be found.
  for (const auto& [key, asset] : store.loose_files_) store.loose_ids_.insert_first(mix_hash::mix_id(key), 0);
  store.root_ = root;
  store.archive_names_ = std::move(names);
  store.onyx_setting_ = onyx;
  // The key, names and loose files must be in place before the mounts below: mounting looks names
  // up among the loose files and opens archives with this key.
  store.mix_key_ = key;
  // This mode overrides the media choice of the caller.
  if (du2) media = MediaArchiveMode::cd_wildcard();

  if (auto mounted = store.mount_startup_sequence(media, issues); !mounted) return std::unexpected(mounted.error());
  store.log_search_order();
  return store;
}

std::expected<AssetStore, AssetError> AssetStore::create(const fs::path& root, MediaArchiveMode media,
                                                         const mix_crypto::MixKeyMaterial& key) {
  // Passes no issue list, so a required archive that fails is an error and not a note.
  return open_startup_archives(root, std::nullopt, media, OnyxSetting::Auto, ArchiveNames{}, nullptr, key);
}

std::expected<AssetStore, AssetError> AssetStore::with_mod_and_onyx(const fs::path& root,
                                                                    const std::optional<fs::path>& mod_folder,
                                                                    MediaArchiveMode media, OnyxSetting onyx,
                                                                    const mod_definition::ResourceConfig& config,
                                                                    const mix_crypto::MixKeyMaterial& key) {
  auto store = open_startup_archives(root, mod_folder, media, onyx, config.archive_names, nullptr, key);
  if (!store) return store;
  // Only a warning: the store is still returned, and onyx_applies answers true for On without
  // looking for the archive.
  if (onyx == OnyxSetting::On && store->first_answering(store->archives_, "onyx.mix") == nullptr) {
    util::log::warn(kLogTarget,
                    "The Onyx setting is On, but no onyx.mix was found: the game reads the Onyx way without Onyx' own "
                    "archive");
  }
  return store;
}

std::expected<std::pair<AssetStore, AssetStore::Issues>, AssetError> AssetStore::inspect_install(
    const fs::path& root, MediaArchiveMode media, const mix_crypto::MixKeyMaterial& key) {
  Issues issues;
  // With a list to fill, record_archive_issue notes a failure and reports success, so one bad
  // archive need not hide the next.
  auto store = open_startup_archives(root, std::nullopt, media, OnyxSetting::Auto, ArchiveNames{}, &issues, key);
  if (!store) return std::unexpected(std::move(store.error()));
  return std::pair<AssetStore, Issues>(std::move(*store), std::move(issues));
}

void AssetStore::with_mod_sources(const mod_definition::ResourceConfig& config) {
  // A config without a mod folder leaves the present one alone, while the client install is
  // overwritten either way.
  if (config.mod_folder) mod_folder_ = config.mod_folder;
  client_install_ = config.client_install;
}

std::expected<void, AssetError> AssetStore::with_ini_roots(const util::ini_roots::IniRootConfig& config) {
  // The callback answers true when a name is missing or empty, so an empty file counts as no file.
  // A room claim settles the matter before the installed files are asked.
  auto roots = config.resolve([this](std::string_view name) {
    const RoomIniAnswer room = room_claim(name);
    if (room.kind != RoomIniAnswer::Kind::NotClaimed) return room.bytes.empty();
    const auto file = resolve_file(name);
    return !file || file->entry().bytes.empty();
  });
  // On failure the store keeps the roots it had.
  if (!roots) return std::unexpected(AssetError::parse("INI root selection", roots.error().text));
  ini_roots_ = std::move(*roots);
  util::log::info(kLogTarget, "Selected INI roots: {}", debug_roots(ini_roots_));
  return {};
}

void AssetStore::log_search_order() const {
  util::log::info(kLogTarget,
                  "Retail archive search order ({} registered archives, first match wins):", archives_.size());
  for (std::size_t i = 0; i < archives_.size(); ++i) {
    util::log::info(kLogTarget, "  [{:2}] {} ({} entries)", i, archives_[i].name, archives_[i].archive.entry_count());
  }
}

bool AssetStore::auto_mounts_onyx() const {
  // The key is written in lower case because loose files are looked up by lower-cased name. A
  // pinned onyx.mix does not count, since the pin hides the loose file.
  return mod_folder_ && !pinned(mix_hash::mix_id("onyx.mix")) && loose_files_.contains(std::string_view("onyx.mix"));
}

const NamedArchive* AssetStore::first_answering(const std::vector<NamedArchive>& list, std::string_view name) const {
  // List order is priority order, so the first match is the one that wins. Nested archives answer
  // too: "a.mix -> b.mix" matches "b.mix". The pointer is good only until the list changes.
  for (const NamedArchive& archive : list) {
    if (archive_name_matches(archive.name, name)) return &archive;
  }
  return nullptr;
}

std::optional<std::size_t> AssetStore::first_answering_position(const std::vector<NamedArchive>& list,
                                                                std::string_view name) const {
  // Gives an index where first_answering gives a pointer, for callers that must erase or move the
  // element.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (archive_name_matches(list[i].name, name)) return i;
  }
  return std::nullopt;
}

std::optional<ArchiveLocation> AssetStore::locate_named_archive(std::string_view name) const {
  // The order of these checks sets which source wins: already mounted, loose file, opened but
  // unregistered, then an entry inside a mounted archive. The result holds list positions, so it
  // must be used before any list changes.
  if (first_answering(archives_, name) != nullptr) return ArchiveLocation{ArchiveLocation::Mounted{}};
  const std::int32_t id = mix_hash::mix_id(name);
  // A pinned name skips its loose file but may still be found by the steps after this.
  if (!pinned(id)) {
    if (const LooseAsset* loose = loose_for_key(name, id))
      return ArchiveLocation{ArchiveLocation::LooseFile{loose->path()}};
  }
  if (auto position = first_answering_position(unregistered_archives_, name)) {
    return ArchiveLocation{ArchiveLocation::Unregistered{*position}};
  }
  if (auto location = id_index_.find(id)) {
    return ArchiveLocation{ArchiveLocation::Nested{location->priority, location->id}};
  }
  return std::nullopt;
}

std::expected<bool, AssetError> AssetStore::mount_located(std::string_view name, const ArchiveLocation& location) {
  return std::visit(
      [&](const auto& found) -> std::expected<bool, AssetError> {
        using Found = std::decay_t<decltype(found)>;
        if constexpr (std::is_same_v<Found, ArchiveLocation::Mounted>) {
          // Already mounted counts as success and adds nothing, so asking twice neither duplicates
          // the archive nor changes its priority.
          return true;
        } else if constexpr (std::is_same_v<Found, ArchiveLocation::LooseFile>) {
          // Loading comes first, so a failure returns with both lists untouched.
          auto loaded = mix_archive::MixArchive::load(found.path, mix_key_);
          if (!loaded) return std::unexpected(std::move(loaded.error()));
          // The loose file takes the place of an unregistered archive that answers to the same
          // name; otherwise the name would stand in both lists.
          if (auto stale = first_answering_position(unregistered_archives_, name)) {
            unregistered_archives_.erase(unregistered_archives_.begin() + static_cast<std::ptrdiff_t>(*stale));
          }
          append_registered_archive({std::string(name), std::move(*loaded)});
          return true;
        } else if constexpr (std::is_same_v<Found, ArchiveLocation::Unregistered>) {
          // Moved out before the erase, which would destroy it, and appended last.
          NamedArchive moved = std::move(unregistered_archives_[found.position]);
          unregistered_archives_.erase(unregistered_archives_.begin() + static_cast<std::ptrdiff_t>(found.position));
          append_registered_archive(std::move(moved));
          return true;
        } else {
          // This reference points into archives_, and appending may reallocate that list. The new
          // name is therefore built from it before the append, and it must not be used afterwards.
          const NamedArchive& holder = archives_[found.priority];
          auto nested = holder.archive.nested_archive_by_id(found.id);
          if (!nested) return std::unexpected(std::move(nested.error()));
          // The index listed the id but the holder gave no archive for it, which is reported as
          // not found.
          if (!*nested) return std::unexpected(AssetError(AssetError::AssetNotFound{std::string(name)}));
          // The joined name, such as "ra2.mix -> local.mix", shows the holder in logs and still
          // answers to the inner name.
          append_registered_archive({fmt::format("{} -> {}", holder.name, name), std::move(**nested)});
          return true;
        }
      },
      location.value);
}

std::expected<bool, AssetError> AssetStore::mount_named_archive(std::string_view name, bool required) {
  const auto location = locate_named_archive(name);
  if (!location) {
    // Required matters only when nothing was found. An archive that is found but fails to open
    // returns its error even if it is optional.
    if (required) return std::unexpected(AssetError(AssetError::AssetNotFound{std::string(name)}));
    util::log::debug(kLogTarget, "{} not found (optional, skipping)", name);
    return false;
  }
  return mount_located(name, *location);
}

void AssetStore::append_registered_archive(NamedArchive archive) {
  // The archive's place in the list is its priority, so a later mount never outranks an earlier
  // one. The size is read before the push, because it is the index the new element will get.
  const std::size_t priority = archives_.size();
  asset_manager::index_first_matches(id_index_, priority, archive.archive);
  util::log::info(kLogTarget, "Registered {} at priority {} ({} entries)", archive.name, priority,
                  archive.archive.entry_count());
  archives_.push_back(std::move(archive));
}

std::expected<void, AssetError> AssetStore::record_archive_issue(std::string_view name, bool required, AssetError error,
                                                                 Issues* issues) const {
  // With a list, even a required failure is noted and reported as success, so the caller goes on.
  // Without one, a required failure is returned and an optional one only logged.
  if (issues != nullptr) {
    issues->push_back({std::string(name), error.message(), required});
    return {};
  }
  if (required) return std::unexpected(std::move(error));
  util::log::warn(kLogTarget, "Skipping unavailable optional archive {}: {}", name, error.message());
  return {};
}

const mix_archive::MixArchive* AssetStore::archive(std::string_view name) const {
  // Registered archives come before unregistered ones. The pointer refers into a vector, so
  // mounting another archive may invalidate it.
  if (const NamedArchive* found = first_answering(archives_, name)) return &found->archive;
  if (const NamedArchive* found = first_answering(unregistered_archives_, name)) return &found->archive;
  return nullptr;
}

bool AssetStore::archive_is_known(std::string_view name) const {
  return first_answering(archives_, name) != nullptr || first_answering(unregistered_archives_, name) != nullptr;
}

void AssetStore::rebuild_id_index() {
  // Needed whenever archives_ changes other than by appending, since the index stores list
  // positions. Walking upwards lets the lowest position claim an id first.
  id_index_.clear();
  for (std::size_t priority = 0; priority < archives_.size(); ++priority) {
    asset_manager::index_first_matches(id_index_, priority, archives_[priority].archive);
  }
}

std::vector<RetailArchiveRecord> AssetStore::retail_archive_listing(const RetailArchiveSources& sources) const {
  std::vector<RetailArchiveRecord> records;
  for (const NamedArchive& archive : archives_) {
    // An archive for which the sources give no record is left out, so the list may be shorter than
    // archives_ but keeps its order.
    if (auto record = sources.retail_archive(*this, archive.name, archive.archive))
      records.push_back(std::move(*record));
  }
  return records;
}

void index_first_matches(IdIndex& index, std::size_t priority, const mix_archive::MixArchive& archive) {
  const std::span<const mix_archive::MixEntry> entries = archive.entries();
  // Room for the case in which no id is shared; shared ids leave some of it unused.
  index.reserve(index.size() + entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int32_t id = entries[i].id;
    // Looks at the neighbours only, which relies on equal ids standing next to each other. With
    // ids 5, 7, 7, 9 the entries at 1 and 2 are repeated, and both take the position that
    // position_of(7) gives; 5 and 9 keep their own.
    const bool repeated = (i > 0 && entries[i - 1].id == id) || (i + 1 < entries.size() && entries[i + 1].id == id);
    // Of equal ids the lookup uses the one its search meets first.
    const std::size_t position = repeated ? archive.position_of(id).value_or(i) : i;
    // An id already claimed by an earlier archive keeps its place, which is what makes the first
    // match win.
    index.insert_first(id, priority, position);
  }
}

std::optional<mix_archive::MixArchive> nested_archive(const mix_archive::MixArchive& archive, std::int32_t id) {
  auto nested = archive.nested_archive_by_id(id);
  // An archive that fails to open and an id that is not there look the same to the caller; the
  // error is dropped.
  if (!nested || !*nested) return std::nullopt;
  return std::move(**nested);
}

}  // namespace assets::asset_manager
