#pragma once

// Files named the way the retail engine named its own: a byte string in the
// retail code page, decoded to text only when shown or joined to a folder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/io_error.h"

namespace util::native_file_name {

class NativeFileName {
 public:
  NativeFileName() = default;

  // The text's bytes in the retail code page (UTF-8), cut before a zero byte.
  static NativeFileName from(std::string_view text);
  // The bytes up to the first zero byte.
  static NativeFileName from_bytes(std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // The first n bytes (all when there are fewer); may cut a character.
  NativeFileName truncated(std::size_t n) const;

  // Same length and bytes as the text, "A" to "Z" matching "a" to "z".
  bool is_ascii_name(std::string_view text) const;

  // The name as text (native_string::acp_decode).
  std::string display() const;

  friend bool operator==(const NativeFileName&, const NativeFileName&) = default;

 private:
  std::vector<std::uint8_t> bytes_;
};

// The file's bytes; "file exceeds size limit" (invalid data) when it holds
// more than `limit` bytes, before or while reading.
std::expected<std::vector<std::uint8_t>, IoError> read_limited(const std::filesystem::path& folder,
                                                               const NativeFileName& name, std::uint64_t limit);

// A staged write: replacing an existing file when `replace` is set, else
// failing when the file exists. A name that is not one plain path component
// is refused.
std::expected<void, IoError> write(const std::filesystem::path& folder, const NativeFileName& name,
                                   std::span<const std::uint8_t> bytes, bool replace);

// Removes the file; a missing file is an error. A name that is not one plain
// path component is refused.
std::expected<void, IoError> delete_file(const std::filesystem::path& folder, const NativeFileName& name);

// Whether something exists at the name.
bool available(const std::filesystem::path& folder, const NativeFileName& name);

}  // namespace util::native_file_name
