#pragma once

// Super weapon extension rules and the techno type reference.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <variant>

#include "rules/object_type/category.h"
#include "rules/superweapon_targeting.h"
#include "util/save_codec/forms.h"

namespace rules::superweapon_influence {
struct SuperWeaponInfluence;
}

namespace rules::superweapon_type {

// A techno type by category and id.
struct TechnoTypeReference {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string id;

  static constexpr std::string_view kSavedName = "TechnoTypeReference";
  template <class V>
  void fields(V& v) {
    v.field("category", category);
    v.field("id", id);
  }
  friend bool operator==(const TechnoTypeReference&, const TechnoTypeReference&) = default;
};

// The buildings a super weapon needs beside its own, and those that bar it.
struct SuperWeaponBuildingRequirements {
  std::vector<std::string> auxiliary;
  std::vector<std::string> negative;

  static constexpr std::string_view kSavedName = "SuperWeaponBuildingRequirements";
  template <class V>
  void fields(V& v) {
    v.field("auxiliary", auxiliary);
    v.field("negative", negative);
  }
  friend bool operator==(const SuperWeaponBuildingRequirements&, const SuperWeaponBuildingRequirements&) = default;
};

struct OnyxSuperWeaponAvailability {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponAvailability";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponAvailability&, const OnyxSuperWeaponAvailability&) = default;
};

struct OnyxSuperWeaponMessages {
  std::int32_t color_scheme = -1;  // "Message.Color", a colour scheme index

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponMessages";
  template <class V>
  void fields(V& v) {
    v.field("color_scheme", color_scheme);
  }
  friend bool operator==(const OnyxSuperWeaponMessages&, const OnyxSuperWeaponMessages&) = default;
};

// The sidebar texts of a super weapon's states (string-table labels).
struct OnyxSuperWeaponTexts {
  std::string ready = "TXT_READY";

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponTexts";
  template <class V>
  void fields(V& v) {
    v.field("ready", ready);
  }
  friend bool operator==(const OnyxSuperWeaponTexts&, const OnyxSuperWeaponTexts&) = default;
};

// House masks count the owner 1, allies 2 and enemies 4.
inline constexpr std::uint8_t kHouseMaskAll = 7;
inline constexpr std::uint8_t kHouseMaskTeam = 3;

struct OnyxSuperWeaponPresentation {
  std::int32_t height = 0;                  // "SW.AnimationHeight"
  std::uint8_t visibility = kHouseMaskAll;  // who sees the animation
  OnyxSuperWeaponMessages messages;
  OnyxSuperWeaponTexts texts;

  static constexpr std::string_view kSavedName = "OnyxSuperWeaponPresentation";
  template <class V>
  void fields(V& v) {
    v.field("height", height);
    v.field("visibility", visibility);
    v.field("messages", messages);
    v.field("texts", texts);
  }
  friend bool operator==(const OnyxSuperWeaponPresentation&, const OnyxSuperWeaponPresentation&) = default;
};

struct OnyxSuperWeaponCharge {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponCharge";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponCharge&, const OnyxSuperWeaponCharge&) = default;
};

struct OnyxSuperWeaponLaunch {
  static constexpr std::string_view kSavedName = "OnyxSuperWeaponLaunch";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const OnyxSuperWeaponLaunch&, const OnyxSuperWeaponLaunch&) = default;
};

// Who owns delivered units.
enum class DeliveryOwner : std::uint32_t { Invoker = 0, Neutral = 1, Special = 2, Civilian = 3 };

struct UnitDeliveryRules {
  std::vector<TechnoTypeReference> types;
  DeliveryOwner owner = DeliveryOwner::Invoker;
  bool base_normal = true;
  std::optional<std::string> activation_sound;

  static constexpr std::string_view kSavedName = "UnitDeliveryRules";
  template <class V>
  void fields(V& v) {
    v.field("types", types);
    v.field("owner", owner);
    v.field("base_normal", base_normal);
    v.field("activation_sound", activation_sound);
  }
  friend bool operator==(const UnitDeliveryRules&, const UnitDeliveryRules&) = default;
};

