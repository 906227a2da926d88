#pragma once

// The retail engine's INI dialect: files of sections of key=value lines, read
// line by line with the engine's limits, looked up through tables of 32-bit
// name CRCs sorted with the retail sort and searched by binary search (which
// decides how repeated keys, repeated sections and CRC collisions answer).
//
// Text is UTF-8; files arrive as 8-bit bytes, each byte becoming the
// character of the same number (widened text), and names go back to those
// bytes wherever a CRC or canonical text is computed. Name comparisons are
// byte-exact and case-sensitive.
//
// A section keeps every written line (repeated keys too) for the canonical
// text, the first value of each key for plain iteration, and per key the
// values of the rules layers laid over it (the projection). Sections and
// files are plain values; copies are deep.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rules/error.h"
#include "rules/ini_parser/name_table.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/native_x87.h"
#include "util/onyx_launch.h"
#include "util/panic.h"

namespace rules::ini_onyx_syntax {
class LiveSectionIndex;
namespace detail {
class Loader;
}
}  // namespace rules::ini_onyx_syntax

namespace rules::ini_parser {

using ini_value::NativeF32Bits;
using ini_value::NativeF64Bits;
using ini_value::PartialIntPair;
using ini_value::Rgb;

class IniFile;

// ---------------------------------------------------------------------------
// Lines

// The longest line the engine reads, in characters.
inline constexpr std::size_t kMaxLineChars = 511;

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::ini_parser";

struct LexedLine {
  enum class Kind : std::uint8_t { Section, Entry, Ignored };
  Kind kind = Kind::Ignored;
  // Section: the name between "[" and the first "]" (untrimmed), and the
  // rest of the line after that "]". Entry: the trimmed key and value.
  std::string_view first;
  std::string_view second;

