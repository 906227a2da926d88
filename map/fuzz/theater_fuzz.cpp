// A theater load from a game folder unpacked from the input into a scratch
// folder, completed with the archives a store needs. The first byte picks the theater and the load mode; the
// ice pack, when asked for, is the folder's "ice.mix" and "ice.ini". The
// first file is also read as a tile set INI.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "assets/asset_manager/asset_store.h"
#include "assets/tests/store_folder.h"
#include "map/theater.h"
#include "map/tileset.h"
#include "rules/ini_parser/file.h"
#include "test_support/fuzz_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::string_view, 7> kTheaters = {"temperate", "snow",     "urban",  "desert",
                                                       "lunar",     "newurban", "nowhere"};

std::expected<Bytes, util::IoError> read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(util::IoError::custom(util::IoErrorKind::NotFound, path.filename().string()));
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace folder = test_support::fuzz_folder;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const fs::path root = folder::scratch() / "game";
  folder::write(root, rest);

  const auto files = folder::unpack(rest);
  if (!files.empty()) {
    if (auto ini = rules::ini_parser::IniFile::from_bytes(files.front().bytes)) {
      auto sets = map::tileset::parse_tileset_sections(*ini, "tem");
      if (!sets) static_cast<void>(sets.error().message());
    }
  }

  store_folder::add_required_archives(root);
  auto store = assets::asset_manager::AssetStore::create(root, assets::asset_manager::MediaArchiveMode::numbered(2));
  if (!store) return 0;

  const std::string_view theater = kTheaters[(flags & 0x0F) % kTheaters.size()];
  const map::theater::IcePackLoader ice = [&]() -> std::expected<std::pair<Bytes, Bytes>, util::IoError> {
    auto archive = read(root / "ice.mix");
    if (!archive) return std::unexpected(archive.error());
    auto ini = read(root / "ice.ini");
    if (!ini) return std::unexpected(ini.error());
    return std::pair{std::move(*archive), std::move(*ini)};
  };
  const auto mode = static_cast<map::theater::TheaterLoadMode>((flags >> 4) % 3);
  auto loaded = (flags & 0x80) ? map::theater::load_scenario_theater(
                                     *store, theater, rules::ini_parser::IniFile::load_plain("[Map]\nTilmIce=yes\n"),
                                     (flags & 0x40) != 0, ice)
                               : map::theater::load_theater_with(*store, theater, mode, ice);
  if (!loaded) static_cast<void>(loaded.error().message());
  return 0;
}
