/*
 * Works out which INI files and archives a mod uses. mod_resources_for_media starts from the
 * definition's resources and stops there if the mod declares its own. Otherwise it reads the
 * folder for a client install and, when there is none, may probe it with uses_classic_du2 and
 * switch to the base game's names. File names taken from the hook libraries are applied last, on
 * top of those choices.
 */
#include "assets/numbered_mod_resources.h"

#include <fmt/format.h>

#include <system_error>

#include "assets/asset_manager/asset_store.h"
#include "assets/client_install.h"
#include "assets/mod_filenames.h"
#include "util/case_insensitive_path.h"
#include "util/du2_launch.h"
#include "util/log.h"

namespace assets::numbered_mod_resources {
namespace {

constexpr std::string_view kLogTarget = "tilmark_assets::assets::numbered_mod_resources";
constexpr std::string_view kStems[] = {"rules", "art", "ai", "mpmodes"};

// One match is enough: the suffix "md" looks for "rulesmd.ini", "artmd.ini" and so on, and an
// empty suffix for "rules.ini".
bool contains_stem_ini(const asset_manager::AssetStore& store, std::string_view suffix) {
  for (std::string_view stem : kStems) {
    if (store.contains(fmt::format("{}{}.ini", stem, suffix))) return true;
  }
  return false;
}

// The error_code overload doesn't throw on a file system failure; such a file simply counts as
// absent.
bool regular_file_named(const std::filesystem::path& folder, std::string_view name) {
  const auto found = util::case_insensitive_path::find(folder, name);
  std::error_code error;
  return found && std::filesystem::is_regular_file(*found, error);
}

}  // namespace

// The cheap tests come first: a loose expansion INI or any archive from "expandmd00.mix" to
// "expandmd99.mix" settles the answer before an archive is mounted.
util::Result<bool> uses_classic_du2(const std::filesystem::path& folder) {
  auto store = asset_manager::AssetStore::from_ini_probe_root(folder);
  if (!store) return util::fail("{}", store.error().message());
  if (contains_stem_ini(*store, "md")) return false;
  for (int n = 0; n <= 99; ++n) {
    if (store->contains(fmt::format("expandmd{:02}.mix", n))) return false;
  }
  for (int n = 99; n >= 0; --n) {
    const std::string name = fmt::format("expand{:02}.mix", n);
    if (!store->contains(name)) continue;
    // An unreadable archive is logged and passed over, so the answer then rests on whatever else
    // the folder holds.
    if (auto mounted = store->load_nested(name); !mounted) {
      util::log::warn(kLogTarget, "Skipping unreadable classic archive {}: {}", name, mounted.error().message());
    }
  }
  // The expansion INIs are looked for again because the archives just mounted may have brought
  // some in.
  return contains_stem_ini(*store, "") && !contains_stem_ini(*store, "md");
}

util::Result<mod_definition::ResourceConfig> mod_resources_for_media(const util::mod_package::ModFolder& folder,
                                                                     const mod_definition::ModDefinition& definition,
                                                                     const util::ini_roots::IniRootConfig& base,
                                                                     const asset_manager::MediaArchiveMode& media) {
  using util::ini_roots::IniProfile;
  mod_definition::ResourceConfig config = definition.resources(base);
  config.mod_folder = folder;
  if (definition.declares_resources) return config;

  TILMARK_TRY(const client_install::ClientInstall::ReadResult client,
              client_install::ClientInstall::read_with_resource_dlls(folder.path()));
  if (!client.install) {
    // A custom base profile skips the probe and keeps the INI names it came with.
    if (base.profile != IniProfile::Custom) {
      TILMARK_TRY(const bool classic, uses_classic_du2(folder.path()));
      if (classic) {
        auto& ini = config.ini_roots;
        ini.rules = "rules.ini";
        ini.art = "art.ini";
        ini.ai = "ai.ini";
        // Rules, art and AI are always replaced here, but a modes file or map catalogue that is
        // already set is kept.
        if (!ini.modes) ini.modes = "mpmodes.ini";
        if (!ini.map_catalog) ini.map_catalog = "missions.pkt";
        config.archive_names.expansion_prefix = "expand";
        config.archive_names.multiplayer = "multi.mix";
      }
    }
  } else {
    config.client_install = client.install;
    // Both files must be present; either one alone leaves the flag false.
    config.requires_onyx =
        regular_file_named(folder.path(), "onyx.dll") && regular_file_named(folder.path(), "onyx.dll.inj");
  }
  // Hook library names are applied only for other base profiles, and only when du2_launch is not
  // enabled. A failure there discards the whole configuration.
  if (base.profile == IniProfile::Du2) return config;
  if (!util::du2_launch::enabled()) {
    TILMARK_TRY_VOID(mod_filenames::apply(folder.path(), client.dlls, config, media));
  }
  return config;
}

}  // namespace assets::numbered_mod_resources
