#pragma once

// An INI section: every written line (repeated keys too) for the canonical
// text, the first value of each key for plain iteration, and per key the
// values of the rules layers laid over it (the projection), with the
// layered, generic, typed and extension readers. Sections are plain values;
// copies are deep.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "rules/ini_parser/crc_index.h"
#include "rules/ini_parser/lines.h"
#include "rules/ini_parser/name_table.h"
#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/onyx_launch.h"

namespace rules::ini_onyx_syntax::detail {
class Loader;
}  // namespace rules::ini_onyx_syntax::detail

namespace rules::ini_parser {

class IniFile;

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

// The position of the first element of `names` whose name equals `text` in
// ASCII case folding.
template <class Names>
std::optional<std::int32_t> position_ignoring_case(const Names& names, std::string_view text) {
  std::int32_t position = 0;
  for (const auto& item : names) {
    if (util::ascii::equals_ignore_case(list_name(item), text)) return position;
    ++position;
  }
  return std::nullopt;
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
  ini_value::NativeF64Bits read_double_bits(std::string_view key, ini_value::NativeF64Bits fallback) const;
  ini_value::NativeF32Bits read_double_to_float(std::string_view key, ini_value::NativeF32Bits fallback) const;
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
  ini_value::Rgb read_color_rgb(std::string_view key, ini_value::Rgb fallback,
                                std::array<std::int32_t, 3>* scratch = nullptr) const;
  std::int32_t read_campaign_score_time(std::string_view key, std::int32_t fallback) const;

  // The step of read_color_rgb for one value.
  static ini_value::Rgb read_color_rgb_raw(std::string_view text, ini_value::Rgb current,
                                           std::array<std::int32_t, 3>* scratch);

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
  std::optional<std::vector<ini_value::Rgb>> read_color_list(std::string_view key) const;
  std::array<std::int32_t, 3> read_coord_tokens(std::string_view key, std::array<std::int32_t, 3> fallback) const;
  std::array<ini_value::NativeF32Bits, 3> read_float_tokens(std::string_view key,
                                                            std::array<ini_value::NativeF32Bits, 3> fallback) const;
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
  std::optional<ini_value::Rgb> read_onyx_nullable_color(std::string_view key,
                                                         std::optional<ini_value::Rgb> fallback) const;
  ini_value::PartialIntPair read_onyx_partial_int_pair(std::string_view key, ini_value::PartialIntPair fallback) const;
  std::int32_t read_onyx_leptons(std::string_view key, std::int32_t fallback) const;
  std::optional<std::int32_t> read_onyx_nullable_leptons(std::string_view key,
                                                         std::optional<std::int32_t> fallback) const;
  ini_value::NativeF64Bits read_onyx_double_bits(std::string_view key, ini_value::NativeF64Bits fallback) const;
  std::optional<ini_value::NativeF64Bits> read_onyx_nullable_double_bits(
      std::string_view key, std::optional<ini_value::NativeF64Bits> fallback) const;
  ini_value::NativeF32Bits read_onyx_float_bits(std::string_view key, ini_value::NativeF32Bits fallback) const;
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

  ini_value::Rgb read_helios_color(std::string_view key, ini_value::Rgb fallback) const;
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
  // The repeated lines, each as (physical position, key, value), so that a
  // key written twice keeps both values.
  using SavedDuplicate = std::tuple<std::uint64_t, std::string, std::string>;
  std::vector<SavedDuplicate> saved_duplicates() const;
  // A section rebuilt from its saved fields (no CRC index), or the error
  // "invalid saved INI key order"; the repeated lines must stand in
  // ascending physical positions inside the section and repeat one of its
  // keys.
  struct SavedKeyOrderError {
    std::string_view message() const { return "invalid saved INI key order"; }
    friend bool operator==(const SavedKeyOrderError&, const SavedKeyOrderError&) = default;
  };
  static std::expected<IniSection, SavedKeyOrderError> from_saved(
      std::string name, const std::map<std::string, std::string>& entries, const std::vector<std::string>& key_order,
      const std::map<std::string, std::vector<std::string>>& projected_values,
      const std::vector<SavedDuplicate>& duplicates = {});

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
    const std::string_view text = ini_value::cut_trim(value, buffer - 1);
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
    if (util::ascii::equals_ignore_case(text, "<default>") || util::ascii::equals_ignore_case(text, "none") ||
        util::ascii::equals_ignore_case(text, "<none>")) {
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
  if (text.empty() || util::ascii::equals_ignore_case(text, "<none>")) return fallback;
  return detail::position_ignoring_case(movie_names, text).value_or(fallback);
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
  if (const auto position = detail::position_ignoring_case(scheme_names, text)) return 2 * *position + 1;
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
  if (const auto position = detail::position_ignoring_case(schemes, *name)) return 2 * *position;
  return is_native_none_type_name(*name) ? -1 : current;
}

template <class Names>
std::int32_t IniSection::read_onyx_mouse_cursor(std::string_view key, std::int32_t current,
                                                const Names& cursors) const {
  onyx_switch::OnyxReads onyx;
  const auto name = read_name(key, 2048);
  if (!name) return current;
  if (const auto position = detail::position_ignoring_case(cursors, *name)) return *position;
  return is_native_none_type_name(*name) ? -1 : current;
}

}  // namespace rules::ini_parser