  std::string_view name() const { return first; }
  std::string_view rest() const { return second; }
  std::string_view key() const { return first; }
  std::string_view value() const { return second; }
  friend bool operator==(const LexedLine&, const LexedLine&) = default;
};

LexedLine lex_line(std::string_view line);

// What cutting a line dropped.
enum class LineCut : std::uint8_t { None, Long, Nul };

// One piece of text between line feeds made ready for lex_line: carriage
// returns removed, cut to 511 characters and before a NUL. Nothing for a
// piece that is empty once its carriage returns are gone. `scratch` holds
// the result when carriage returns had to be removed.
std::optional<std::string_view> cut_line(std::string_view piece, std::string& scratch, LineCut* cut = nullptr);

// The same for a piece of 8-bit bytes (one character each), widened; the
// result is valid until the next call with the same scratch.
std::optional<std::string_view> cut_byte_line(std::string_view bytes, std::string& scratch, LineCut* cut = nullptr);

namespace detail {
// The engine drops the text after a cut without notice; the reader says so.
void warn_line_cut(std::size_t line_number, LineCut cut);

// Text without a NUL or a byte from 0x80, whose lines both cuts only free of
// carriage returns and cut to 511 characters.
enum class PlainText : std::uint8_t { No, WithCarriageReturns, WithoutCarriageReturns };
PlainText plain_text_kind(std::string_view text);

// cut_line for a piece of plain text of that kind.
std::optional<std::string_view> cut_plain_line(std::string_view piece, PlainText kind, std::string& scratch,
                                               LineCut* cut);

template <class Cut, class OnLine>
void split_lines(std::string_view text, const Cut& cut_piece, OnLine& on_line) {
  std::string scratch;
  std::size_t start = 0;
  std::size_t line_number = 0;
  const PlainText plain = plain_text_kind(text);
  for (;;) {
    ++line_number;
    const std::size_t end = text.find('\n', start);
    const std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    LineCut cut = LineCut::None;
    if (auto line =
            plain != PlainText::No ? cut_plain_line(piece, plain, scratch, &cut) : cut_piece(piece, scratch, &cut)) {
      if (cut != LineCut::None) [[unlikely]]
        warn_line_cut(line_number, cut);
      on_line(*line);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}
}  // namespace detail

// Splits the text at every line feed (the piece after the last one counts)
// and hands each line that cut_line keeps to `on_line`.
template <class OnLine>
void read_lines(std::string_view text, OnLine&& on_line) {
  detail::split_lines(text, cut_line, on_line);
}

// The same over 8-bit bytes already cut after their last line feed.
template <class OnLine>
void read_byte_lines(std::string_view bytes, OnLine&& on_line) {
  detail::split_lines(bytes, cut_byte_line, on_line);
}

// The signed CRC of a name's 8-bit bytes (cut at a zero byte), no case
// folding: "Name" and "NAME" differ.
std::int32_t ini_name_crc(std::string_view name);

// "none" or "<none>", ignoring ASCII case; nothing is trimmed.
bool is_native_none_type_name(std::string_view name);

// ---------------------------------------------------------------------------
// Indexes

// One written line of a section: the first occurrence of a key (an index
// into the key order) or a later duplicate (an index into the duplicates).
struct PhysicalEntry {
  enum class Kind : std::uint8_t { Key, Duplicate };
  Kind kind = Kind::Key;
  std::uint32_t index = 0;

  static constexpr PhysicalEntry key(std::uint32_t index) { return {Kind::Key, index}; }
  static constexpr PhysicalEntry duplicate(std::uint32_t index) { return {Kind::Duplicate, index}; }
  friend bool operator==(const PhysicalEntry&, const PhysicalEntry&) = default;
};

// A (signed CRC, payload) pair of a sorted CRC index.
template <class Payload>
struct CrcPair {
  std::int32_t crc = 0;
  Payload payload{};
  friend bool operator==(const CrcPair&, const CrcPair&) = default;
};

using KeyIndex = std::vector<CrcPair<PhysicalEntry>>;
using SectionIndex = std::vector<CrcPair<std::uint32_t>>;

// The engine's binary search over a CRC-sorted index: the first entry it
// reaches whose CRC equals `crc`.
template <class Payload>
std::optional<std::size_t> find_crc_retail(std::span<const CrcPair<Payload>> index, std::int32_t crc) {
  std::size_t lo = 0;
  std::size_t n = index.size();
  while (n > 0) {
    const std::size_t half = n / 2;
    const std::size_t mid = lo + half;
    const std::int32_t at = index[mid].crc;
    if (at > crc) {
      n = half;
    } else if (at == crc) {
      return mid;
    } else {
      lo = mid + 1;
      n = n - half - 1;
    }
  }
  return std::nullopt;
}

// The same answer, found without mispredicted branches where the CRC occurs
// once (any search of a sorted index finds a lone match); runs of equal CRCs
// go through the engine's own search, whose path decides among them.
template <class Payload>
std::optional<std::size_t> find_crc(std::span<const CrcPair<Payload>> index, std::int32_t crc) {
  if (index.empty()) return std::nullopt;
  const CrcPair<Payload>* base = index.data();
  std::size_t length = index.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    base = base[half - 1].crc < crc ? base + half : base;
    length -= half;
  }
  const std::size_t at = static_cast<std::size_t>(base - index.data());
  if (base->crc != crc) return std::nullopt;
  const bool alone = (at == 0 || index[at - 1].crc != crc) && (at + 1 == index.size() || index[at + 1].crc != crc);
  if (alone) return at;
  return find_crc_retail(index, crc);
}

// Sorts with the retail sort, comparing the CRCs only.
void sort_key_index(KeyIndex& index);
void sort_section_index(SectionIndex& index);

// Inserts (crc, payload) into a sorted index in place: runs of equal CRCs
// first shrink to the pair a lookup answers, so no lookup result changes.
template <class Payload>
void insert_source_index(std::vector<CrcPair<Payload>>& index, std::int32_t crc, Payload payload) {
  std::vector<CrcPair<Payload>> rebuilt;
  rebuilt.reserve(index.size() + 1);
  const std::span<const CrcPair<Payload>> old(index);
  for (const CrcPair<Payload>& pair : old) {
    if (!rebuilt.empty() && rebuilt.back().crc == pair.crc) continue;
    const std::optional<std::size_t> hit = find_crc(old, pair.crc);
    util::check_invariant(hit.has_value(), "existing is a CRC in pairs");
    rebuilt.push_back(old[*hit]);
  }
  std::size_t at = 0;
  while (at < rebuilt.size() && rebuilt[at].crc < crc) ++at;
  rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(at), CrcPair<Payload>{crc, payload});
  index = std::move(rebuilt);
}

// ---------------------------------------------------------------------------
// Sections

namespace detail {
// The name of an element of a caller's name list: the element itself, the
// first member of a pair, or a `name` member.
template <class T>
std::string_view list_name(const T& item) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return item;
  } else if constexpr (requires { item.first; }) {
    return std::string_view(item.first);
  } else {
    return std::string_view(item.name);
  }
}
}  // namespace detail

