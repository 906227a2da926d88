#pragma once

// The room rules a replay records: the room INI pack's manifest, the game
// mode's INI name, the official ruleset when the room played one, and the
// pack body as a zlib stream (level 1) in base64. Played back, the record is
// checked against itself and its official pin and bound to the local store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_manager/asset_store.h"
#include "rules/room_inis/bound.h"
#include "rules/room_inis/json.h"
#include "rules/room_inis/official_ruleset.h"
#include "rules/room_inis/pack.h"
#include "util/error.h"

namespace rules::room_inis {

// The longest "zlib_base64" text a record may hold.
inline constexpr std::size_t kMaxRecordedText = 11'272'192;

struct RecordedRoomRules {
  RoomIniManifest manifest;
  std::string mode;  // the mode INI name as passed to capture (case kept; may be empty)
  std::optional<OfficialRuleset> official;
  std::string zlib_base64;

  static util::Result<RecordedRoomRules> capture(const RoomIniPack& pack, std::string_view mode_ini,
                                                 const std::optional<OfficialRuleset>& official);
  // The record checked (manifest, mode, text length, stream, body, official
  // pin) and bound to the store.
  util::Result<BoundRoomInis> bind(const assets::asset_manager::AssetStore& store) const;

  // The object under "room_inis"; "official" is left out when absent.
  std::string to_json() const;
  void write(json::Writer& writer) const;
  static util::Result<RecordedRoomRules> from_json(std::string_view text);
  static util::Result<RecordedRoomRules> from_value(const json::Value& value);

  friend bool operator==(const RecordedRoomRules&, const RecordedRoomRules&) = default;
};

}  // namespace rules::room_inis