// Whose paradrop an entry of a paradrop table is: the default, a side by its
// position among the sides, or a country by name.
struct OnyxParaDropDefault {
  friend bool operator==(const OnyxParaDropDefault&, const OnyxParaDropDefault&) = default;
};
using OnyxParaDropOwner = std::variant<OnyxParaDropDefault, std::int32_t, std::string>;

// One plane of a paradrop: its aircraft and the types it drops, with counts.
struct OnyxParaDropPlane {
  std::optional<std::string> aircraft;
  std::vector<TechnoTypeReference> types;
  std::vector<std::int32_t> counts;
  friend bool operator==(const OnyxParaDropPlane&, const OnyxParaDropPlane&) = default;
};

using OnyxParaDropTable = std::vector<std::pair<OnyxParaDropOwner, std::vector<OnyxParaDropPlane>>>;

// A resolved scalar reference: absent (keep), none (clear) or a name.
struct ResolvedReference {
  enum class Kind : std::uint8_t { Absent, None, Name };
  Kind kind = Kind::Absent;
  std::string name;
  friend bool operator==(const ResolvedReference&, const ResolvedReference&) = default;
};

// The lightning storm's references as one pass resolved them.
struct OnyxLightningReads {
  ResolvedReference bolt_explosion;
  std::optional<std::vector<std::string>> clouds;
  std::optional<std::vector<std::string>> bolts;
  std::optional<std::vector<std::string>> debris;
  std::optional<std::vector<std::string>> sounds;
  friend bool operator==(const OnyxLightningReads&, const OnyxLightningReads&) = default;
};

// What the super weapon family pass resolves for the launch reader; only
// the block of the type's kind fills any of it.
struct OnyxSuperWeaponLaunchReads {
  std::optional<std::vector<std::string>> battery_keep_online;
  std::optional<std::vector<std::string>> battery_overpower;
  std::optional<std::vector<std::string>> emp_cannons;
  std::optional<std::vector<TechnoTypeReference>> drop_pod_types;
  std::optional<OnyxParaDropTable> paradrop;
  ResolvedReference chrono_blast_source;
  ResolvedReference chrono_blast_destination;
  ResolvedReference dominator_first_anim;
  ResolvedReference dominator_second_anim;
  ResolvedReference dominator_control_anim;
  ResolvedReference warhead;
  // The payload weapon and the psi-warning animation, each none or a name.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::string>>> nuke_defaults;
  ResolvedReference nuke_payload;
  ResolvedReference nuke_take_off;
  ResolvedReference nuke_psi_warning;
  ResolvedReference spy_plane_default;
  ResolvedReference spy_plane_type;
  std::optional<OnyxLightningReads> lightning;
  ResolvedReference emp_pulse_ball;
  friend bool operator==(const OnyxSuperWeaponLaunchReads&, const OnyxSuperWeaponLaunchReads&) = default;
};

// A super weapon's extension metadata, built from its processed records.
struct OnyxSuperWeaponMetadata {};

OnyxSuperWeaponMetadata project(const OnyxSuperWeaponAvailability& availability,
                                const std::optional<std::string>& aux_building,
                                const std::optional<SuperWeaponBuildingRequirements>& building_requirements,
                                const OnyxSuperWeaponCharge& charge,
                                const superweapon_influence::SuperWeaponInfluence& influence,
                                superweapon_targeting::OnyxSuperWeaponTargetingState targeting,
                                const OnyxSuperWeaponLaunch& launch);

}  // namespace rules::superweapon_type

template <>
struct util::save_codec::EnumForm<rules::superweapon_type::DeliveryOwner> {
  static constexpr std::string_view kName = "DeliveryOwner";
  static constexpr std::array<std::string_view, 4> kVariants = {"Invoker", "Neutral", "Special", "Civilian"};
};