// The rules layers' values of one key, oldest first, borrowed from a section.
class ProjectedValues;

class IniSection final : public util::onyx_launch::LaunchSettingsSection {
 public:
  struct Duplicate {
    std::size_t slot = 0;  // the line's place in the section's physical order
    std::string_view key;
    std::string_view value;
  };

  // One physical entry with its text.
  struct PhysicalItem {
    PhysicalEntry entry;
    std::string_view key;
    std::string_view value;
  };

  struct KeptEntries {
    std::vector<std::pair<std::string_view, std::string_view>> entries;
    bool had_entries = false;  // the section had any physical entry at all
  };

  template <class Of>
  class SlotRange;

 private:
  struct KeyOf;
  struct EntryOf;
  struct ValueOf;

 public:
  using KeyRange = SlotRange<KeyOf>;
  using EntryRange = SlotRange<EntryOf>;
  using ValueRange = SlotRange<ValueOf>;
  class PhysicalRange;

  // An empty section of that name, looked up by exact name.
  explicit IniSection(std::string_view name);
  // The same without a name (also what readers of saved sections start from).
  IniSection() : IniSection(std::string_view()) {}

  // The shared empty section.
  static const IniSection& empty();

  const std::string& name() const { return name_; }

  // --- Lookups --------------------------------------------------------------

  // The key's value: through the CRC index when present (a different key
  // with the same CRC answers), else by exact name. No side effect.
  std::optional<std::string_view> get(std::string_view key) const;
  // As get, and a found key is noted to the thread's key recorder.
  std::optional<std::string_view> value(std::string_view key) const;
  std::optional<std::string_view> raw_value(std::string_view key) const;
  bool is_present(std::string_view key) const override;

  // Distinct keys.
  std::size_t entry_count() const { return slots_.size() - dead_; }
  bool has_entries() const { return entry_count() != 0; }
  KeyRange keys() const;
  EntryRange raw_entries() const;
  ValueRange registry_ids() const;
  // The value `entries` holds for the exact key (first occurrence or last set).
  std::optional<std::string_view> entry(std::string_view key) const;

  std::size_t duplicate_count() const { return duplicates_.size(); }
  Duplicate duplicate(std::size_t index) const;

  std::pair<std::string_view, std::string_view> physical_entry(PhysicalEntry entry) const;
  // Every written line in physical order, repeats included.
  PhysicalRange physical_slots() const;
  std::vector<std::string_view> physical_keys() const;
  std::vector<std::pair<std::string_view, std::string_view>> physical_entries() const;
  KeptEntries kept_entries(std::span<const std::string_view> skip_keys) const;

  const std::optional<KeyIndex>& crc_index() const { return crc_index_; }
  bool is_indexed() const { return crc_index_.has_value(); }

  // --- Changes ------------------------------------------------------------

  // Sets the key's value; drops the CRC index and the key's projected list.
  void set(std::string_view key, std::string_view value);
  // The parser's insert: a repeated key becomes a duplicate line.
  void insert_initial(std::string_view key, std::string_view value);
  // Rebuilds the CRC index over the physical entries with the retail sort.
  void build_fresh_index();
  // Makes room for as many lines and as much text as `model` holds (the
  // loaders' guess for the next section from the one before).
  void reserve_like(const IniSection& model);
  void drop_crc_index() { crc_index_.reset(); }

  // --- Rules layers ---------------------------------------------------------

  // Lays one rules pass over this section: each of the pass's keys gets the
  // pass's value and one more element in its projected list.
  void overlay_rules_pass(const IniSection& pass);
  // Sets every first-occurrence value of `other` here, ending their lists.
  void overlay(const IniSection& other);
  // The key's projected values; a found list is noted to the key recorder.
  std::optional<ProjectedValues> projected_values(std::string_view key) const;
  bool has_projected_values() const { return projected_keys_ != 0; }

  // Folds the key from `fallback` through `step(running, value)` over every
  // projected value, or once over the plain value.
  template <class T, class Step>
  T fold_rules_values(std::string_view key, T fallback, Step&& step) const;

