#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "util/error.h"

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

// The bytes of one gzip member, inflated in memory, refusing (as an error)
// input that is not gzip, ends early, or inflates to more than `most`
// bytes; memory never grows past `most` plus one read buffer.
util::Result<std::vector<std::uint8_t>> gunzip_capped(std::span<const std::uint8_t> gzip, std::uint64_t most);

}  // namespace util::gzip
