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

#include "rules/ini_parser/crc_slots.h"
#include "rules/ini_parser/file.h"

namespace rules::ini_onyx_syntax {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::ini_onyx_syntax";

// Copying by inheritance may add at most 64 times the text loaded, within
// 1 MiB and 32 MiB.
inline constexpr std::uint64_t kMinCopyLimit = 1u << 20;
inline constexpr std::uint64_t kMaxCopyLimit = 32u << 20;
std::uint64_t copy_limit(std::uint64_t loaded_bytes);

// The working form of a file's section index while text is read into it.
//
// While every CRC in the table differs, the sorted order is the only one, so
// lookups go through a CRC table instead and the sorting the engine does on
// each lookup after a push is only noted: the engine's table is then the
// first `engine_sorted_` entries in sorted order followed by the rest as
// pushed, and it is laid out once, when a CRC repeats or the table is stored.
// From then on the table is the engine's, sorted with the retail sort on
// demand, since which of equal CRCs answers follows from that sort, until
// those sorts have handled kMaxResortEntries entries: then the index warns
// once, stops sorting until it is stored, and answers through the CRC table
// (a repeated CRC keeps the entry a search found when sorting stopped, or
// its first entry).
inline constexpr std::uint64_t kMaxResortEntries = 1u << 24;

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
  // The engine's position of the last hit (counted over the table while the
  // sorting is only noted).
  std::optional<std::size_t> last_hit() const;
  std::size_t size() const { return table_.size(); }
  // Entries put through sorts so far (the index's work).
  std::uint64_t sorted_entries() const { return sorted_entries_; }
  // Lowers the re-sorting limit (kMaxResortEntries by default).
  void limit_resorting(std::uint64_t entries) { resort_limit_ = entries; }

 private:
  void sort_table();
  // Lays the table out as the engine has it and leaves the CRC table.
  void lay_out();
  void take_table(ini_parser::SectionIndex table);
  // Stops re-sorting: the CRC table answers from the sorted table's hits.
  void freeze();

  std::optional<std::size_t> last_hit_;
  ini_parser::SectionIndex table_;
  std::size_t capacity_ = 0;
  bool sorted_ = false;
  // While every CRC differs: CRC to table position, the CRC of the last
  // hit, and how many leading entries the engine's last sort covered.
  bool distinct_ = true;
  ini_parser::detail::CrcSlots<std::uint32_t> positions_;
  std::optional<std::int32_t> last_hit_crc_;
  std::size_t engine_sorted_ = 0;
  std::uint64_t sorted_entries_ = 0;
  std::uint64_t resort_limit_ = kMaxResortEntries;
  bool frozen_ = false;
};

// Parses a whole text into a new file. Never fails.
ini_parser::IniFile load_fresh(std::string_view text);

// Reads an included file's 8-bit bytes into `file` and returns the entries
// they gave to the section of exactly `section_name`, in put order.
ini_parser::IniSection load_into(ini_parser::IniFile& file, std::span<const std::uint8_t> bytes,
                                 std::string_view section_name);

}  // namespace rules::ini_onyx_syntax
