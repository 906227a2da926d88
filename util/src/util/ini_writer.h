#pragma once

// In-place editing of INI text: sets or removes keys of one section, removes
// sections chosen by a predicate, or replaces a section, touching only the
// lines it has to; every other byte stays as it was. Pure functions over
// byte strings (which need not be valid UTF-8). Added lines end with CR LF;
// a rewritten line keeps its own line ending.
//
// Keys, values and section names to be written may not hold CR or LF (the
// edit fails instead), so that no written text (a peer's name, say) can add
// lines of its own.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace util::ini_writer {

struct Line {
  std::string_view content;
  std::string_view ending;  // "\r\n", "\n", or empty for an unterminated last line
  friend bool operator==(const Line&, const Line&) = default;
};

struct IniWriteError {
  enum class Part : std::uint8_t { Section, Key, Value };
  Part part;
  std::string key;  // the key concerned (empty for the section name)
  std::string message() const;
  friend bool operator==(const IniWriteError&, const IniWriteError&) = default;
};

using Values = std::vector<std::pair<std::string_view, std::string_view>>;

std::vector<Line> split_lines(std::string_view text);
// The key of a key line, trimmed; nothing for any other line.
std::optional<std::string_view> key_name_bytes(std::string_view content);
// The section name of a header line, trimmed; nothing for any other line.
std::optional<std::string_view> section_header_name(std::string_view content);

// Sets each key of the first section named `section`: an existing key's first
// line is rewritten; new keys follow the section's last key line (or its
// header). A missing section is appended with all the keys.
std::expected<std::string, IniWriteError> set_ini_byte_values(std::string_view text, std::string_view section,
                                                              const Values& values);
std::expected<std::string, IniWriteError> set_ini_values(std::string_view text, std::string_view section,
                                                         const Values& values);

// Drops the key lines of the keys from every section named `section`.
std::string remove_ini_keys(std::string_view text, std::string_view section, const std::vector<std::string_view>& keys);

// Drops every section whose name the predicate accepts, with all its lines.
std::string remove_ini_sections(std::string_view text, const std::function<bool(std::string_view)>& accepts);

// Removes every section named `section`, then appends it with the values
// (nothing is appended for an empty list).
std::expected<std::string, IniWriteError> replace_ini_section(std::string_view text, std::string_view section,
                                                              const Values& values);

}  // namespace util::ini_writer
