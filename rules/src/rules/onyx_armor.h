#pragma once

// The extension's named armors and a warhead's multipliers per armor.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/armor.h"
#include "util/native_x87.h"

namespace rules::onyx_armor {

// One Verses entry: the factor in its exact bits and three flags.
struct Versus {
  util::native_x87::NativeF64Bits multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  bool force_fire = true;
  bool retaliate = true;
  bool passive_acquire = true;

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
  std::optional<armor::ArmorId> default_index;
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

// The armors in index order.
struct ArmorCatalog {
  std::vector<ArmorDefinition> armors;

  static constexpr std::string_view kSavedName = "ArmorCatalog";
  template <class V>
  void fields(V& v) {
    v.field("armors", armors);
  }
  friend bool operator==(const ArmorCatalog&, const ArmorCatalog&) = default;
};

// One entry per armor; the default holds one per stock armor.
struct OnyxWarheadVerses {
  std::vector<Versus> entries = std::vector<Versus>(11);

  static constexpr std::string_view kSavedName = "OnyxWarheadVerses";
  template <class V>
  void fields(V& v) {
    v.field("entries", entries);
  }
  friend bool operator==(const OnyxWarheadVerses&, const OnyxWarheadVerses&) = default;
};

// The eleven stock armors, each without a base and with the default Verses.
ArmorCatalog stock_armor_catalog();

// At least the eleven stock armors first, in order; every name shorter
// than 32 characters; every base below the entry count.
bool valid_saved_state(const ArmorCatalog& catalog);

}  // namespace rules::onyx_armor
