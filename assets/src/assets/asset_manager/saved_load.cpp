// What a saved game's preparation may change in the store, recorded before
// it runs and put back when it fails.

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"

namespace assets::asset_manager {

// Copies out what restore_saved_load_state puts back. A palette missing from the cache is recorded
// as an empty optional, which makes the restore erase it rather than leave a later load in place.
AssetStore::SavedLoadState AssetStore::record_saved_load_state() const {
  SavedLoadState state;
  state.pinned_names = pinned_names_;
  state.archives.reserve(archives_.size());
  for (const NamedArchive& archive : archives_) state.archives.push_back({archive.name, archive.archive.to_owned()});
  state.active_theater = active_theater_;
  state.theater_archives = theater_archives_;
  state.sidebar_archives = sidebar_archives_;
  std::lock_guard lock(load_cache_->lock);
  for (std::string_view palette : kSidebarPalettes) {
    const std::int32_t id = mix_hash::mix_id(palette);
    const auto cached = load_cache_->map.find(id);
    state.palettes.emplace_back(id, cached == load_cache_->map.end() ? std::nullopt : std::optional(cached->second));
  }
  return state;
}

void AssetStore::restore_saved_load_state(SavedLoadState recorded) {
  const auto named_in = [](const std::vector<NamedArchive>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const NamedArchive& archive) { return archive.name == name; });
  };
  std::vector<NamedArchive> current = std::move(archives_);
  for (NamedArchive& archive : current) {
    // Archives mounted since the recording are kept as unregistered instead of being dropped: with
    // A and B recorded and A, B and C mounted, C moves over unless its name is there already.
    if (named_in(recorded.archives, archive.name) || named_in(unregistered_archives_, archive.name)) continue;
    unregistered_archives_.push_back(std::move(archive));
  }
  // A recorded archive is about to be registered again, so its unregistered copy goes. Both steps
  // compare against recorded.archives and must run before it is moved from below.
  std::erase_if(unregistered_archives_,
                [&](const NamedArchive& archive) { return named_in(recorded.archives, archive.name); });

  pinned_names_ = std::move(recorded.pinned_names);
  archives_ = std::move(recorded.archives);
  active_theater_ = std::move(recorded.active_theater);
  theater_archives_ = std::move(recorded.theater_archives);
  sidebar_archives_ = std::move(recorded.sidebar_archives);
  {
    std::lock_guard lock(load_cache_->lock);
    for (auto& [id, load] : recorded.palettes) {
      if (load) {
        load_cache_->map.insert_or_assign(id, std::move(*load));
      } else {
        load_cache_->map.erase(id);
      }
    }
  }
  // The whole archive list has been replaced, so the index is rebuilt last.
  rebuild_id_index();
}

}  // namespace assets::asset_manager
