/*
 * Reduces a world to a few comparable values, writes them as one JSON line and passes that line to
 * a sink. Capturing copies the caller's credits and generator indices and folds the stored objects
 * into one hash, so the finished record no longer depends on the store and can be written later.
 * The hash covers health and x/y only; two runs that differ in another property of an object still
 * hash alike.
 */
#include "sim/diagnostics/parity_digest.h"

#include <fmt/format.h>

#include <iterator>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace sim::parity_digest {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ull;

// Takes the bytes by shifting, lowest first, so the result is the same on machines of either byte
// order. Zero bytes still multiply the hash and therefore count.
void fnv_i32(std::uint64_t& hash, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    hash ^= (bits >> shift) & 0xFF;
    hash *= kFnvPrime;
  }
}

// The whole-lepton offset in the cell, as a signed 16-bit value, plus the
// cell shifted left by 8.
std::int32_t leptons(std::uint16_t cell, const movement::ground_pose::FixedI32& offset) {
  // The signed offset is widened before an unsigned addition that wraps as intended: cell 10 with
  // a whole offset of -3 gives 2560 - 3 = 2557.
  const auto whole = static_cast<std::int16_t>(offset.whole());
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(cell) << 8) + static_cast<std::uint32_t>(whole));
}

}  // namespace

std::uint64_t entity_state_hash(const entity_store::EntityStore& store) {
  std::uint64_t hash = kFnvOffsetBasis;
  // Each step builds on the previous hash, so the same objects in another slot order give another
  // result; an empty store gives the offset basis.
  for (const game_entity::GameEntity& object : store.values()) {
    fnv_i32(hash, object.health.current);
    fnv_i32(hash, leptons(object.position.rx, object.position.sub_x));
    fnv_i32(hash, leptons(object.position.ry, object.position.sub_y));
  }
  return hash;
}

ParityDigest ParityDigest::capture(std::uint64_t tick, const entity_store::EntityStore& store,
                                   std::span<const std::int32_t> house_credits, std::int32_t rng_index_a,
                                   std::int32_t rng_index_b, std::int32_t scenario_rng_index_a,
                                   std::int32_t scenario_rng_index_b) {
  ParityDigest record;
  record.tick = tick;
  record.entity_count = static_cast<std::uint32_t>(store.len());
  record.house_count = static_cast<std::uint32_t>(house_credits.size());
  record.house_credits.assign(house_credits.begin(), house_credits.end());
  record.rng_index_a = rng_index_a;
  record.rng_index_b = rng_index_b;
  // The namespace is spelled out because the member of the same name hides the free function here.
  record.entity_state_hash = parity_digest::entity_state_hash(store);
  record.scenario_rng_index_a = scenario_rng_index_a;
  record.scenario_rng_index_b = scenario_rng_index_b;
  return record;
}

std::expected<std::string, util::IoError> ParityDigest::to_json_line() const {
  std::string text;
  text.reserve(128);
  // Doubled braces are fmt's escape for literal ones. The values are all integers, so nothing
  // needs JSON escaping.
  fmt::format_to(std::back_inserter(text), R"({{"tick":{},"entity_count":{},"house_count":{},"house_credits":[)", tick,
                 entity_count, house_count);
  for (std::size_t i = 0; i < house_credits.size(); ++i) {
    if (i != 0) text.push_back(',');
    fmt::format_to(std::back_inserter(text), "{}", house_credits[i]);
  }
  fmt::format_to(std::back_inserter(text),
                 R"(],"rng_index_a":{},"rng_index_b":{},"entity_state_hash":{},"scenario_rng_index_a":{},)"
                 R"("scenario_rng_index_b":{}}})",
                 rng_index_a, rng_index_b, entity_state_hash, scenario_rng_index_a, scenario_rng_index_b);
  return text;
}

util::Result<> hand_to(ParityLineSink& sink, const ParityDigest& record) {
  TILMARK_TRY(const std::string line,
              util::with_context(record.to_json_line(), "parity digest of tick {}", record.tick));
  return util::with_context(sink.write_line(line), "parity digest of tick {}", record.tick);
}

}  // namespace sim::parity_digest
