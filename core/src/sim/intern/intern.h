#pragma once

// The world's string interner: every name the simulation stores becomes a
// 32-bit InternedId, handed out in first-interned order from 0. Names compare
// with ASCII letters folded to upper case; an id never changes or goes away
// for the life of the interner, because names are only appended.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/intern/type_handle_table.h"
#include "sim/snapshot/saved_ids.h"
#include "util/lookup_hasher.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"
#include "util/synced.h"

namespace sim::intern {

// The position of a name in its interner's list. No value is reserved; the
// absence of a name is an optional id.
struct InternedId {
  std::uint32_t value = 0;

  friend constexpr auto operator<=>(const InternedId&, const InternedId&) = default;

  // "#7"
  std::string display() const;
  // "InternedId(7)"
  std::string debug() const;

  template <class H>
  void hash_state(H& h) const {
    h.write_u32(value);
  }
};

// A name given as an id or as a text borrowed from the caller.
class InternKey {
 public:
  constexpr InternKey(InternedId id) : key_(id) {}            // NOLINT: implicit by design
  constexpr InternKey(std::string_view name) : key_(name) {}  // NOLINT: implicit by design

  const InternedId* id() const { return std::get_if<InternedId>(&key_); }
  const std::string_view* name() const { return std::get_if<std::string_view>(&key_); }

 private:
  std::variant<InternedId, std::string_view> key_;
};

// The process-wide interner serial: 1 first, then one more each call.
std::uint64_t next_interner_serial();

class StringInterner {
 public:
  using Index = util::lookup_hasher::LookupMap<std::string, InternedId, std::equal_to<>>;
  using TypeHandleTable = type_handle_table::TypeHandleTable;

  // Empty, its type table bound to no rule set; every part fresh and
  // unchanged.
  StringInterner();
  // A clone: equal names, index and table, every part marked changed, a
  // fresh serial.
  StringInterner(const StringInterner& other);
  StringInterner& operator=(const StringInterner& other);
  StringInterner(StringInterner&&) noexcept = default;
  StringInterner& operator=(StringInterner&&) noexcept = default;
  ~StringInterner() = default;

  StringInterner clone() const { return StringInterner(*this); }

  // The id of the name, without adding it.
  std::optional<InternedId> get(std::string_view name) const;
  // The id of the name, appending it as given when it is new.
  InternedId intern(std::string_view name);
  // An id key unchanged and unchecked; a name key interned.
  InternedId intern_key(InternKey key);
  // Appends without looking the name up: callers look up first. When the
  // upper-cased name is already indexed the index keeps its earlier id.
  InternedId push(std::string name);

  // The text of a name key, or the stored text of an id key; an id this
  // interner did not issue is a broken invariant.
  std::string_view key_name(InternKey key) const;
  // The stored text of an id; an id this interner did not issue is a broken
  // invariant.
  std::string_view name(InternedId id) const;
  const std::vector<std::string>& names() const { return names_.get(); }
  std::size_t size() const { return names_->size(); }
  // Whether this interner issued the id.
  bool issued(InternedId id) const { return id.value < names_->size(); }

  std::uint64_t serial() const { return serial_; }

  // Brings the copy level part by part (index, names, types), copying only
  // the parts changed since the last sync into that same copy.
  void sync_into(StringInterner& copy);

  // Each name's upper-cased bytes and 0xFF, in id order.
  void fold_names(util::state_hasher::StateHasher& hasher) const;

  const util::synced::Synced<std::vector<std::string>>& names_part() const { return names_; }
  const util::synced::Synced<TypeHandleTable>& types_part() const { return types_; }
  const util::synced::Synced<Index>& index_part() const { return index_; }

  // Reads a saved list of names: pushes each in order, so every id keeps
  // its number; the type table starts empty.
  static StringInterner from_names(std::vector<std::string> names);

