#pragma once

// The Onyx extension's INI syntax. Every entry goes through one put that
// finds its section by the CRC of the section's name and replaces an entry
// whose key has the same CRC, moving the key to the end; a header may name a
// parent section ("[Child]:[Parent]") whose entries are copied in; a line
// whose key is "+" gets a numbered key ("var_0", "var_1", ...). Section
// lookups go through a live CRC table that works like the engine's: sorted
// on demand with the retail sort, searched by binary search, with a
// one-entry cache of the last hit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "rules/ini_parser.h"

namespace rules::ini_onyx_syntax {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::ini_onyx_syntax";

// Copying by inheritance may add at most 64 times the text loaded, within
// 1 MiB and 32 MiB.
inline constexpr std::uint64_t kMinCopyLimit = 1u << 20;
inline constexpr std::uint64_t kMaxCopyLimit = 32u << 20;
std::uint64_t copy_limit(std::uint64_t loaded_bytes);

// The working form of a file's section index while text is read into it.
class LiveSectionIndex {
 public:
  // The position of a section whose name has the CRC.
  std::optional<std::size_t> find(std::int32_t crc);
  void push(std::int32_t crc, std::uint32_t position);
  // The live index of an existing file, taken out of it (the file has none
  // while text is read into it); built and sorted when the file had none.
  static LiveSectionIndex resume(ini_parser::IniFile& file);
  // Sorts the table when needed and puts it into the file's section index.
  void store(ini_parser::IniFile& file) &&;

  std::size_t capacity() const { return capacity_; }
  bool sorted() const { return sorted_; }
  std::optional<std::size_t> last_hit() const { return last_hit_; }
  std::size_t size() const { return table_.size(); }

 private:
  std::optional<std::size_t> last_hit_;
  ini_parser::SectionIndex table_;
  std::size_t capacity_ = 0;
  bool sorted_ = false;
};

// Parses a whole text into a new file. Never fails.
ini_parser::IniFile load_fresh(std::string_view text);

// Reads an included file's 8-bit bytes into `file` and returns the entries
// they gave to the section of exactly `section_name`, in put order.
ini_parser::IniSection load_into(ini_parser::IniFile& file, std::span<const std::uint8_t> bytes,
                                 std::string_view section_name);

}  // namespace rules::ini_onyx_syntax
