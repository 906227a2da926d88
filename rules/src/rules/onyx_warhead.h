#pragma once

// A warhead's extension rules, its ion cannon and attach-effect settings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/native_x87.h"

namespace rules::ini_parser {
class IniSection;
}

namespace rules::onyx_warhead {

// --- Ion cannon and attach-effect reads --------------------------------------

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

struct AttachEffectRules {
  std::int32_t duration = 0;
  bool cumulative = false;
  std::optional<std::string> animation;
  bool anim_reset_on_reapply = false;
  bool temporal_hides_anim = false;
  bool penetrates_iron_curtain = false;
  bool force_decloak = false;
  bool discard_on_entry = false;
  util::native_x87::NativeF64Bits firepower = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits armor = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits rof = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  util::native_x87::NativeF64Bits speed = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  bool cloakable = false;
  std::int32_t delay = 0;
  std::int32_t initial_delay = 0;

  // One pass over the warhead's section, each key keeping the value when it
  // is absent, empty or does not parse.
  void read_pass(const ini_parser::IniSection& section, const ResolvedName& resolved_animation);
  // The animation shows while the object is under temporal attack.
  bool visual_combat_path() const { return !temporal_hides_anim; }

  static constexpr std::string_view kSavedName = "AttachEffectRules";
  template <class V>
  void fields(V& v) {
    v.field("duration", duration);
    v.field("cumulative", cumulative);
    v.field("animation", animation);
    v.field("anim_reset_on_reapply", anim_reset_on_reapply);
    v.field("temporal_hides_anim", temporal_hides_anim);
    v.field("penetrates_iron_curtain", penetrates_iron_curtain);
    v.field("force_decloak", force_decloak);
    v.field("discard_on_entry", discard_on_entry);
    v.field("firepower", firepower);
    v.field("armor", armor);
    v.field("rof", rof);
    v.field("speed", speed);
    v.field("cloakable", cloakable);
    v.field("delay", delay);
    v.field("initial_delay", initial_delay);
  }
  friend bool operator==(const AttachEffectRules&, const AttachEffectRules&) = default;
};

struct OnyxWarheadRules {
  static constexpr std::string_view kSavedName = "OnyxWarheadRules";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxWarheadRules&, const OnyxWarheadRules&) = default;
};

}  // namespace rules::onyx_warhead
