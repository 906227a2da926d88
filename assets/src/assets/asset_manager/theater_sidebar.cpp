// Activating a theater's or a sidebar side's archives, reading a theater's
// archives without mounting them, and map package files found beside the
// maps.

#include <fmt/format.h>

#include "assets/asset_manager/archive_matching.h"
#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/text_rules.h"
#include "assets/mix_hash.h"
#include "util/ascii.h"
#include "util/log.h"
#include "util/utf8.h"

namespace assets::asset_manager {

using asset_manager::archive_name_matches;

// Moves the archives whose names match the set from archives_ to the end of
// unregistered_archives_, still open, and keeps the relative order of the rest. The set is empty
// on return; a set that was already empty changes nothing and skips the index rebuild.
void AssetStore::take_out_of_search_order(std::vector<std::string>& set) {
  std::vector<std::string> names = std::move(set);
  set.clear();
  if (names.empty()) return;
  std::vector<NamedArchive> kept;
  kept.reserve(archives_.size());
  for (NamedArchive& archive : archives_) {
    const bool in_set = std::any_of(names.begin(), names.end(),
                                    [&](const std::string& name) { return archive_name_matches(archive.name, name); });
    if (in_set) {
      unregistered_archives_.push_back(std::move(archive));
    } else {
      kept.push_back(std::move(archive));
    }
  }
  archives_ = std::move(kept);
  // Positions in archives_ have shifted, so the id index must be built again before the next
  // lookup.
  rebuild_id_index();
}

void AssetStore::activate_theater_archives(std::string_view theater, std::span<const std::string> names) {
  // Repeating the active theater, in whatever letter case, leaves its mounted set alone.
  if (active_theater_ && util::ascii::equals_ignore_case(*active_theater_, theater)) return;
  // The old set leaves before the new names are located, so an archive that both theaters share is
  // looked up after it has moved to the unregistered ones.
  take_out_of_search_order(theater_archives_);
  for (const std::string& name : names) {
    const auto location = locate_named_archive(name);
    if (!location) {
      util::log::debug(kLogTarget, "{} not found (optional, skipping)", name);
      continue;
    }
    auto mounted = mount_located(name, *location);
    if (!mounted) {
      util::log::warn(kLogTarget, "Theater {}: skipping optional archive {}: {}", theater, name,
                      mounted.error().message());
      continue;
    }
    // Recorded after a successful mount, under the name asked for, which is what the next switch
    // matches against.
    theater_archives_.push_back(name);
  }
  // Set even when archives were missing or failed, so another call with this theater does not
  // retry them.
  active_theater_ = std::string(theater);
}

// Entries follow the order of the names. An archive that is already mounted adds no entry; one
// that is found but cannot be opened adds an entry without an archive.
std::vector<UnmountedArchive> AssetStore::theater_archives_unmounted(std::span<const std::string> names) const {
  std::vector<UnmountedArchive> out;
  for (const std::string& name : names) {
    const auto location = locate_named_archive(name);
    if (!location) {
      const std::int32_t id = mix_hash::mix_id(name);
      // A name located nowhere may sit inside an archive opened earlier in this list, so a
      // container has to be named before what it holds. The first holder decides, even if its
      // nested archive fails to open.
      for (const UnmountedArchive& earlier : out) {
        const mix_archive::MixArchive* holder = earlier.get();
        if (holder == nullptr || !holder->contains_id(id)) continue;
        UnmountedArchive entry{fmt::format("{} -> {}", earlier.name, name), std::monostate{}};
        if (auto nested = asset_manager::nested_archive(*holder, id)) entry.archive = std::move(*nested);
        out.push_back(std::move(entry));
        // push_back may have reallocated out, leaving earlier and the loop's iterators invalid, so
        // the search must end here.
        break;
      }
      continue;
    }
    std::visit(
        [&](const auto& found) {
          using Found = std::decay_t<decltype(found)>;
          if constexpr (std::is_same_v<Found, ArchiveLocation::Unregistered>) {
            const NamedArchive& archive = unregistered_archives_[found.position];
            // The pointer is borrowed and can dangle once unregistered_archives_ changes, as it
            // does in take_out_of_search_order.
            out.push_back({archive.name, &archive.archive});
          } else if constexpr (std::is_same_v<Found, ArchiveLocation::Nested>) {
            const NamedArchive& holder = archives_[found.priority];
            UnmountedArchive entry{fmt::format("{} -> {}", holder.name, name), std::monostate{}};
            if (auto nested = asset_manager::nested_archive(holder.archive, found.id))
              entry.archive = std::move(*nested);
            out.push_back(std::move(entry));
          } else if constexpr (std::is_same_v<Found, ArchiveLocation::LooseFile>) {
            UnmountedArchive entry{name, std::monostate{}};
            if (auto loaded = mix_archive::MixArchive::load(found.path, mix_key_)) entry.archive = std::move(*loaded);
            out.push_back(std::move(entry));
          }
        },
        location->value);
  }
  return out;
}

// Side 1 asks for sidec01md.mix, sidec01.mix and sidenc01.mix, in that order. A missing
// sidec01.mix ends the call with false, the other two may be absent, and a failed mount is
// returned as an error. Zero or a negative side returns before the current set is touched.
std::expected<bool, AssetError> AssetStore::activate_sidebar_archives(std::int32_t side) {
  if (side <= 0) return false;
  take_out_of_search_order(sidebar_archives_);
  const std::int64_t number = side;
  const std::pair<std::string, bool> names[] = {{fmt::format("sidec{:02}md.mix", number), false},
                                                {fmt::format("sidec{:02}.mix", number), true},
                                                {fmt::format("sidenc{:02}.mix", number), false}};
  for (const auto& [name, stops] : names) {
    const auto location = locate_named_archive(name);
    if (!location) {
      util::log::debug(kLogTarget, "{} not found (optional, skipping)", name);
      if (stops) return false;
      continue;
    }
    auto mounted = mount_located(name, *location);
    if (!mounted) return std::unexpected(std::move(mounted.error()));
    // Recorded one by one, so that after an early return the next call still takes out what was
    // mounted.
    sidebar_archives_.push_back(name);
  }
  // Palettes cached from the former side would otherwise still be served after the switch.
  std::lock_guard lock(load_cache_->lock);
  for (std::string_view palette : kSidebarPalettes) load_cache_->map.erase(mix_hash::mix_id(palette));
  return true;
}

// True means the archive is registered, now or before; false means the path does not qualify; an
// error means it qualified but would not load.
std::expected<bool, AssetError> AssetStore::register_loose_mdo_archive(const std::filesystem::path& path) {
  const std::string file_name = path.filename().native();
  const auto extension = asset_manager::text_rules::extension_of(file_name);
  if (!asset_manager::retail_enumerated_file(path) || !extension ||
      !util::ascii::equals_ignore_case(*extension, "mdo") || !util::utf8::is_valid(file_name)) {
    return false;
  }
  // Known archives are matched by bare file name, without the folder, and are not loaded again.
  if (archive_is_known(file_name)) return true;
  auto loaded = mix_archive::MixArchive::load(path, mix_key_);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  append_registered_archive({file_name, std::move(*loaded)});
  return true;
}

}  // namespace assets::asset_manager
