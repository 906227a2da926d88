#pragma once

// An asset store over a test's own asset folder; a folder that will not
// open ends the test binary.

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "assets/asset_manager/asset_store.h"

namespace map_test {

inline assets::asset_manager::AssetStore probe_store(const std::filesystem::path& root) {
  auto opened = assets::asset_manager::AssetStore::from_ini_probe_root(root);
  if (!opened) std::abort();
  return std::move(*opened);
}

}  // namespace map_test
