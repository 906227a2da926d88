#pragma once

// Score snapshots: one row per contending house from its match statistics
// and economy score, frozen once when the match's outcome is requested, and
// the rows of a cooperative mission's result.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"
#include "util/error.h"

namespace sim::house {
class Houses;
}

namespace sim::house::score {

struct TerminalScoreRowSnapshot {
  intern::InternedId owner{};
  std::optional<intern::InternedId> country{};
  bool survived = false;
  std::uint32_t kills = 0;
  std::uint32_t losses = 0;
  std::uint32_t built = 0;
  std::int32_t raw_score = 0;
  std::int32_t score = 0;
  friend bool operator==(const TerminalScoreRowSnapshot&, const TerminalScoreRowSnapshot&) = default;

  static constexpr std::string_view kSavedName = "TerminalScoreRowSnapshot";
  template <class V>
  void fields(V& v) {
    v.field("owner", owner);
    v.field("country", country);
    v.field("survived", survived);
    v.field("kills", kills);
    v.field("losses", losses);
    v.field("built", built);
    v.field("raw_score", raw_score);
    v.field("score", score);
  }
};

struct TerminalScoreSnapshot {
  std::vector<TerminalScoreRowSnapshot> rows{};
  friend bool operator==(const TerminalScoreSnapshot&, const TerminalScoreSnapshot&) = default;

  static constexpr std::string_view kSavedName = "TerminalScoreSnapshot";
  template <class V>
  void fields(V& v) {
    v.field("rows", rows);
  }
};

using TerminalScore = std::optional<TerminalScoreSnapshot>;

struct CooperativeScoreRow {
  intern::InternedId owner{};
  std::uint32_t kills = 0;
  std::uint32_t losses = 0;
  std::uint32_t total_owned = 0;
  std::int32_t score = 0;
  bool survived = false;
  friend bool operator==(const CooperativeScoreRow&, const CooperativeScoreRow&) = default;
};

// The houses in house order that are not passive and not observers (their
// names' interned ids). A house of the order that is not registered is a
// broken invariant.
std::vector<intern::InternedId> score_contenders(std::span<const std::uint32_t> observers, const Houses& houses);
std::vector<TerminalScoreRowSnapshot> score_rows(std::span<const std::uint32_t> observers, const Houses& houses);
TerminalScoreSnapshot live_score_snapshot(std::span<const std::uint32_t> observers, const Houses& houses);
// Human houses that are not passive, in house order.
std::vector<CooperativeScoreRow> cooperative_score_rows(const Houses& houses);

// Whether the frame that just completed freezes the terminal snapshot.
struct TerminalScoreDue {
  bool multiplayer = false;  // a multiplayer mode class, or multiplayer bootstrap rules
  bool outcome_requested = false;
  bool network_mode = false;
  bool skips_network_score_dialog = false;
};
bool terminal_score_due(const TerminalScoreDue& due, const TerminalScore& taken);

// The JSON form: {"rows": [{"owner", "country", "survived", "kills",
// "losses", "built", "raw_score", "score"}]}; null for no snapshot.
std::string terminal_score_json(const TerminalScore& snapshot);
// Reads that form back; a row may also be an array of the eight values.
util::Result<TerminalScoreSnapshot> terminal_score_from_json(std::string_view text);

}  // namespace sim::house::score
