#pragma once

// The asset reader of the art catalogs: reads an asset and notes the
// game-folder file it came from when that file changes what the catalog
// derives from the asset (compared with the retail copy of the same name).

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/mix_hash.h"
#include "rules/retail_sources/shipped_inis.h"

namespace rules::retail_sources {

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
}  // namespace detail

// The noted game-folder file names of a catalog: sorted, each once.
using NotedFiles = std::set<std::string, std::less<>>;

class FolderFiles {
 public:
  explicit FolderFiles(const assets::asset_manager::AssetStore& store) : store_(&store) {}
  FolderFiles(const FolderFiles&) = delete;
  FolderFiles& operator=(const FolderFiles&) = delete;

  // The asset's bytes in use. A copy that is no shipped source is noted when
  // no retail archive holds a readable copy, or when `derive` gives the two
  // copies different values.
  template <class Derive>
  std::optional<std::span<const std::uint8_t>> read_noting(std::string_view name, NotedFiles& noted, Derive&& derive);

  // For a catalog that fell back to a substitute asset and derived `value`
  // from it: the retail value is that of the first candidate a retail
  // archive holds (none when no candidate is held). When the two differ, the
  // used asset's game-folder file (or its name when it does not resolve) is
  // noted, unless it comes from a shipped source; the answer is whether they
  // differ.
  template <class Value, class Derive>
  bool note_stand_in(std::string_view used_name, const Value& value, std::span<const std::string_view> candidates,
                     NotedFiles& noted, Derive&& derive);

  // The registered retail archives (built on first use).
  const std::vector<assets::asset_manager::RetailArchiveRecord>& shipped();
  // The bytes of the first retail archive holding the name's MIX id.
  std::optional<std::span<const std::uint8_t>> retail_copy(std::string_view name);

 private:
  const assets::asset_manager::AssetStore* store_;
  std::optional<std::vector<assets::asset_manager::RetailArchiveRecord>> shipped_;
};

inline const std::vector<assets::asset_manager::RetailArchiveRecord>& FolderFiles::shipped() {
  if (!shipped_) shipped_ = registered_retail(*store_);
  return *shipped_;
}

inline std::optional<std::span<const std::uint8_t>> FolderFiles::retail_copy(std::string_view name) {
  const std::int32_t id = assets::mix_hash::mix_id(name);
  for (const assets::asset_manager::RetailArchiveRecord& record : shipped()) {
    const assets::mix_archive::MixArchive& archive = record.get();
    if (archive.contains_id(id)) return archive.get_by_id(id);
  }
  return std::nullopt;
}

template <class Derive>
std::optional<std::span<const std::uint8_t>> FolderFiles::read_noting(std::string_view name, NotedFiles& noted,
                                                                      Derive&& derive) {
  const auto resolved = store_->resolve_ref(name);
  if (!resolved) return std::nullopt;
  if (shipped_source(resolved->source)) return resolved->bytes;
  std::string file = game_folder_file(resolved->source);
  const auto retail = retail_copy(name);
  if (!retail || derive(*retail) != derive(resolved->bytes)) noted.insert(std::move(file));
  return resolved->bytes;
}

template <class Value, class Derive>
bool FolderFiles::note_stand_in(std::string_view used_name, const Value& value,
                                std::span<const std::string_view> candidates, NotedFiles& noted, Derive&& derive) {
  std::optional<Value> retail_value;
  for (std::string_view candidate : candidates) {
    if (const auto bytes = retail_copy(candidate)) {
      retail_value = derive(*bytes);
      break;
    }
  }
  // With no readable candidate the retail value is "none", which only an
  // optional value that holds none matches.
  bool equal = false;
  if (retail_value) {
    equal = *retail_value == value;
  } else if constexpr (detail::is_optional<Value>) {
    equal = !value.has_value();
  }
  if (equal) return false;
  const auto resolved = store_->resolve_ref(used_name);
  if (!resolved) {
    noted.insert(std::string(used_name));
  } else if (!shipped_source(resolved->source)) {
    noted.insert(game_folder_file(resolved->source));
  }
  return true;
}

}  // namespace rules::retail_sources
