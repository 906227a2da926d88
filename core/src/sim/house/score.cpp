#include "sim/house/score.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "sim/house/houses.h"
#include "util/json_dom.h"

namespace sim::house::score {

// Ordered: the keys keep the field order.
using Json = nlohmann::ordered_json;

namespace {

std::int32_t floor_zero(std::int32_t v) { return std::max(v, 0); }

util::Result<std::uint64_t> unsigned_at(const Json& v, std::uint64_t max, std::string_view what) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max) {
    return util::fail("invalid type: expected {} for {}", "an unsigned integer", what);
  }
  return v.get<std::uint64_t>();
}

util::Result<std::int32_t> i32_at(const Json& v, std::string_view what) {
  if (!v.is_number_integer()) return util::fail("invalid type: expected an integer for {}", what);
  const std::int64_t n = v.get<std::int64_t>();
  if (n < INT32_MIN || n > INT32_MAX) return util::fail("invalid value: {} out of range for {}", n, what);
  return static_cast<std::int32_t>(n);
}

constexpr std::string_view kRowKeys[8] = {"owner",  "country", "survived",  "kills",
                                          "losses", "built",   "raw_score", "score"};

util::Result<TerminalScoreRowSnapshot> row_from_json(const Json& j) {
  std::array<const Json*, 8> values{};
  if (j.is_array()) {
    if (j.size() != 8)
      return util::fail("invalid length {}, expected struct TerminalScoreRowSnapshot with 8 elements", j.size());
    for (std::size_t i = 0; i < 8; ++i) values[i] = &j[i];
  } else if (j.is_object()) {
    for (std::size_t i = 0; i < 8; ++i) {
      auto it = j.find(std::string(kRowKeys[i]));
      if (it == j.end()) return util::fail("missing field `{}`", kRowKeys[i]);
      values[i] = &*it;
    }
  } else {
    return util::fail("invalid type: expected struct TerminalScoreRowSnapshot");
  }
  TerminalScoreRowSnapshot row;
  auto owner = unsigned_at(*values[0], UINT32_MAX, "owner");
  if (!owner) return std::unexpected(owner.error());
  row.owner = intern::InternedId{static_cast<std::uint32_t>(*owner)};
  if (!values[1]->is_null()) {
    auto country = unsigned_at(*values[1], UINT32_MAX, "country");
    if (!country) return std::unexpected(country.error());
    row.country = intern::InternedId{static_cast<std::uint32_t>(*country)};
  }
  if (!values[2]->is_boolean()) return util::fail("invalid type: expected a boolean for survived");
  row.survived = values[2]->get<bool>();
  std::uint32_t* counts[3] = {&row.kills, &row.losses, &row.built};
  for (std::size_t i = 0; i < 3; ++i) {
    auto n = unsigned_at(*values[3 + i], UINT32_MAX, kRowKeys[3 + i]);
    if (!n) return std::unexpected(n.error());
    *counts[i] = static_cast<std::uint32_t>(*n);
  }
  auto raw = i32_at(*values[6], "raw_score");
  if (!raw) return std::unexpected(raw.error());
  auto score = i32_at(*values[7], "score");
  if (!score) return std::unexpected(score.error());
  row.raw_score = *raw;
  row.score = *score;
  return row;
}

}  // namespace

std::vector<intern::InternedId> score_contenders(std::span<const std::uint32_t> observers, const Houses& houses) {
  std::vector<intern::InternedId> out;
  for (const intern::InternedId id : houses.order()) {
    const HouseState& house = houses.at(id);
    if (house.multiplay_passive) continue;
    if (std::find(observers.begin(), observers.end(), house.name.value) != observers.end()) continue;
    out.push_back(id);
  }
  return out;
}

std::vector<TerminalScoreRowSnapshot> score_rows(std::span<const std::uint32_t> observers, const Houses& houses) {
  std::vector<TerminalScoreRowSnapshot> rows;
  for (const intern::InternedId id : score_contenders(observers, houses)) {
    const HouseState* house = houses.get(id);
    if (house == nullptr) continue;
    const std::int32_t raw = house->economy.score();
    rows.push_back(TerminalScoreRowSnapshot{.owner = id,
                                            .country = house->country,
                                            .survived = !house->is_defeated,
                                            .kills = house->stats.kills(),
                                            .losses = house->stats.losses(),
                                            .built = house->stats.built,
                                            .raw_score = raw,
                                            .score = floor_zero(raw)});
  }
  return rows;
}

TerminalScoreSnapshot live_score_snapshot(std::span<const std::uint32_t> observers, const Houses& houses) {
  return TerminalScoreSnapshot{score_rows(observers, houses)};
}

std::vector<CooperativeScoreRow> cooperative_score_rows(const Houses& houses) {
  std::vector<CooperativeScoreRow> rows;
  for (const intern::InternedId id : houses.order()) {
    const HouseState& house = houses.at(id);
    if (!house.is_human || house.multiplay_passive) continue;
    const std::uint32_t losses = house.stats.losses();
    rows.push_back(
        CooperativeScoreRow{.owner = house.name,
                            .kills = house.stats.kills(),
                            .losses = losses,
                            .total_owned = losses + static_cast<std::uint32_t>(house.tracking.active_total()),
                            .score = floor_zero(house.economy.score()),
                            .survived = !house.is_defeated});
  }
  return rows;
}

bool terminal_score_due(const TerminalScoreDue& due, const TerminalScore& taken) {
  if (!due.multiplayer || !due.outcome_requested || taken) return false;
  return !(due.network_mode && due.skips_network_score_dialog);
}

std::string terminal_score_json(const TerminalScore& snapshot) {
  if (!snapshot) return "null";
  Json rows = Json::array();
  for (const TerminalScoreRowSnapshot& r : snapshot->rows) {
    Json row = Json::object();
    row["owner"] = r.owner.value;
    row["country"] = r.country ? Json(r.country->value) : Json(nullptr);
    row["survived"] = r.survived;
    row["kills"] = r.kills;
    row["losses"] = r.losses;
    row["built"] = r.built;
    row["raw_score"] = r.raw_score;
    row["score"] = r.score;
    rows.push_back(std::move(row));
  }
  Json j = Json::object();
  j["rows"] = std::move(rows);
  return j.dump();
}

util::Result<TerminalScoreSnapshot> terminal_score_from_json(std::string_view text) {
  auto parsed = util::json_dom::parse<Json>(text, {});
  if (!parsed) return util::fail("invalid JSON");
  const Json j = std::move(*parsed);
  if (!j.is_object()) return util::fail("invalid type: expected struct TerminalScoreSnapshot");
  auto rows = j.find("rows");
  if (rows == j.end()) return util::fail("missing field `rows`");
  if (!rows->is_array()) return util::fail("invalid type: expected a sequence for rows");
  TerminalScoreSnapshot out;
  for (const Json& row : *rows) {
    auto read = row_from_json(row);
    if (!read) return std::unexpected(std::move(read.error()).context("struct TerminalScoreSnapshot"));
    out.rows.push_back(*read);
  }
  return out;
}

}  // namespace sim::house::score