  // The layered retail readers.
  std::int32_t read_int(std::string_view key, std::int32_t fallback) const;
  bool read_bool(std::string_view key, bool fallback) const;
  double read_double(std::string_view key, double fallback) const;
  NativeF64Bits read_double_bits(std::string_view key, NativeF64Bits fallback) const;
  NativeF32Bits read_double_to_float(std::string_view key, NativeF32Bits fallback) const;
  std::optional<std::int32_t> read_int_value(std::string_view key) const;
  std::optional<bool> read_bool_value(std::string_view key) const;
  // Leptons: the value times 256; -1.0 keeps the running value.
  std::int32_t read_range(std::string_view key, std::int32_t fallback) const;
  std::int32_t read_speed(std::string_view key, std::int32_t fallback) const;
  std::int32_t read_techno_speed(std::string_view key, std::int32_t fallback) const;
  // The object kind number of a name (0 for none).
  std::int32_t read_factory(std::string_view key, std::int32_t fallback) const;
  // The speed type number (255 is the invalid speed type).
  std::uint8_t read_speed_type(std::string_view key, std::uint8_t fallback) const;
  // An action name in its table spelling, or one of `extra_names`; "None"
  // when a value names nothing.
  std::optional<std::string_view> read_action_name_with(std::string_view key, std::optional<std::string_view> fallback,
                                                        std::span<const std::string_view> extra_names) const;
  std::array<std::int32_t, 2> read_minmax(std::string_view key, std::array<std::int32_t, 2> fallback) const;
  std::array<std::int32_t, 3> read_coord3_fold(std::string_view key, std::array<std::int32_t, 3> fallback) const;
  Rgb read_color_rgb(std::string_view key, Rgb fallback, std::array<std::int32_t, 3>* scratch = nullptr) const;
  std::int32_t read_campaign_score_time(std::string_view key, std::int32_t fallback) const;

  // The step of read_color_rgb for one value.
  static Rgb read_color_rgb_raw(std::string_view text, Rgb current, std::array<std::int32_t, 3>* scratch);

  // --- Generic readers ------------------------------------------------------

  // Each value cut to buffer - 1 characters and trimmed; an empty text keeps
  // the running value, any other goes to step(running, text). A buffer of 0
  // answers the fallback without looking the key up.
  template <class T, class Step>
  T read_string_with(std::string_view key, std::size_t buffer, T fallback, Step&& step) const;
  // Each value read with parse_read_double and given to step(running, d).
  template <class T, class Step>
  T read_double_with(std::string_view key, T fallback, Step&& step) const;
  // Cut to 2047 and trimmed; "<default>", "none" and "<none>" unset the
  // value, other texts go to parse (nothing keeps the running value).
  template <class T, class Parse>
  std::optional<T> read_helios_nullable_with(std::string_view key, std::optional<T> fallback, Parse&& parse) const;
  // N integers separated by commas, each read replacing its element.
  template <std::size_t N>
  std::array<std::int32_t, N> read_int_fields(std::string_view key, std::size_t buffer,
                                              std::array<std::int32_t, N> fallback) const;
  template <std::size_t N>
  std::pair<bool, std::array<std::int32_t, N>> read_int_fields_present(std::string_view key, std::size_t buffer,
                                                                       std::array<std::int32_t, N> fallback) const;

  // --- Typed readers --------------------------------------------------------

  // The value (or the default when the key is missing) cut to size - 1
  // characters and trimmed; not layered.
  std::string read_string(std::string_view key, std::string_view fallback, std::size_t size) const override;
  // The last layer's non-empty value, cut and trimmed, borrowed.
  std::optional<std::string_view> read_name(std::string_view key, std::size_t size) const;
  std::optional<std::vector<std::string_view>> read_list(std::string_view key, std::size_t size) const;
  std::optional<std::vector<std::string_view>> read_trimmed_list(std::string_view key, std::size_t size) const;
  std::optional<std::vector<std::int32_t>> read_int_list(std::string_view key) const;
  std::optional<std::vector<Rgb>> read_color_list(std::string_view key) const;
  std::array<std::int32_t, 3> read_coord_tokens(std::string_view key, std::array<std::int32_t, 3> fallback) const;
  std::array<NativeF32Bits, 3> read_float_tokens(std::string_view key, std::array<NativeF32Bits, 3> fallback) const;
  // x, y, width, height; a missing or blank key gives zeros.
  std::array<std::int32_t, 4> read_rect(std::string_view key, std::array<std::int32_t, 4> fallback) const;
  // North 0, East 1, South 2, West 3, Air 4; other text -1.
  std::int32_t read_edge(std::string_view key, std::int32_t fallback) const;
  template <class Names>
  std::int32_t read_movie(std::string_view key, std::int32_t fallback, const Names& movie_names) const;
  std::uint32_t read_pip_with(std::string_view key, std::uint32_t current, bool by_name) const;
  // The values of every line joined, each cut to 127 characters and trimmed.
  std::string read_packed_text() const;
  std::int32_t read_talk_bubble_time(std::uint32_t fallback_frames) const;
  std::u16string read_comma_hex_utf16(std::string_view key, std::u16string_view default_units,
                                      std::size_t max_units) const;
  // 2p + 1 for the scheme at list position p; the current index otherwise.
  template <class Names>
  std::int32_t read_color_scheme(std::string_view key, std::int32_t current, const Names& scheme_names) const;
  // Bit p for the house at position p of the list, bit 31 for unknown names.
  template <class Names>
  std::uint32_t read_houses_list(std::string_view key, std::uint32_t fallback_mask, const Names& houses) const;

