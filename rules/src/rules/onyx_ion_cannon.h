#pragma once

// A warhead that strikes like an ion cannon, and the resolved references its
// reader is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_warhead {

// A reference the pass processor resolved for a reader: keep (the key is
// absent, empty or names no existing type), none, or the type's name.
struct ResolvedName {
  enum class Kind : std::uint8_t { Keep, None, Name };
  Kind kind = Kind::Keep;
  std::string name;

  static ResolvedName keep() { return {}; }
  static ResolvedName none() { return {Kind::None, {}}; }
  static ResolvedName of(std::string name) { return {Kind::Name, std::move(name)}; }
};

// A warhead that strikes like an ion cannon: a blast with ripples, a beam,
// and a warhead and damage of its own.
struct IonCannonRules {
  bool enabled = false;
  bool rock = true;
  std::optional<std::int32_t> ripple_radius;
  // Unset, none (the inner value absent) or a type's name.
  std::optional<std::optional<std::string>> blast;
  std::optional<std::optional<std::string>> beam;
  std::optional<std::optional<std::string>> warhead;
  std::optional<std::int32_t> damage;

  // One pass over the warhead's section, each key keeping the value when it
  // is absent, empty or does not parse; "IonCannon.Ripple" wins over
  // "Ripple.Radius".
  void read_pass(const ini_parser::IniSection& section, const ResolvedName& resolved_blast,
                 const ResolvedName& resolved_beam, const ResolvedName& resolved_warhead);

  std::int32_t damage_or(std::int32_t fallback) const { return damage.value_or(fallback); }
  // Unset: the caller's default; none: absent; else the stored name.
  std::optional<std::string> blast_or(std::string_view fallback) const;
  std::optional<std::string> beam_or(std::string_view fallback) const;
  std::optional<std::string> warhead_or(std::string_view fallback) const;
  // The warhead raises an ion blast.
  bool raises_blast() const { return enabled || (ripple_radius && *ripple_radius > 0); }
  // Frames of the ion blast: the ripple radius (79 for an ion cannon
  // without one, else 0) plus one, at most 79.
  std::int32_t blast_lifetime() const;

  static constexpr std::string_view kSavedName = "IonCannonRules";
  template <class V>
  void fields(V& v) {
    v.field("enabled", enabled);
    v.field("rock", rock);
    v.field("ripple_radius", ripple_radius);
    v.field("blast", blast);
    v.field("beam", beam);
    v.field("warhead", warhead);
    v.field("damage", damage);
  }
  friend bool operator==(const IonCannonRules&, const IonCannonRules&) = default;
};

}  // namespace rules::onyx_warhead
