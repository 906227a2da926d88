#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "util/io_error.h"

namespace util::gzip {

// Writes a gzip-compressed copy (deflate level 1) of `source` to a new file
// `destination` (refused if it exists); a partial destination is removed.
std::expected<void, IoError> gzip_copy(const std::filesystem::path& source, const std::filesystem::path& destination);

// Compresses `path` into "<path>.gz"-style sibling (extension "log" becomes
// "log.gz") and deletes the source. Nothing is done for a ".gz" path or when
// the target exists.
std::expected<std::optional<std::filesystem::path>, IoError> gzip_file(const std::filesystem::path& path);

}  // namespace util::gzip