  // Rules-pass readers of the object types (the Category and AlphaImage keys).
  std::int32_t read_techno_type_category(std::string_view key, std::int32_t fallback) const;
  std::string read_object_alpha_image(std::string_view key, std::string fallback) const;

  // --- Onyx readers (each counts as an Onyx read while it runs) -------------

  std::int32_t read_onyx_int(std::string_view key, std::int32_t fallback) const;
  std::optional<std::int32_t> read_onyx_nullable_int(std::string_view key, std::optional<std::int32_t> fallback) const;
  bool read_onyx_bool(std::string_view key, bool fallback) const;
  std::optional<bool> read_onyx_nullable_bool(std::string_view key, std::optional<bool> fallback) const;
  std::array<std::int32_t, 3> read_onyx_coord3(std::string_view key, std::array<std::int32_t, 3> fallback) const;
  std::optional<std::array<std::int32_t, 3>> read_onyx_nullable_coord3(
      std::string_view key, std::optional<std::array<std::int32_t, 3>> fallback) const;
  std::optional<Rgb> read_onyx_nullable_color(std::string_view key, std::optional<Rgb> fallback) const;
  PartialIntPair read_onyx_partial_int_pair(std::string_view key, PartialIntPair fallback) const;
  std::int32_t read_onyx_leptons(std::string_view key, std::int32_t fallback) const;
  std::optional<std::int32_t> read_onyx_nullable_leptons(std::string_view key,
                                                         std::optional<std::int32_t> fallback) const;
  NativeF64Bits read_onyx_double_bits(std::string_view key, NativeF64Bits fallback) const;
  std::optional<NativeF64Bits> read_onyx_nullable_double_bits(std::string_view key,
                                                              std::optional<NativeF64Bits> fallback) const;
  NativeF32Bits read_onyx_float_bits(std::string_view key, NativeF32Bits fallback) const;
  std::int32_t read_onyx_emp_threshold(std::string_view key, std::int32_t fallback) const;
  std::string read_onyx_csf_label(std::string_view key, std::string fallback) const;
  std::optional<std::vector<std::int32_t>> read_onyx_int_list(std::string_view key) const;
  std::optional<std::string> read_onyx_pcx_filename(std::string_view key) const;
  // 2p for the scheme at position p, -1 for "none"; else the current index.
  template <class Names>
  std::int32_t read_onyx_color_scheme_index(std::string_view key, std::int32_t current, const Names& schemes) const;
  // The cursor's position in the table, -1 for "none"; else the current index.
  template <class Names>
  std::int32_t read_onyx_mouse_cursor(std::string_view key, std::int32_t current, const Names& cursors) const;

  // --- Helios and Zavido readers --------------------------------------------

  Rgb read_helios_color(std::string_view key, Rgb fallback) const;
  std::array<std::int32_t, 2> read_helios_int_pair(std::string_view key, std::array<std::int32_t, 2> fallback) const;
  std::array<std::int32_t, 3> read_helios_coord3(std::string_view key, std::array<std::int32_t, 3> fallback) const;
  std::int32_t read_helios_int(std::string_view key, std::int32_t fallback) const;
  double read_helios_double(std::string_view key, double fallback) const;
  std::optional<std::array<std::int32_t, 2>> read_helios_nullable_int_pair(
      std::string_view key, std::optional<std::array<std::int32_t, 2>> fallback) const;
  std::array<std::int32_t, 3> read_zavido_coord3(std::string_view key, std::array<std::int32_t, 3> fallback) const;

