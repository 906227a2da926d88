#pragma once

// A small per-frame record of easily compared world values, handed one
// JSON object a line to a sink the application provides, so that two runs
// can be compared frame by frame outside the program.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/io_error.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::parity_digest {

struct ParityDigest {
  std::uint64_t tick = 0;
  std::uint32_t entity_count = 0;
  std::uint32_t house_count = 0;
  std::vector<std::int32_t> house_credits;
  std::int32_t rng_index_a = 0;
  std::int32_t rng_index_b = 0;
  std::uint64_t entity_state_hash = 0;
  std::int32_t scenario_rng_index_a = 0;
  std::int32_t scenario_rng_index_b = 0;
  friend bool operator==(const ParityDigest&, const ParityDigest&) = default;

  // `house_credits`: each house's credits in ascending interned-id order of
  // the houses. The object digest is 64-bit FNV-1a over each stored
  // object's health and its x and y in leptons (the whole-lepton offset in
  // the cell plus the cell shifted left by 8), four little-endian bytes
  // each, in slot order.
  static ParityDigest capture(std::uint64_t tick, const entity_store::EntityStore& store,
                              std::span<const std::int32_t> house_credits, std::int32_t rng_index_a,
                              std::int32_t rng_index_b, std::int32_t scenario_rng_index_a,
                              std::int32_t scenario_rng_index_b);

  // Compact JSON with the keys in field order; no newline.
  std::expected<std::string, util::IoError> to_json_line() const;
};

// 64-bit FNV-1a over the objects as `capture` reads them.
std::uint64_t entity_state_hash(const entity_store::EntityStore& store);

// Where the parity lines go. The application provides it (a file named by
// the environment, say); the simulation only hands it lines.
class ParityLineSink {
 public:
  virtual ~ParityLineSink() = default;
  // Takes one record's line: compact JSON, no newline.
  virtual util::Result<> write_line(std::string_view line) = 0;
};

// Hands the record's line to the sink.
util::Result<> hand_to(ParityLineSink& sink, const ParityDigest& record);

}  // namespace sim::parity_digest
