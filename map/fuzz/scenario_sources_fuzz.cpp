// The skirmish scenario listing of a game folder unpacked from the input into
// a scratch folder: the files under "game/" (map files, catalogs, mission
// archives) through a store over that folder, and those under "downloaded/"
// as the downloaded maps. Every menu entry names a file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "assets/asset_manager/asset_store.h"
#include "map/map_lookup.h"
#include "map/scenario_sources.h"
#include "test_support/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace folder = test_support::fuzz_folder;
  namespace sources = map::scenario_sources;
  static const bool downloaded = [] {
    map::map_lookup::set_downloaded_maps_dir(folder::scratch() / "tree" / "downloaded");
    return true;
  }();
  static_cast<void>(downloaded);
  const std::filesystem::path tree = folder::scratch() / "tree";
  folder::write(tree, std::span(data, size));
  const std::filesystem::path root = tree / "game";
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  auto store = assets::asset_manager::AssetStore::from_ini_probe_root(root);
  if (!store) return 0;

  auto maps = sources::list_available_maps_in(root, &*store);
  if (maps) {
    for (const auto& entry : *maps) {
      if (entry.file_name.empty()) std::abort();
    }
  } else {
    static_cast<void>(maps.error().message());
  }
  auto records = sources::list_skirmish_scenario_records_with_assets(root, *store, nullptr);
  if (!records) static_cast<void>(records.error().message());
  return 0;
}