  // --- Saved form -----------------------------------------------------------

  // The fields the saved form writes ("name", "entries", "key_order",
  // "projected_values"); the maps in byte order.
  std::map<std::string, std::string> saved_entries() const;
  std::vector<std::string> saved_key_order() const;
  std::map<std::string, std::vector<std::string>> saved_projected_values() const;
  // A section rebuilt from its saved fields (no duplicates, no CRC index),
  // or the error "invalid saved INI key order".
  struct SavedKeyOrderError {
    std::string_view message() const { return "invalid saved INI key order"; }
    friend bool operator==(const SavedKeyOrderError&, const SavedKeyOrderError&) = default;
  };
  static std::expected<IniSection, SavedKeyOrderError> from_saved(
      std::string name, const std::map<std::string, std::string>& entries, const std::vector<std::string>& key_order,
      const std::map<std::string, std::vector<std::string>>& projected_values);

 private:
  friend class IniFile;
  friend class ProjectedValues;
  friend class ini_onyx_syntax::detail::Loader;

  struct TextRef {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };
  struct KeySlot {
    TextRef key;
    TextRef value;
    std::uint32_t hash = 0;
    std::uint32_t projected = 0;  // list index + 1, 0 for none
    bool live = true;
  };
  struct StoredDuplicate {
    std::size_t slot = 0;
    TextRef key;
    TextRef value;
  };

  std::string_view text(TextRef ref) const { return std::string_view(arena_.data() + ref.offset, ref.length); }
  TextRef store(std::string_view text);
  // Stores two texts, either of which may lie in this section's own arena.
  std::pair<TextRef, TextRef> store_two(std::string_view first, std::string_view second);
  std::optional<std::uint32_t> find_slot(std::string_view key) const;
  std::uint32_t append_slot(std::string_view key, std::uint32_t hash, std::string_view value);
  // The slot of key-order position `ordinal`.
  std::uint32_t slot_of_ordinal(std::uint32_t ordinal) const;
  void remove_projected(KeySlot& slot);
  void append_projected(KeySlot& slot, TextRef value);
  // Removes a key from the entries and the key order (the Onyx put).
  void remove_key(std::string_view key);
  void compact();

  template <class T, class Step>
  T read_cut_values(std::string_view key, std::size_t buffer, T running, Step& step) const;

  std::string name_;
  std::string arena_;           // key and value text of the slots, duplicates and lists
  std::vector<KeySlot> slots_;  // in key order; removed keys stay dead until compacted
  std::uint32_t dead_ = 0;
  detail::NameTable table_;  // key to slot
  std::vector<StoredDuplicate> duplicates_;
  std::vector<std::vector<TextRef>> projected_lists_;
  std::uint32_t projected_keys_ = 0;
  std::optional<KeyIndex> crc_index_;
};

class ProjectedValues {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const IniSection* section, const IniSection::TextRef* at) : section_(section), at_(at) {}
    std::string_view operator*() const { return section_->text(*at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    const IniSection* section_ = nullptr;
    const IniSection::TextRef* at_ = nullptr;
  };

  std::size_t size() const { return list_->size(); }
  std::string_view operator[](std::size_t i) const { return section_->text((*list_)[i]); }
  std::string_view back() const { return section_->text(list_->back()); }
  iterator begin() const { return iterator(section_, list_->data()); }
  iterator end() const { return iterator(section_, list_->data() + list_->size()); }
  std::vector<std::string_view> to_vector() const { return {begin(), end()}; }

 private:
  friend class IniSection;
  ProjectedValues(const IniSection* section, const std::vector<IniSection::TextRef>* list)
      : section_(section), list_(list) {}
  const IniSection* section_;
  const std::vector<IniSection::TextRef>* list_;
};

// The live slots of a section in key order, seen through a projection.
template <class Of>
class IniSection::SlotRange {
 public:
  using Value = decltype(Of::get(std::declval<const IniSection&>(), std::declval<const KeySlot&>()));

