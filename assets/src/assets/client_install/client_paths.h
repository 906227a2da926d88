#pragma once

// File names from an outside match client's INI files, written for Windows:
// relative to the client folder, '\' or '/' between parts, any letter case.
// Only plain relative names are accepted, every part is found ignoring ASCII
// case, links are resolved and anything that leaves the picked folder is
// refused; results carry the names as stored on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace assets::client_install::client_paths {

inline constexpr std::size_t kMaxNameBytes = 4096;

// The parts of a relative client name; refused when the name is longer than
// 4096 bytes or a part is empty, ".", "..", holds ':' or a control character.
util::Result<std::vector<std::string>> path_parts(std::string_view name);

// The absolute path with every link resolved.
util::Result<std::filesystem::path> canonical(const std::filesystem::path& path);

// The regular file that the name reaches inside the canonical root, or
// nothing when a part is missing or the name reaches no regular file.
util::Result<std::optional<std::filesystem::path>> resolve_file(const std::filesystem::path& root,
                                                                std::string_view name);

// The path below the root as its UTF-8 parts joined with '/'.
util::Result<std::string> relative_file_name(const std::filesystem::path& root, const std::filesystem::path& path);

// As resolve_file for a folder that need not be canonical: the result is the
// folder as given joined with the name as found on disk.
util::Result<std::optional<std::filesystem::path>> resolve_client_file(const std::filesystem::path& folder,
                                                                       std::string_view name);

// "Resources/{theme}/{name}" when a theme is given and holds the file, else
// "Resources/{name}".
util::Result<std::optional<std::filesystem::path>> theme_file(const std::filesystem::path& root,
                                                              const std::optional<std::string>& theme,
                                                              std::string_view name);

}  // namespace assets::client_install::client_paths
