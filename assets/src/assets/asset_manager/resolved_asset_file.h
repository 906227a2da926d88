#pragma once

// The result of resolving a file name in the asset store: a loose file or an
// archive entry, both carrying the entry record. Borrowed from the store.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <variant>

namespace assets::asset_manager {

struct AssetResolutionRef {
  std::span<const std::uint8_t> bytes;
  std::string_view source;  // "room", a loose file's source, or the archive's name
  std::int32_t id = 0;      // the asked name's MIX id, or the archive location's id
};

struct ResolvedAssetFile {
  struct Loose {
    std::filesystem::path path;
    AssetResolutionRef entry;
  };
  struct Archive {
    AssetResolutionRef entry;
  };

  std::variant<Loose, Archive> value;

  const AssetResolutionRef& entry() const {
    return std::visit([](const auto& form) -> const AssetResolutionRef& { return form.entry; }, value);
  }
};

}  // namespace assets::asset_manager
