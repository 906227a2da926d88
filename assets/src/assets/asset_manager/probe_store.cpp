// The probe store: a store over one folder, asked which archives and files
// the folder supplies.

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"

namespace assets::asset_manager {

std::expected<AssetStore, AssetError> AssetStore::from_ini_probe_root(const std::filesystem::path& folder) {
  auto loose = open_loose_root(folder);
  if (!loose) return std::unexpected(std::move(loose.error()));
  AssetStore store;
  store.loose_files_ = std::move(*loose);
  for (const auto& [key, asset] : store.loose_files_) store.loose_ids_.insert_first(mix_hash::mix_id(key), 0);
  store.root_ = folder;
  return store;
}

std::expected<void, AssetError> AssetStore::load_nested(std::string_view name) {
  auto mounted = mount_named_archive(name, true);
  if (!mounted) return std::unexpected(std::move(mounted.error()));
  return {};
}

}  // namespace assets::asset_manager
