#pragma once

// The role of a room INI source: in a multiplayer room, the room's agreed INI
// files override every other source of the asset store. Implemented by the
// room binding of the rules layer; `NoRoomInis` serves stores without a room.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "util/ini_roots.h"

namespace assets::asset_manager {

// What a room answers for a file name.
struct RoomIniAnswer {
  enum class Kind : std::uint8_t {
    NotClaimed,  // the room says nothing about the name
    Absent,      // the room lists the file but supplies nothing
    Bytes,       // the room's bytes for the file
  };
  Kind kind = Kind::NotClaimed;
  std::span<const std::uint8_t> bytes;

  static RoomIniAnswer not_claimed() { return {}; }
  static RoomIniAnswer absent() { return {Kind::Absent, {}}; }
  static RoomIniAnswer with(std::span<const std::uint8_t> bytes) { return {Kind::Bytes, bytes}; }
};

// Contract, relied on by the asset store:
// - `raw` considers only names at least four bytes long whose last four bytes
//   are ".ini" in any ASCII case; every other name is not claimed. A
//   considered name is matched by its include identity (the INI directive
//   layer's identity of an include name) against the room's files.
// - Answers never change while the source lives, never fail and read nothing
//   from disk; bytes stay valid as long as the source does (the store holds
//   it through a shared handle and never changes it).
// - Both operations may be called from several threads at once.
class RoomIniSources {
 public:
  virtual ~RoomIniSources() = default;
  // The room's gameplay INI roots when the source is bound to a room.
  virtual std::optional<util::ini_roots::IniRoots> gameplay_roots() const = 0;
  virtual RoomIniAnswer raw(std::string_view name) const = 0;
};

// The source of a store that has no room: it claims nothing.
class NoRoomInis final : public RoomIniSources {
 public:
  std::optional<util::ini_roots::IniRoots> gameplay_roots() const override { return std::nullopt; }
  RoomIniAnswer raw(std::string_view) const override { return RoomIniAnswer::not_claimed(); }
};

}  // namespace assets::asset_manager
