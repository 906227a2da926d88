#pragma once

// Folders of resources that ship beside the program (interface languages,
// maps, terrain data).

#include <filesystem>
#include <optional>
#include <string_view>

namespace util::platform_dir {

// The first folder among base/name, base/../Resources/name,
// base/../share/tilmark/name and base/../lib/TILMARK/name. `base` is the
// running executable's folder.
std::optional<std::filesystem::path> packaged_resource_dir(const std::filesystem::path& base, std::string_view name);

}  // namespace util::platform_dir