  class iterator {
   public:
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const IniSection* section, std::size_t at) : section_(section), at_(at) { skip(); }
    Value operator*() const { return Of::get(*section_, section_->slots_[at_]); }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    void skip() {
      while (at_ < section_->slots_.size() && !section_->slots_[at_].live) ++at_;
    }
    const IniSection* section_ = nullptr;
    std::size_t at_ = 0;
  };

  explicit SlotRange(const IniSection* section) : section_(section) {}
  iterator begin() const { return iterator(section_, 0); }
  iterator end() const { return iterator(section_, section_->slots_.size()); }
  std::size_t size() const { return section_->entry_count(); }
  bool empty() const { return size() == 0; }
  std::vector<Value> to_vector() const { return {begin(), end()}; }

 private:
  const IniSection* section_;
};

struct IniSection::KeyOf {
  static std::string_view get(const IniSection& section, const KeySlot& slot) { return section.text(slot.key); }
};
struct IniSection::EntryOf {
  static std::pair<std::string_view, std::string_view> get(const IniSection& section, const KeySlot& slot) {
    return {section.text(slot.key), section.text(slot.value)};
  }
};
struct IniSection::ValueOf {
  static std::string_view get(const IniSection& section, const KeySlot& slot) { return section.text(slot.value); }
};

inline IniSection::KeyRange IniSection::keys() const { return KeyRange(this); }
inline IniSection::EntryRange IniSection::raw_entries() const { return EntryRange(this); }
inline IniSection::ValueRange IniSection::registry_ids() const { return ValueRange(this); }

// The physical order: slot s is the next duplicate when that duplicate's slot
// is s, otherwise the next key of the key order.
class IniSection::PhysicalRange {
 public:
  class iterator {
   public:
    using value_type = PhysicalItem;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const IniSection* section, bool at_end);
    const PhysicalItem& operator*() const { return current_; }
    const PhysicalItem* operator->() const { return &current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      advance();
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.done_ == b.done_ && (a.done_ || a.slot_ == b.slot_);
    }

   private:
    void advance();
    const IniSection* section_ = nullptr;
    std::size_t slot_ = 0;   // the next physical slot to look at
    std::size_t total_ = 0;  // key order plus duplicates
    std::size_t next_duplicate_ = 0;
    std::size_t next_raw_ = 0;  // in slots_
    std::uint32_t next_ordinal_ = 0;
    PhysicalItem current_{};
    bool done_ = true;
  };

  explicit PhysicalRange(const IniSection* section) : section_(section) {}
  iterator begin() const { return iterator(section_, false); }
  iterator end() const { return iterator(section_, true); }

 private:
  const IniSection* section_;
};

inline IniSection::PhysicalRange IniSection::physical_slots() const { return PhysicalRange(this); }

// ---------------------------------------------------------------------------
// Files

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

// ---------------------------------------------------------------------------
// Template members

template <class T, class Step>
T IniSection::fold_rules_values(std::string_view key, T fallback, Step&& step) const {
  if (auto list = projected_values(key)) {
    T running = std::move(fallback);
    for (std::string_view value : *list) running = step(std::move(running), value);
    return running;
  }
  auto plain = get(key);
  if (!plain) return fallback;
  onyx_switch::note_found(name_, key);
  return step(std::move(fallback), *plain);
}

template <class T, class Step>
T IniSection::read_cut_values(std::string_view key, std::size_t buffer, T running, Step& step) const {
  auto apply = [&](std::string_view value) {
    const std::string_view text = ini_value::strtrim_ascii(ini_value::truncate_native_bytes(value, buffer - 1));
    if (!text.empty()) running = step(std::move(running), text);
  };
  if (auto list = projected_values(key)) {
    for (std::string_view value : *list) apply(value);
    return running;
  }
  auto plain = get(key);
  if (!plain) return running;
  onyx_switch::note_found(name_, key);
  apply(*plain);
  return running;
}

template <class T, class Step>
T IniSection::read_string_with(std::string_view key, std::size_t buffer, T fallback, Step&& step) const {
  if (buffer == 0) return fallback;
  return read_cut_values(key, buffer, std::move(fallback), step);
}

template <class T, class Step>
T IniSection::read_double_with(std::string_view key, T fallback, Step&& step) const {
  return fold_rules_values(key, std::move(fallback), [&](T running, std::string_view value) {
    return step(std::move(running), ini_value::parse_read_double(value));
  });
}

