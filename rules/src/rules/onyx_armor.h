#pragma once

// The extension's open list of armours and a warhead's Verses per armour.
//
// Read the Onyx way, armour is a catalog: the eleven stock armours first,
// then every armour that [ArmorTypes] declares; an armour's position is its
// index, which object types store and by which a warhead keeps one Versus.
// Armours are only ever appended, so an index never changes.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/armor.h"
#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace util::state_hasher {
class StateHasher;
}

namespace rules::onyx_armor {

inline constexpr std::string_view kLogTarget = "tilmark_rules::rules::onyx_armor";

// The longest armour name: the retail engine keeps names in 32-byte buffers.
inline constexpr std::size_t kNameLimit = 31;

// One Verses entry: the factor in its exact bits and three permissions.
struct Versus {
  util::native_x87::NativeF64Bits multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  bool force_fire = true;
  bool retaliate = true;
  bool passive_acquire = true;

  // The value syntax of a Verses piece, a per-armour key and an [ArmorTypes]
  // value: the retail Verses multiplier, and permissions by the retail
  // meanings of 0%, 1% and 2% (or 0, 0.01 and 0.02).
  static Versus parse(std::string_view text);

  static constexpr std::string_view kSavedName = "Versus";
  template <class V>
  void fields(V& v) {
    v.field("multiplier", multiplier);
    v.field("force_fire", force_fire);
    v.field("retaliate", retaliate);
    v.field("passive_acquire", passive_acquire);
  }
  friend bool operator==(const Versus&, const Versus&) = default;
};

struct ArmorDefinition {
  std::string name;
  // The armour whose value a warhead copies for this one when it has none.
  std::optional<armor::ArmorId> default_index;
  // The value a warhead takes when `default_index` gives nothing.
  Versus default_verses;

  static constexpr std::string_view kSavedName = "ArmorDefinition";
  template <class V>
  void fields(V& v) {
    v.field("name", name);
    v.field("default_index", default_index);
    v.field("default_verses", default_verses);
  }
  friend bool operator==(const ArmorDefinition&, const ArmorDefinition&) = default;
};

// The armours in index order.
struct ArmorCatalog {
  std::vector<ArmorDefinition> armors;

  // The first armour whose name equals `name` with A to Z folded to lower
  // case (no other folding, same length).
  std::optional<armor::ArmorId> find(std::string_view name) const;

  // Reads the pass's [ArmorTypes]: every key that names no armour appends
  // one (cut to 31 characters); then every armour whose name the section
  // gives a value takes that value's base armour and default Versus.
  void read_pass(const ini_parser::IniFile& pass);

  // An object type's "Armor": the armour it names, the current index when
  // the key is absent, or 0 with a warning when the catalog lacks the name.
  armor::ArmorId read_binding(const ini_parser::IniSection& section, armor::ArmorId current) const;

  // Appends an armour with no base and the default Versus.
  void append(std::string_view name);

  // At least the eleven stock armours first, in order; every name shorter
  // than 32 characters; every base below the armour count; every default
  // multiplier a number.
  bool valid_saved_state() const;

  // Folds every armour in index order into the rules configuration hash.
  void fold(util::state_hasher::StateHasher& hasher) const;

  static constexpr std::string_view kSavedName = "ArmorCatalog";
  template <class V>
  void fields(V& v) {
    v.field("armors", armors);
  }
  friend bool operator==(const ArmorCatalog& a, const ArmorCatalog& b) { return a.armors == b.armors; }

 private:
  // Brings the name index up to `armors` when they differ in length.
  void reindex();

  // The folded name to the first armour of that name, over the first
  // `indexed_` armours; `find` scans the list when the index lags behind.
  std::map<std::string, std::uint32_t, std::less<>> index_;
  std::size_t indexed_ = 0;
};

// One entry per armour; the default holds one per stock armour.
struct OnyxWarheadVerses {
  std::vector<Versus> entries = std::vector<Versus>(11);

  // One rules pass over the warhead (`section` when the pass's file has
  // one): its "Verses" list sets entries 0 to 10, every armour of the
  // catalog that has no entry yet gets one from its base or default, and
  // the per-armour keys override.
  void read_pass(const ini_parser::IniSection* section, const ArmorCatalog& catalog);

  // The entry of an armour. An armour past the entries (a warhead that no
  // pass brought up to the catalog) takes what a pass would have given it:
  // its base's value or its default Versus; an armour past the catalog too
  // takes the default Versus.
  Versus versus(armor::ArmorId armor, const ArmorCatalog& catalog) const;

  // Every multiplier is a number (no read gives anything else).
  bool valid_saved_state() const;

  static constexpr std::string_view kSavedName = "OnyxWarheadVerses";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
  }
  friend bool operator==(const OnyxWarheadVerses&, const OnyxWarheadVerses&) = default;
};

// The eleven stock armours, each without a base and with the default Verses.
ArmorCatalog stock_armor_catalog();

// As ArmorCatalog::valid_saved_state.
bool valid_saved_state(const ArmorCatalog& catalog);

}  // namespace rules::onyx_armor
