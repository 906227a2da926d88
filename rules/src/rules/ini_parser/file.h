#pragma once

// An INI file: its sections in order, the first section of each name by
// exact name, the CRC index of the sections, and the counters of the Onyx
// syntax. Files are plain values; copies are deep.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser/crc_index.h"
#include "rules/ini_parser/name_table.h"
#include "rules/ini_parser/section.h"

namespace rules::ini_onyx_syntax {
class LiveSectionIndex;
namespace detail {
class Loader;
}  // namespace detail
}  // namespace rules::ini_onyx_syntax

namespace rules::ini_parser {

// The answer of IniFile::verify_digest.
enum class DigestCheck : std::uint8_t { NotChecked = 0, Missing = 1, Match = 2, Mismatch = 3, Unreadable = 4 };

class IniFile {
 public:
  // A file with no sections, looked up by name.
  IniFile() = default;
  static IniFile empty() { return IniFile(); }

  // Parses INI text: the Onyx syntax when Onyx plays on this thread, else
  // the retail dialect. Neither loader fails; the error side is for callers
  // that pass a parse error on.
  static std::expected<IniFile, RulesError> from_str(std::string_view text);
  // Keeps the bytes up to their last line feed, widens them and parses.
  static std::expected<IniFile, RulesError> from_bytes(std::span<const std::uint8_t> bytes);
  static std::expected<IniFile, RulesError> from_bytes(std::string_view bytes);
  // The retail loader whatever the thread's mode.
  static IniFile load_plain(std::string_view text);
  static IniFile load_plain_bytes(std::string_view bytes);

  std::optional<std::size_t> section_position(std::string_view name) const;
  const IniSection* section(std::string_view name) const;
  IniSection* section_mut(std::string_view name);
  const IniSection& section_or_empty(std::string_view name) const;
  std::vector<std::string_view> section_names() const;
  std::span<const IniSection> sections() const { return sections_; }
  std::size_t section_count() const { return sections_.size(); }
  const IniSection& section_at(std::size_t position) const { return sections_.at(position); }
  IniSection& section_at_mut(std::size_t position) { return sections_.at(position); }
  IniFile to_owned() const { return *this; }

  const std::optional<SectionIndex>& section_index() const { return section_index_; }
  bool is_indexed() const { return section_index_.has_value(); }
  std::uint64_t loaded_bytes() const { return loaded_bytes_; }
  std::uint64_t inherited_bytes() const { return inherited_bytes_; }
  std::int32_t plus_key_counter() const { return plus_key_counter_; }

  // --- Whole-file edits ---------------------------------------------------

  // Lays `other` over this file key by key (first section of each name).
  void merge(const IniFile& other);
  // Lays `source` over this file the way this file looks keys up, keeping
  // both indexes present and updated.
  void merge_source_sections(const IniFile& source, bool add_missing);
  // Lays a rules pass over the projection.
  void merge_rules_projection(const IniFile& pass);
  void replace_first_section(IniSection section);
  static IniFile from_sections(std::vector<IniSection> sections);
  void rebuild_first_sections();
  // Names (sorted, distinct) of the sections whose lines differ, leaving
  // out the given keys.
  static std::vector<std::string> differing_sections_without(const IniFile& a, const IniFile& b,
                                                             std::span<const std::string_view> skip_keys);

  // --- Canonical text and digests -------------------------------------------

  // Every section but the one at `skip_section`'s position, every line but
  // those of the skipped keys; CR LF line ends, a blank line between sections.
  std::vector<std::uint8_t> save_to_pipe_without(std::optional<std::string_view> skip_section,
                                                 std::span<const std::string_view> skip_keys) const;
  std::int32_t native_crc() const;
  std::int32_t digest_checked_crc() const;
  std::string multiplayer_digest() const;
  std::string multiplayer_digest_without(std::span<const std::string_view> skip_keys) const;
  std::uint64_t content_hash() const;
  DigestCheck verify_digest(bool check) const;
  void remove_digest_for_checked_load();

  // --- Saved form -----------------------------------------------------------

  // A file rebuilt from saved sections: names map to their first section,
  // no section index, counters 0.
  static IniFile from_saved(std::vector<IniSection> sections);

 private:
  friend class ini_onyx_syntax::detail::Loader;
  friend class ini_onyx_syntax::LiveSectionIndex;

  static IniFile finish_plain(std::vector<IniSection> sections);
  void add_position(std::uint32_t position);
  std::optional<std::uint32_t> find_position(std::string_view name) const;
  std::string digest_text(std::size_t position) const;

  std::vector<IniSection> sections_;
  detail::NameTable section_positions_;  // name to the first section of it
  std::optional<SectionIndex> section_index_;
  std::uint64_t loaded_bytes_ = 0;
  std::uint64_t inherited_bytes_ = 0;
  std::int32_t plus_key_counter_ = 0;
};

}  // namespace rules::ini_parser
