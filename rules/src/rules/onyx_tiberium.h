#pragma once

// The extension's tiberium settings: one record per tiberium type, the
// game-wide switches, and one record per techno type. Every reader keeps the
// current value when a key is absent, empty or does not parse, so a later
// pass changes only the keys it states.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniFile;
class IniSection;
}  // namespace rules::ini_parser

namespace rules::onyx_tiberium {

using util::native_x87::NativeF64Bits;

// Not given (nullopt), none (an empty optional inside), or a type's key.
using TypeReference = std::optional<std::optional<std::string>>;

enum class ReferenceFamily : std::uint8_t { Warhead, Animation };
// Resolves a key of a section against the existing types of a family.
using TypeResolver =
    std::function<TypeReference(const ini_parser::IniSection& section, std::string_view key, ReferenceFamily family)>;

// The healing kinds of `TiberiumExtRules::heal_step`.
enum class HealKind : std::uint8_t { Infantry = 0, Vehicle = 1, Other = 2 };

struct TiberiumExtRules {
  std::optional<std::int32_t> damage_;
  TypeReference warhead_;
  std::optional<std::int32_t> heal_step_;
  std::optional<std::int32_t> heal_istep_;
  std::optional<std::int32_t> heal_ustep_;
  std::optional<NativeF64Bits> heal_delay_;
  TypeReference explosion_warhead_;
  std::optional<std::int32_t> explosion_damage_;
  std::int32_t debris_chance = 33;

  // "Damage", "Warhead", the healing keys, the explosion keys and
  // "Debris.Chance" of one pass; the warheads resolve through `resolve`.
  void read_pass(const ini_parser::IniSection& section, const TypeResolver& resolve);

  // The stated damage, else a tenth of the retail damage (truncated), at
  // least 1.
  std::int32_t damage(std::int32_t retail) const;
  // Not given: the default; none: nothing; else the name.
  std::optional<std::string> warhead(std::optional<std::string> fallback) const;
  std::optional<std::string> explosion_warhead(std::optional<std::string> fallback) const;
  std::int32_t heal_step(HealKind kind, std::int32_t fallback) const;
  NativeF64Bits heal_delay(NativeF64Bits fallback) const { return heal_delay_.value_or(fallback); }
  std::int32_t explosion_damage(std::int32_t fallback) const { return explosion_damage_.value_or(fallback); }

  static constexpr std::string_view kSavedName = "TiberiumExtRules";
  template <class V>
  void fields(V& v) {
    v.field("damage", damage_);
    v.field("warhead", warhead_);
    v.field("heal_step", heal_step_);
    v.field("heal_istep", heal_istep_);
    v.field("heal_ustep", heal_ustep_);
    v.field("heal_delay", heal_delay_);
    v.field("explosion_warhead", explosion_warhead_);
    v.field("explosion_damage", explosion_damage_);
    v.field("debris_chance", debris_chance);
  }
  friend bool operator==(const TiberiumExtRules&, const TiberiumExtRules&) = default;
};

struct TiberiumGlobalRules {
  bool damage_enabled = false;
  bool heal_enabled = false;
  std::optional<std::string> explosive_warhead;
  std::optional<std::string> explosive_anim;
  std::int32_t overlay_explode_threshold = 0;

  // [General], [CombatDamage] and [AudioVisual] of one pass; a section the
  // file lacks changes nothing.
  void read_before_type_data(const ini_parser::IniFile& pass, const TypeResolver& resolve);

  bool overlay_explodes(std::int32_t value) const { return value >= overlay_explode_threshold; }

  static constexpr std::string_view kSavedName = "TiberiumGlobalRules";
  template <class V>
  void fields(V& v) {
    v.field("damage_enabled", damage_enabled);
    v.field("heal_enabled", heal_enabled);
    v.field("explosive_warhead", explosive_warhead);
    v.field("explosive_anim", explosive_anim);
    v.field("overlay_explode_threshold", overlay_explode_threshold);
  }
  friend bool operator==(const TiberiumGlobalRules&, const TiberiumGlobalRules&) = default;
};

struct TiberiumTechnoRules {
  std::optional<bool> tiberium_proof_;
  std::optional<bool> tiberium_remains_;
  bool tiberium_spill = false;
  std::optional<std::int32_t> tiberium_transmogrify_;
  bool refinery_use_storage = false;
  std::optional<std::int32_t> harvester_long_scan_;  // leptons
  std::optional<std::int32_t> harvester_short_scan_;
  std::optional<std::int32_t> harvester_scan_correction_;
  std::optional<std::int32_t> harvester_too_far_distance_;
  std::optional<std::int32_t> harvester_kick_delay_;

  // The techno type's tiberium keys of one pass; "TiberiumProof" counts as
  // a plain read.
  void read_pass(const ini_parser::IniSection& section);

  bool tiberium_proof(bool fallback) const { return tiberium_proof_.value_or(fallback); }
  bool tiberium_remains(bool fallback) const { return tiberium_remains_.value_or(fallback); }
  std::int32_t tiberium_transmogrify(std::int32_t fallback) const { return tiberium_transmogrify_.value_or(fallback); }
  std::int32_t harvester_long_scan(std::int32_t fallback) const { return harvester_long_scan_.value_or(fallback); }
  std::int32_t harvester_short_scan(std::int32_t fallback) const { return harvester_short_scan_.value_or(fallback); }
  std::int32_t harvester_scan_correction(std::int32_t fallback) const {
    return harvester_scan_correction_.value_or(fallback);
  }
  std::int32_t harvester_too_far_distance(std::int32_t fallback) const {
    return harvester_too_far_distance_.value_or(fallback);
  }
  std::int32_t harvester_kick_delay(std::int32_t fallback) const { return harvester_kick_delay_.value_or(fallback); }

  static constexpr std::string_view kSavedName = "TiberiumTechnoRules";
  template <class V>
  void fields(V& v) {
    v.field("tiberium_proof", tiberium_proof_);
    v.field("tiberium_remains", tiberium_remains_);
    v.field("tiberium_spill", tiberium_spill);
    v.field("tiberium_transmogrify", tiberium_transmogrify_);
    v.field("refinery_use_storage", refinery_use_storage);
    v.field("harvester_long_scan", harvester_long_scan_);
    v.field("harvester_short_scan", harvester_short_scan_);
    v.field("harvester_scan_correction", harvester_scan_correction_);
    v.field("harvester_too_far_distance", harvester_too_far_distance_);
    v.field("harvester_kick_delay", harvester_kick_delay_);
  }
  friend bool operator==(const TiberiumTechnoRules&, const TiberiumTechnoRules&) = default;
};

}  // namespace rules::onyx_tiberium
