#pragma once

// The role through which the rules layer picks its retail rule sources from
// the store's archives (the retail archive listing). Implemented by the rules
// layer's retail sources.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/mix_archive.h"

namespace assets::asset_manager {

class AssetStore;

// One retail source an archive offers.
struct RetailArchiveRecord {
  std::string source;                // the source name
  std::optional<std::string> inner;  // the inner archive's name, for a nested one
  // The offered archive itself (borrowed from the store, valid while its
  // search order is unchanged) or an archive nested in it.
  std::variant<const mix_archive::MixArchive*, mix_archive::MixArchive> archive;

  const mix_archive::MixArchive& get() const {
    if (const auto* borrowed = std::get_if<const mix_archive::MixArchive*>(&archive)) return **borrowed;
    return std::get<mix_archive::MixArchive>(archive);
  }
};

// Contract: `retail_archive` is offered every archive of the store's search
// order, in that order, each with its identifier; it gives nothing for an
// archive that is no retail source. It only reads the store and the archive.
class RetailArchiveSources {
 public:
  virtual ~RetailArchiveSources() = default;
  virtual std::optional<RetailArchiveRecord> retail_archive(const AssetStore& store, std::string_view identifier,
                                                            const mix_archive::MixArchive& archive) const = 0;
};

}  // namespace assets::asset_manager
