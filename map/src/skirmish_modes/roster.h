#pragma once

// The game-mode roster of an asset store: the modes INI its INI roots name
// (those of a bound room INI pack first), read with its override INIs and,
// with an outside client installed, cut down to the Battle and FreeForAll
// modes that the client's maps list.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/client_install.h"
#include "rules/ini_parser/file.h"
#include "skirmish_modes/game_mode.h"
#include "util/variant_error.h"

namespace skirmish_modes::roster {

using game_mode::SkirmishGameMode;

struct SkirmishModeLoadErrorKinds {
  struct MissingRoster {
    std::string name;
    friend bool operator==(const MissingRoster&, const MissingRoster&) = default;
  };
  struct InvalidRoster {
    std::string name;
    std::string archive;
    std::string message;
    friend bool operator==(const InvalidRoster&, const InvalidRoster&) = default;
  };
  struct EmptyRoster {
    std::string name;
    std::string archive;
    friend bool operator==(const EmptyRoster&, const EmptyRoster&) = default;
  };
  using Variant = std::variant<MissingRoster, InvalidRoster, EmptyRoster>;
};

struct SkirmishModeLoadError : util::VariantError<SkirmishModeLoadErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  // The variant with its fields: `EmptyRoster { name: "x.ini", archive: "y" }`.
  std::string debug() const;
  friend bool operator==(const SkirmishModeLoadError&, const SkirmishModeLoadError&) = default;
};

// The file name of the modes INI in force for the store.
std::string modes_ini_name(const assets::asset_manager::AssetStore& store);

// The roster through the store, sorted by id.
std::expected<std::vector<SkirmishGameMode>, SkirmishModeLoadError> skirmish_modes_from_assets(
    const assets::asset_manager::AssetStore& store);

// The roster of a modes INI already parsed, `source` naming where it came
// from; overrides come through the store.
std::expected<std::vector<SkirmishGameMode>, SkirmishModeLoadError> skirmish_modes_from_selected_ini(
    const assets::asset_manager::AssetStore& store, const rules::ini_parser::IniFile& ini, std::string_view source);

// Keeps, in order, the Battle and FreeForAll modes whose map filter a map of
// the client lists (ASCII case ignored), without random maps.
void keep_client_modes(std::vector<SkirmishGameMode>& modes, const assets::client_install::ClientInstall& client);

}  // namespace skirmish_modes::roster