template <class T, class Parse>
std::optional<T> IniSection::read_helios_nullable_with(std::string_view key, std::optional<T> fallback,
                                                       Parse&& parse) const {
  auto step = [&](std::optional<T> running, std::string_view text) -> std::optional<T> {
    if (ini_value::eq_ignore_ascii_case(text, "<default>") || ini_value::eq_ignore_ascii_case(text, "none") ||
        ini_value::eq_ignore_ascii_case(text, "<none>")) {
      return std::nullopt;
    }
    std::optional<T> parsed = parse(text);
    if (parsed) return parsed;
    return running;
  };
  return read_cut_values(key, 2048, std::move(fallback), step);
}

template <std::size_t N>
std::pair<bool, std::array<std::int32_t, N>> IniSection::read_int_fields_present(
    std::string_view key, std::size_t buffer, std::array<std::int32_t, N> fallback) const {
  bool any = false;
  if (buffer == 0) return {false, fallback};
  auto step = [&any](std::array<std::int32_t, N> running, std::string_view text) {
    any = true;
    ini_value::scan_int_fields(text, running);
    return running;
  };
  std::array<std::int32_t, N> result = read_cut_values(key, buffer, fallback, step);
  return {any, result};
}

template <std::size_t N>
std::array<std::int32_t, N> IniSection::read_int_fields(std::string_view key, std::size_t buffer,
                                                        std::array<std::int32_t, N> fallback) const {
  return read_int_fields_present<N>(key, buffer, fallback).second;
}

template <class Names>
std::int32_t IniSection::read_movie(std::string_view key, std::int32_t fallback, const Names& movie_names) const {
  const std::string text = read_string(key, "", 128);
  if (text.empty() || ini_value::eq_ignore_ascii_case(text, "<none>")) return fallback;
  std::int32_t position = 0;
  for (const auto& movie : movie_names) {
    if (ini_value::eq_ignore_ascii_case(detail::list_name(movie), text)) return position;
    ++position;
  }
  return fallback;
}

template <class Names>
std::int32_t IniSection::read_color_scheme(std::string_view key, std::int32_t current,
                                           const Names& scheme_names) const {
  std::string_view default_name;
  if (current >= 0) {
    const std::size_t wanted = static_cast<std::size_t>(current) / 2;
    std::size_t position = 0;
    for (const auto& scheme : scheme_names) {
      if (position == wanted) {
        default_name = detail::list_name(scheme);
        break;
      }
      ++position;
    }
  }
  const std::string text = read_string(key, default_name, 32);
  if (text.empty()) return current;
  std::int32_t position = 0;
  for (const auto& scheme : scheme_names) {
    if (ini_value::eq_ignore_ascii_case(detail::list_name(scheme), text)) return 2 * position + 1;
    ++position;
  }
  return current;
}

template <class Names>
std::uint32_t IniSection::read_houses_list(std::string_view key, std::uint32_t fallback_mask,
                                           const Names& houses) const {
  const auto list = read_list(key, onyx_switch::onyx_way() ? 2048 : 128);
  if (!list) return fallback_mask;
  std::uint32_t mask = 0;
  for (std::string_view name : *list) {
    std::uint32_t bit = 31;
    std::uint32_t position = 0;
    for (const auto& house : houses) {
      if (detail::list_name(house) == name) {
        bit = position % 32;
        break;
      }
      ++position;
    }
    mask |= 1u << bit;
  }
  return mask;
}

template <class Names>
std::int32_t IniSection::read_onyx_color_scheme_index(std::string_view key, std::int32_t current,
                                                      const Names& schemes) const {
  onyx_switch::OnyxReads onyx;
  const auto name = read_name(key, 2048);
  if (!name) return current;
  std::int32_t position = 0;
  for (const auto& scheme : schemes) {
    if (ini_value::eq_ignore_ascii_case(detail::list_name(scheme), *name)) return 2 * position;
    ++position;
  }
  return is_native_none_type_name(*name) ? -1 : current;
}

template <class Names>
std::int32_t IniSection::read_onyx_mouse_cursor(std::string_view key, std::int32_t current,
                                                const Names& cursors) const {
  onyx_switch::OnyxReads onyx;
  const auto name = read_name(key, 2048);
  if (!name) return current;
  std::int32_t position = 0;
  for (const auto& cursor : cursors) {
    if (ini_value::eq_ignore_ascii_case(detail::list_name(cursor), *name)) return position;
    ++position;
  }
  return is_native_none_type_name(*name) ? -1 : current;
}

}  // namespace rules::ini_parser

namespace rules {
using ini_parser::IniFile;
using ini_parser::IniSection;
}  // namespace rules

#include "rules/ini_parser/saved_form.h"
