#pragma once

// The retail game ships its INIs and art in a fixed set of MIX archives, and
// players drop replacement files into the game folder (loose files, or whole
// archives standing in for archives nested in the retail ones). These tell,
// for an INI or art asset, whether what the store serves is the shipped copy
// or a replacement that really changes something, and find the shipped copy.
//
// Everything here only reads the store; answers borrow bytes from the store
// or from the lookup that found them, and stay valid while both live
// unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/asset_manager/retail_archive_sources.h"
#include "assets/mix_archive.h"
#include "util/ini_roots.h"

namespace rules::retail_sources {

// The retail archives in their order of precedence.
inline constexpr std::array<std::string_view, 5> kRetailArchives = {"langmd.mix", "language.mix", "expandmd01.mix",
                                                                    "du2md.mix", "du2.mix"};

// --- Source descriptions (the store's "loose:<path>" or "a -> b" texts) ----

// The text before the first " -> ", trimmed; the whole text, trimmed, without one.
std::string_view outermost_archive(std::string_view source);
// False for a loose file; otherwise whether the outermost archive is a
// retail archive, ignoring ASCII case.
bool shipped_source(std::string_view source);
// A loose file's file name (the whole path when it has none); otherwise
// the outermost archive.
std::string game_folder_file(std::string_view source);

// The INI roots that name the gameplay files in force: the bound room's when
// it pins roots, else the store's own.
util::ini_roots::IniRoots gameplay_roots_in_force(const assets::asset_manager::AssetStore& store);

// --- Shipped copies ---------------------------------------------------------

// The copy of an INI in use, and whether it changes the shipped copy.
struct UsedIni {
  enum class Kind : std::uint8_t { Unchanged, Changed };
  Kind kind = Kind::Unchanged;
  std::string source;  // the source description of the copy in use
  std::span<const std::uint8_t> bytes;
  // Changed only: the shipped copy's bytes, when one exists.
  std::optional<std::span<const std::uint8_t>> shipped;

  // The shipped bytes: those carried for Changed, the bytes in use for Unchanged.
  std::optional<std::span<const std::uint8_t>> shipped_bytes() const;
};

// A lookup of shipped copies over one store. The nested archives
// "localmd.mix" (in "du2md.mix") and "local.mix" (in "du2.mix") are opened at
// their first use, at most once; a failed open is remembered.
class ShippedInis {
 public:
  struct Shipped {
    std::string_view archive;  // the retail archive named as the holder
    std::span<const std::uint8_t> bytes;
  };

  explicit ShippedInis(const assets::asset_manager::AssetStore& store) : store_(&store) {}
  ShippedInis(const ShippedInis&) = delete;
  ShippedInis& operator=(const ShippedInis&) = delete;

  const assets::asset_manager::AssetStore& store() const { return *store_; }

  // The first retail archive that holds the name, in precedence order, then
  // the nested "localmd.mix" (answering "du2md.mix") and "local.mix"
  // (answering "du2.mix").
  std::optional<Shipped> shipped(std::string_view name);
  // The copy in use (the install's loose file, else the registered archive
  // entry) and whether it changes the shipped copy: byte-equal copies and
  // copies whose canonical text (without the drawing keys) has the same
  // digest do not.
  std::optional<UsedIni> used(std::string_view name);
  // The archive nested under the name's MIX id in the first archive of that
  // name (searched archives, then catalogued ones).
  std::optional<assets::mix_archive::MixArchive> nested_local(std::string_view archive, std::string_view nested) const;

 private:
  const assets::mix_archive::MixArchive* opened(std::optional<std::optional<assets::mix_archive::MixArchive>>& slot,
                                                std::string_view archive, std::string_view nested);

  const assets::asset_manager::AssetStore* store_;
  std::optional<std::optional<assets::mix_archive::MixArchive>> local_;
  std::optional<std::optional<assets::mix_archive::MixArchive>> du2_local_;
};

// The game-folder files that change shipped INIs, once each, in first-seen order.
std::vector<std::string> files_changing_shipped_inis(const assets::asset_manager::AssetStore& store,
                                                     std::span<const std::string_view> names);

struct OriginalFiles {
  std::vector<std::string> archives;  // retail archives shipping such INIs, once each
  bool unpatched_expansion = false;   // the rules INI comes from "du2md.mix"
};

// An INI the caller found to differ from the retail release, with a flag
// that skips the use check.
struct DifferingIni {
  std::string_view name;
  bool skip_use_check = false;
};

// The retail archives whose own INIs differ from the retail release.
OriginalFiles original_files(const assets::asset_manager::AssetStore& store, std::string_view rules_name,
                             std::span<const DifferingIni> entries);

// --- Retail archives of the search order ------------------------------------

struct RetailArchive {
  std::optional<std::string> nested;  // the registered name, when found nested
  std::variant<const assets::mix_archive::MixArchive*, assets::mix_archive::MixArchive> archive;

  const assets::mix_archive::MixArchive& get() const;
};

// The registered archive itself when its name is a shipped source, else the
// counterpart nested in a retail archive under the name's last "->" part.
std::optional<RetailArchive> retail_archive(const assets::asset_manager::AssetStore& store, std::string_view name,
                                            const assets::mix_archive::MixArchive* archive);

// The store's retail archive listing through this module's retail sources.
class RetailArchives final : public assets::asset_manager::RetailArchiveSources {
 public:
  std::optional<assets::asset_manager::RetailArchiveRecord> retail_archive(
      const assets::asset_manager::AssetStore& store, std::string_view identifier,
      const assets::mix_archive::MixArchive& archive) const override;
};

// The registered archives that are retail sources, in registration order.
std::vector<assets::asset_manager::RetailArchiveRecord> registered_retail(
    const assets::asset_manager::AssetStore& store);

// --- Drawing keys -----------------------------------------------------------

// The keys a comparison with the shipped copy leaves out: seven picture and
// model keys for the art INI, "PictureFileName" for a theater INI.
std::vector<std::string_view> tilm_drawing_keys(const assets::asset_manager::AssetStore& store, std::string_view name);

}  // namespace rules::retail_sources
