#pragma once

// CsfFile: a retail string table (".csf") and its lookups through three
// layers: the table's own texts, overrides (the interface language) and
// fallbacks (the root catalog). Labels are keyed by their label key: the
// stored ISO 8859-1 bytes as text with ASCII letters upper-cased. A table is
// hashed as read, or ordered (sorted by key) once Onyx supplements are merged.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/error.h"
#include "assets/onyx_labels.h"
#include "util/lookup_hasher.h"

namespace assets::csf_file {

using CsfText = std::string;  // UTF-8

// Keyed through the lookup hasher's table: iteration order depends only on the
// sequence of insertions, the same from run to run and platform to platform.
using CsfTextMap = util::lookup_hasher::LookupMap<std::string, CsfText>;
using CsfHashedEntries = util::lookup_hasher::LookupMap<std::string, std::optional<CsfText>>;
using CsfOrderedEntries = std::vector<onyx_labels::Label>;

struct CsfEntries {
  std::variant<CsfHashedEntries, CsfOrderedEntries> value;

  bool ordered() const { return std::holds_alternative<CsfOrderedEntries>(value); }
};

struct OnyxCandidate {
  std::string name;
  bool force = false;  // merged whatever its language
};

// A looked-up text: borrowed from the table, or an owned replacement.
class CsfTextRef {
 public:
  explicit CsfTextRef(std::string_view borrowed) : value_(borrowed) {}
  explicit CsfTextRef(std::string owned) : value_(std::move(owned)) {}

  std::string_view view() const {
    return std::visit([](const auto& v) -> std::string_view { return v; }, value_);
  }
  bool owned() const { return std::holds_alternative<std::string>(value_); }
  std::string into_string() const { return std::string(view()); }
  friend bool operator==(const CsfTextRef& a, std::string_view b) { return a.view() == b; }

 private:
  std::variant<std::string_view, std::string> value_;
};

struct ActiveCsf;

class CsfFile {
 public:
  // Parses a table into the hashed kind. A damaged record after the header
  // is an error naming its offset.
  static std::expected<CsfFile, AssetError> from_bytes(std::span<const std::uint8_t> bytes);

  // Converts the table to the ordered kind (every pair, in label order).
  void make_ordered();

  // Merges an Onyx supplement into the ordered table: true when applied,
  // false when refused (header, version or language). A damaged record is an
  // error naming its offset, and the table is then left unchanged.
  std::expected<bool, AssetError> append_onyx(std::span<const std::uint8_t> bytes, bool force);

  void set_override(std::string_view label, CsfText text);
  void set_fallback(std::string_view label, CsfText text);
  void clear_localization();

  // "du2.csf" for the base-game launch, else "du2md.csf".
  static std::string_view active_csf_name(bool du2_launch);
  // The same for this process's launch (`du2_launch::enabled`).
  static std::string_view active_csf_name();

  // Fetches a file's bytes by name (normally the asset store's get_ref).
  using Fetch = std::function<std::optional<std::span<const std::uint8_t>>(std::string_view name)>;
  // The active string table: AssetNotFound without it, its parse error when
  // it does not parse. With the base-game launch the expansion's table lends
  // the labels the active one lacks; with Onyx the Onyx supplements are
  // merged into the ordered table in candidate order. A damaged expansion
  // table or supplement is skipped with a warning.
  static std::expected<ActiveCsf, AssetError> load_active(const Fetch& fetch, bool onyx);

  // Adds every label of `other` that this table lacks, with its text; both
  // tables hashed. Gives how many were added.
  std::size_t adopt_missing(const CsfFile& other);

  // The supplement names in the order the loader tries them.
  std::vector<OnyxCandidate> onyx_candidates() const;

  // The label's text, or nothing. For "NOSTR:" labels of an ordered table
  // the view points into `label`.
  std::optional<std::string_view> get(std::string_view label) const;
  // The label's text, or "MISSING:'label'".
  CsfTextRef text(std::string_view label) const;

  // The table's own (key, text) pairs whose text is present.
  std::vector<std::pair<std::string_view, std::string_view>> entries() const;

  std::uint32_t version() const { return version_; }
  std::uint32_t language() const { return language_; }
  const CsfEntries& table() const { return table_; }

 private:
  CsfFile() = default;
  std::optional<std::string_view> lookup_text(std::string_view label) const;

  CsfTextMap overrides_;
  CsfTextMap fallbacks_;
  CsfEntries table_;
  std::uint32_t version_ = 0;
  std::uint32_t language_ = 0;
};

// The active string table and the supplementary tables applied to it, in order.
struct ActiveCsf {
  CsfFile table;
  std::vector<std::string> applied;
};

// The label key of a stored label (ISO 8859-1 bytes).
std::string label_key(std::span<const std::uint8_t> label);

// The display text of a stored string: bytes inverted, read as UTF-16LE,
// spaces normalised, unpaired surrogates replaced by U+FFFD.
std::string decode_csf_string(std::span<const std::uint8_t> stored);

// Cuts a text to its first 101 characters.
std::string_view onyx_dynamic_text(std::string_view text);

// The two-letter code of a language id ("us" for 0 and unknown ids).
std::string_view language_code(std::uint32_t language);

// The interface name of a rule type: "" without a label, the label itself
// without a table, else the table's text for it.
std::string type_ui_name(std::optional<std::string_view> label, const CsfFile* table);

// One argument of format_csf.
struct CsfArg {
  std::variant<std::int64_t, std::string_view> value;

  CsfArg(std::int64_t n) : value(n) {}                          // NOLINT(google-explicit-constructor)
  CsfArg(int n) : value(std::int64_t{n}) {}                     // NOLINT(google-explicit-constructor)
  CsfArg(std::string_view s) : value(s) {}                      // NOLINT(google-explicit-constructor)
  CsfArg(const char* s) : value(std::string_view(s)) {}         // NOLINT(google-explicit-constructor)
  CsfArg(const std::string& s) : value(std::string_view(s)) {}  // NOLINT(google-explicit-constructor)
};

// Fills printf-style directives: %d, %i and %u take an integer, %s and %S a
// text, %% writes "%"; a directive that cannot be filled is copied unchanged.
std::string format_csf(std::string_view format, std::span<const CsfArg> args);

}  // namespace assets::csf_file
