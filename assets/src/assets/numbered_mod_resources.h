#pragma once

// The INI files and media archives a selected mod supplies: what its
// "mod.ini" declares, else what its folder shows (an outside client's
// install, whether it is made for the base game, and the file names its
// hook libraries patch).

#include <filesystem>

#include "assets/asset_manager/store_records.h"
#include "assets/mod_definition.h"
#include "util/error.h"
#include "util/ini_roots.h"
#include "util/mod_package.h"

namespace assets::numbered_mod_resources {

// The mod's resources for the media mode; no partial result on failure.
util::Result<mod_definition::ResourceConfig> mod_resources_for_media(const util::mod_package::ModFolder& folder,
                                                                     const mod_definition::ModDefinition& definition,
                                                                     const util::ini_roots::IniRootConfig& base,
                                                                     const asset_manager::MediaArchiveMode& media);

// True when the folder holds a mod for the base game rather than the
// expansion: base-game INIs (loose or in its numbered archives) and no
// expansion INIs or archives.
util::Result<bool> uses_classic_du2(const std::filesystem::path& folder);

}  // namespace assets::numbered_mod_resources