  // Whether every interned id the record holds was issued by this
  // interner. A save runs it before writing and a load right after reading
  // the names and the records, so a save naming an unissued id fails to
  // load instead of stopping the game later.
  template <class Record>
  snapshot::saved_ids::Result check_saved_ids(const Record& record) const {
    return snapshot::saved_ids::walk(record, size());
  }

  // ---- The type table (rules: see type_handle_table::TypeRules) ----

  // Builds a new table for the rules over every name and installs it, to be
  // sent whole at the next sync.
  template <class Rules>
  void bind_types(const Rules& rules);
  // Extends the table over names interned since, when needed; called at the
  // start of every object pass.
  template <class Rules>
  void cover_types(const Rules& rules);

  // Lookups by id: the table where it answers for the id, else the rules by
  // the id's name, with the same answers.
  template <class Rules>
  type_handle_table::Handle type_handle(InternedId id, const Rules& rules) const;
  template <class Rules>
  auto object_type(InternedId id, const Rules& rules) const;
  template <class Rules>
  auto key_object_type(InternKey key, const Rules& rules) const;
  template <class Rules>
  type_handle_table::Handle handle_in_category(InternedId id, type_handle_table::ObjectCategory category,
                                               const Rules& rules) const;
  template <class Rules>
  auto object_type_in_category(InternedId id, type_handle_table::ObjectCategory category, const Rules& rules) const;
  // An id this interner did not issue is a broken invariant.
  template <class Rules>
  type_handle_table::Handle type_array_index(InternedId id, const Rules& rules) const;
  template <class Rules>
  auto animation_sequence(InternedId id, const Rules& rules) const;
  template <class Rules>
  auto animation_sequence_in_category(InternedId id, type_handle_table::ObjectCategory category,
                                      const Rules& rules) const;
  // An id this interner did not issue is a broken invariant.
  template <class Rules>
  auto warhead_type(InternedId id, const Rules& rules) const;
  template <class Rules>
  type_handle_table::Handle projectile_handle(InternedId id, const Rules& rules) const;
  template <class Rules>
  type_handle_table::Handle weapon_handle(InternedId id, const Rules& rules) const;
  // An id this interner did not issue is a broken invariant.
  template <class Rules>
  auto anim_type_config(InternedId id, const Rules& rules) const;
  // Whether the animation configuration handle is the rules' drop-zone
  // animation; false when they name none.
  template <class Rules>
  bool is_drop_zone_anim(std::uint32_t anim_config, const Rules& rules) const;

 private:
  util::synced::Synced<std::vector<std::string>> names_;
  util::synced::Synced<TypeHandleTable> types_;
  util::synced::Synced<Index> index_;
  std::uint64_t serial_;
};

// Bisection over ids sorted by number: the position of the id when present,
// otherwise the position at which inserting it keeps the order.
struct IdSearch {
  bool found = false;
  std::size_t position = 0;
  friend bool operator==(const IdSearch&, const IdSearch&) = default;
};
IdSearch search_sorted_ids(std::span<const InternedId> ids, InternedId wanted);

}  // namespace sim::intern

#include "sim/intern/type_lookups.h"

template <>
struct util::save_codec::NewtypeForm<sim::intern::InternedId> {
  static constexpr std::string_view kName = "InternedId";
  using Inner = std::uint32_t;
  static Inner get(const sim::intern::InternedId& v) { return v.value; }
  static void set(sim::intern::InternedId& v, Inner inner) { v.value = inner; }
};

// Saved as the sequence of its names in id order.
template <>
struct util::save_codec::ProxyForm<sim::intern::StringInterner> {
  using Proxy = std::vector<std::string>;
  static const std::vector<std::string>& to_proxy(const sim::intern::StringInterner& interner) {
    return interner.names();
  }
  static void from_proxy(sim::intern::StringInterner& interner, std::vector<std::string>&& names) {
    interner = sim::intern::StringInterner::from_names(std::move(names));
  }
};
