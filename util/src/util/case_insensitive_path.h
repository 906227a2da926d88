#pragma once

// File names found regardless of ASCII letter case. Every call reads the
// folder anew (no cache). A result is the folder joined with the entry's
// name as stored; only real entries of the folder are ever given, so names
// such as "..", "." or ones holding a separator never match.

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "util/io_error.h"

namespace util::case_insensitive_path {

// The entry of `folder` named `name` ignoring ASCII case; among several, the
// byte-wise smallest stored name. Nothing when the folder cannot be listed.
std::optional<std::filesystem::path> find(const std::filesystem::path& folder, std::string_view name);

// The folder's entries, sorted by (upper-cased name, name).
std::expected<std::vector<std::filesystem::path>, IoError> native_listing(const std::filesystem::path& folder);

// Several folders listed as one, lowest priority first: an entry of a later
// folder replaces every earlier entry of the same name in any case. Missing
// folders are skipped as long as one folder was listed.
std::expected<std::vector<std::filesystem::path>, IoError> native_listing_over(
    std::span<const std::filesystem::path> folders);

}  // namespace util::case_insensitive_path
