/*
 * Carries the reason a search failed as a kind, plus free text that only the Message kind reports.
 */
#pragma once

// The error value of every ground path search.

#include <cstdint>
#include <string>
#include <string_view>

namespace sim::pathfinding::zone_search {

struct PathSearchFailure {
  enum class Kind : std::uint8_t {
    EntryZonesDiffer,
    NoHierarchyZone,
    Unreachable,
    NoPath,
    Stopped,
    NoPathGrid,
    NativeWalkFailed,
    Message,
  };
  Kind kind = Kind::NoPath;
  std::string text;  // for Message

  // Leaves the text empty, so of(Kind::Message) yields an empty message.
  static PathSearchFailure of(Kind kind) { return PathSearchFailure{kind, {}}; }
  static PathSearchFailure with_message(std::string text) { return PathSearchFailure{Kind::Message, std::move(text)}; }
  std::string message() const;

  // Text counts too: two Message failures with different texts differ.
  friend bool operator==(const PathSearchFailure&, const PathSearchFailure&) = default;
};

}  // namespace sim::pathfinding::zone_search
