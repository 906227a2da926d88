#pragma once

// The built-in table of the six theaters.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/native_x87.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::theater {

struct TheaterDef {
  std::string_view name;
  std::string_view base_name;  // also names the theater's INI file
  std::string_view extension;
  std::string_view iso_palette;
  std::string_view unit_palette;
  std::string_view theater_palette;
  std::array<std::string_view, 5> mixes;
  std::size_t mix_count = 0;
  util::native_x87::NativeF32Bits radar_brightness;

  std::span<const std::string_view> mix_files() const { return std::span(mixes).first(mix_count); }
};

extern const std::array<TheaterDef, 6> kTheaters;

// The whole name, ASCII case ignored.
const TheaterDef* theater_def(std::string_view name);
std::optional<std::string_view> theater_extension(std::string_view name);
// 1.0 for a name that is no theater.
util::native_x87::NativeF32Bits theater_radar_brightness(std::string_view name);

// The theater INI name in force for a base name: the store's active INI
// roots' name (the bound room's roots when it has them) when the store holds
// that file with contents, as an installed loose file or a registered
// archive entry; otherwise the default roots' name ("temperatmd.ini").
std::string theater_ini_name(const assets::asset_manager::AssetStore& store, std::string_view base_name);
// The names of the six theaters, in table order.
std::array<std::string, 6> theater_ini_names(const assets::asset_manager::AssetStore& store);

}  // namespace rules::theater
