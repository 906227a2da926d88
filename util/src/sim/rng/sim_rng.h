#pragma once

// The retail engine's random generator: a table of 250 words stepped by the
// exclusive-or of two words 103 apart. Every random decision that reaches the
// simulation is a draw from one of these, so equal seeds and equal draws give
// equal numbers on every peer and in every replay.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "sim/rng/native_random.h"

namespace sim::rng {

using RngTable = native_random::Words;

inline constexpr std::int32_t kIndexBStart = 103;

// The comparable part of a generator (no side-stream values).
struct SimRngLogicalState {
  RngTable words{};
  std::int32_t index_a = 0;
  std::int32_t index_b = 0;
  std::uint8_t disabled = 0;

  friend bool operator==(const SimRngLogicalState&, const SimRngLogicalState&) = default;
};

// A restored generator state that could not draw.
struct SimRngStateError {
  const char* field = "";  // "index_a" or "index_b"
  std::int32_t value = 0;

  // "the random number index_a 250 lies outside 0..249"
  std::string message() const;
  friend bool operator==(const SimRngStateError& a, const SimRngStateError& b) {
    return std::string_view(a.field) == b.field && a.value == b.value;
  }
};

class SimRng {
 public:
  // Table from seeded_words(seed), index_a 0, index_b 103, enabled, no side stream.
  explicit SimRng(std::uint32_t seed);
  // The generator of seed 0: what a record holding a generator starts from
  // before a saved form is read into it.
  SimRng() : SimRng(0) {}

  // A generator from its saved fields; both indices must lie in 0..249. The
  // side-stream values are absent, as after every read of a saved form.
  static std::expected<SimRng, SimRngStateError> from_parts(std::uint8_t disabled, std::int32_t index_a,
                                                            std::int32_t index_b, const RngTable& table);

  // One raw draw: 0 when disabled; from the side stream when present;
  // otherwise the table word at index_a becomes its exclusive-or with the
  // word at index_b and is returned, and both indices advance.
  std::uint32_t next_u32();

  // The truncated remainder of a raw draw by m, made non-negative: 0..abs(m)-1.
  // m = 0 draws nothing; m = -1 draws and gives 0.
  std::int32_t next_raw_abs_modulo(std::int32_t m);
  // The truncated remainder itself, negative for a negative draw.
  std::int32_t next_raw_modulo_signed(std::int32_t m);

  // A value between a and b, both included, by masked rejection. Spans above
  // 0x7FFFFFFE give the low bound XOR 0x80000000 without drawing.
  std::int32_t next_range_i32_inclusive(std::int32_t a, std::int32_t b);
  std::uint32_t next_range_u32_inclusive(std::uint32_t a, std::uint32_t b);

  // FNV-1a over disabled, the indices and the words (each as 8 little-endian
  // bytes), then the side stream's 8 bytes when present.
  std::uint64_t state() const;
  SimRngLogicalState logical_state() const;
  // Equal logical states and equal side streams; side_stream_base is ignored.
  bool same_state_as(const SimRng& other) const;

  std::uint8_t disabled() const { return disabled_; }
  void set_disabled(std::uint8_t disabled) { disabled_ = disabled; }
  std::int32_t index_a() const { return index_a_; }
  std::int32_t index_b() const { return index_b_; }
  const RngTable& table() const { return state_; }

  // Carried for the object pass, never read by the generator.
  std::optional<std::uint64_t> side_stream_base() const { return side_stream_base_; }
  void set_side_stream_base(std::optional<std::uint64_t> base) { side_stream_base_ = base; }
  // While present, every draw comes from this SplitMix64 state and the table
  // and indices stay as they are.
  std::optional<std::uint64_t> side_stream() const { return side_stream_; }
  void set_side_stream(std::optional<std::uint64_t> stream) { side_stream_ = stream; }

 private:
  SimRng(std::uint8_t disabled, std::int32_t index_a, std::int32_t index_b, const RngTable& table);
  std::uint32_t pick_within(std::uint32_t span);

  // Saved fields, in the order of the saved form.
  std::uint8_t disabled_ = 0;
  std::int32_t index_a_ = 0;             // 0..249, the word the next draw rewrites
  std::int32_t index_b_ = kIndexBStart;  // 0..249, the word mixed in
  RngTable state_{};
  // Never saved.
  std::optional<std::uint64_t> side_stream_base_;
  std::optional<std::uint64_t> side_stream_;
};

}  // namespace sim::rng
