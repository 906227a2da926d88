#pragma once

// How a unit type moves: the locomotor that drives it, the row of terrain
// speed costs that applies to it and the zone class of path finding.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::locomotor_type {

// Saved by value.
enum class LocomotorKind : std::uint8_t {
  Drive = 0,
  Hover = 1,
  Walk = 2,
  Fly = 3,
  Teleport = 4,
  Ship = 5,
  Jumpjet = 6,
  Rocket = 7,
  Tunnel = 8,
  Mech = 9,
};

// Stored numbers: Invalid -1, then Foot 0 to FloatBeach 7.
enum class SpeedType : std::int8_t {
  Invalid = -1,
  Foot = 0,
  Track = 1,
  Wheel = 2,
  Hover = 3,
  Winged = 4,
  Float = 5,
  Amphibious = 6,
  FloatBeach = 7,
};

// Stored numbers: Invalid -1, then Normal 0 to CrusherAll 12.
enum class MovementZone : std::int8_t {
  Invalid = -1,
  Normal = 0,
  Crusher = 1,
  Destroyer = 2,
  AmphibiousDestroyer = 3,
  AmphibiousCrusher = 4,
  Amphibious = 5,
  Subterranean = 6,
  Infantry = 7,
  InfantryDestroyer = 8,
  Fly = 9,
  Water = 10,
  WaterBeach = 11,
  CrusherAll = 12,
};

// The text forms: the names of the saved forms.
std::string_view name(LocomotorKind kind);
std::string_view name(SpeedType speed_type);
std::string_view name(MovementZone zone);

// The zone a movement zone name gives: the trimmed text ASCII case ignored,
// the retail data's "subterannean" accepted too; none, with a warning, for
// any other text.
std::optional<MovementZone> movement_zone_from_ini(std::string_view text);
// As movement_zone_from_ini, but the base game without its expansion has no
// CrusherAll: that name gives none with its own warning.
std::optional<MovementZone> movement_zone_from_du2_ini(std::string_view text);
// The zone-map row (the value 0 to 12); none for Invalid.
std::optional<std::uint8_t> matrix_row(MovementZone zone);
// Normal to InfantryDestroyer and CrusherAll cross bridges; Fly, Water,
// WaterBeach and Invalid do not.
bool can_use_bridges(MovementZone zone);
// The thirteen valid zones in value order.
std::array<MovementZone, 13> all_ground();

// The speed type a name gives, ASCII case ignored and untrimmed; Invalid for
// any other text, the empty one included.
SpeedType speed_type_from_ini(std::string_view text);
// The developer overlay's cycle Foot, Track, Wheel, Hover, Float, Amphibious,
// FloatBeach; Winged and Invalid step into it at Track (next) and
// FloatBeach (previous).
SpeedType cycle_next(SpeedType speed_type);
SpeedType cycle_prev(SpeedType speed_type);

// The locomotor a class identifier selects, written with or without braces,
// trimmed and ASCII case ignored; none for any other text.
std::optional<LocomotorKind> kind_from_clsid(std::string_view text);

}  // namespace rules::locomotor_type

template <>
struct util::save_codec::EnumForm<rules::locomotor_type::LocomotorKind> {
  static constexpr std::string_view kName = "LocomotorKind";
  static constexpr std::array<std::string_view, 10> kVariants = {"Drive", "Hover",   "Walk",   "Fly",    "Teleport",
                                                                 "Ship",  "Jumpjet", "Rocket", "Tunnel", "Mech"};
};

// Saved by variant index; Invalid is the last variant.
template <>
struct util::save_codec::EnumForm<rules::locomotor_type::SpeedType> {
  using S = rules::locomotor_type::SpeedType;
  static constexpr std::string_view kName = "SpeedType";
  static constexpr std::array<std::string_view, 9> kVariants = {"Foot",  "Track",      "Wheel",      "Hover",  "Winged",
                                                                "Float", "Amphibious", "FloatBeach", "Invalid"};
  static constexpr std::array<S, 9> kValues = {S::Foot,  S::Track,      S::Wheel,      S::Hover,  S::Winged,
                                               S::Float, S::Amphibious, S::FloatBeach, S::Invalid};
};

// Saved by variant index; Invalid is the first variant, so every zone saves
// as its number plus one.
template <>
struct util::save_codec::EnumForm<rules::locomotor_type::MovementZone> {
  using Z = rules::locomotor_type::MovementZone;
  static constexpr std::string_view kName = "MovementZone";
  static constexpr std::array<std::string_view, 14> kVariants = {"Invalid",
                                                                 "Normal",
                                                                 "Crusher",
                                                                 "Destroyer",
                                                                 "AmphibiousDestroyer",
                                                                 "AmphibiousCrusher",
                                                                 "Amphibious",
                                                                 "Subterranean",
                                                                 "Infantry",
                                                                 "InfantryDestroyer",
                                                                 "Fly",
                                                                 "Water",
                                                                 "WaterBeach",
                                                                 "CrusherAll"};
  static constexpr std::array<Z, 14> kValues = {Z::Invalid,
                                                Z::Normal,
                                                Z::Crusher,
                                                Z::Destroyer,
                                                Z::AmphibiousDestroyer,
                                                Z::AmphibiousCrusher,
                                                Z::Amphibious,
                                                Z::Subterranean,
                                                Z::Infantry,
                                                Z::InfantryDestroyer,
                                                Z::Fly,
                                                Z::Water,
                                                Z::WaterBeach,
                                                Z::CrusherAll};
};
