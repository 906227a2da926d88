#pragma once

// The small INI reader of an outside match client's files. Sections and keys
// compare with ASCII case ignored, the last value of a key wins (kept at the
// key's first position and spelling), and everything from a ';' on is a
// comment. The files come from a folder the user picked, so the reader
// refuses files above 4 MiB, lines above 4096 bytes and more than 65,536
// sections or entry lines, each with its own message.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

namespace assets::client_install::client_ini {

inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxLineBytes = 4096;
inline constexpr std::size_t kMaxSections = 65536;
inline constexpr std::size_t kMaxEntryLines = 65536;

using Entry = std::pair<std::string, std::string>;

struct ClientSection {
  // In the order each key first appeared; key as first written, last value.
  std::vector<Entry> entries;
  // ASCII-lowercased key to its position in `entries`.
  std::map<std::string, std::size_t, std::less<>> index;
};

class ClientIni {
 public:
  // Reads and parses one file; the path names the file in messages.
  static util::Result<ClientIni> read(const std::filesystem::path& path);
  // Parses bytes already read (at most kMaxFileBytes); `display` names the
  // file in messages.
  static util::Result<ClientIni> parse(std::string_view bytes, std::string_view display);

  // The trimmed value, possibly empty; nothing when section or key is missing.
  std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
  // False when missing, empty, "0", "no" or "false" (ASCII case ignored).
  bool enabled(std::string_view section, std::string_view key) const;
  // The section's entries in order; empty when the section does not exist.
  std::span<const Entry> entries(std::string_view section) const;
  const ClientSection* section(std::string_view name) const;

 private:
  std::map<std::string, ClientSection, std::less<>> sections_;
};

}  // namespace assets::client_install::client_ini
