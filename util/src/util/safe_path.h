#pragma once

// Names from outside data (INI files, maps, mods, saves, settings) used as
// file-system names. Such a name stands for one entry of a folder the program
// chose; it may never climb out of it, name another drive or carry control
// characters.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace util::safe_path {

// One component: not empty, not "." or "..", no '/' or '\', no control
// character (below 0x20, or 0x7F), and no drive prefix (a letter and ':').
bool is_safe_component(std::string_view name);

// A relative path split at every '/' and '\', empty parts skipped; nothing
// when it begins with a separator or a part is not a safe component.
std::optional<std::vector<std::string_view>> relative_components(std::string_view path);

// The folder joined with the name when the name is a safe component.
std::optional<std::filesystem::path> join_component(const std::filesystem::path& folder, std::string_view name);

}  // namespace util::safe_path
