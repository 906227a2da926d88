#pragma once

// PinnedNames: names whose archive source is fixed (the active theater's
// tiles, tile palette and theater INI). Each pinned id belongs to the first
// offered archive that holds it; neither a loose file nor any other archive
// can answer for it, and a pinned id no offered archive holds is found
// nowhere.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "assets/asset_manager/store_records.h"

namespace assets::asset_manager {

class PinnedNames {
 public:
  // One archive offered to the pins, borrowed (copied if it claims an id;
  // the copy shares the bytes) or given over.
  struct Offered {
    std::string name;
    std::optional<std::string> inner;
    std::variant<const mix_archive::MixArchive*, mix_archive::MixArchive> archive;
  };

  PinnedNames() = default;
  PinnedNames(std::span<const std::string_view> names, std::vector<Offered> offered);

  // The archives that own some pinned id, in the order offered.
  const std::vector<NamedArchive>& archives() const { return archives_; }
  bool holds(std::int32_t id) const { return ids_.contains(id); }
  // The archive that owns the pinned id, when one does.
  const NamedArchive* archive_for(std::int32_t id) const;
  const std::unordered_set<std::int32_t>& ids() const { return ids_; }
  const std::unordered_map<std::int32_t, std::size_t>& index() const { return index_; }

  // A tile file name and, when it has an extension, its 26 variants with one
  // letter a to z before the last dot (clear01.tem, clear01a.tem, ...), as
  // the theater loader pins them.
  static std::vector<std::string> with_letter_variants(std::string_view file_name);

 private:
  std::vector<NamedArchive> archives_;
  std::unordered_set<std::int32_t> ids_;
  std::unordered_map<std::int32_t, std::size_t> index_;
};

}  // namespace assets::asset_manager
