#pragma once

// A small per-frame record of easily compared world values, written one
// JSON object a line, so that two runs can be compared frame by frame
// outside the program. Switched on by the environment variable
// "TILMARK_PARITY_DIGEST", which names the output file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/entity_store.h"
#include "util/io_error.h"

namespace sim::parity_digest {

inline constexpr std::string_view kEnvironmentVariable = "TILMARK_PARITY_DIGEST";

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

class ParityDigestSink {
 public:
  ParityDigestSink(ParityDigestSink&& other) noexcept;
  ParityDigestSink& operator=(ParityDigestSink&& other) noexcept;
  ParityDigestSink(const ParityDigestSink&) = delete;
  ParityDigestSink& operator=(const ParityDigestSink&) = delete;
  ~ParityDigestSink();

  // None when the variable is absent, not valid UTF-8, or empty once white
  // space is trimmed; otherwise `create` on the trimmed value.
  static std::optional<std::expected<ParityDigestSink, util::IoError>> from_env();
  // Creates the missing parent folders, then creates the file, or appends to
  // it when it is an existing regular file; never truncates. A symbolic link
  // or any other kind of file at the path is an error.
  static std::expected<ParityDigestSink, util::IoError> create(const std::filesystem::path& path);

  // Appends one line and flushes it; the count grows only on success.
  std::expected<void, util::IoError> write(const ParityDigest& record);

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t records_written() const { return records_; }

 private:
  ParityDigestSink(int fd, std::filesystem::path path);
  std::expected<void, util::IoError> flush();

  int fd_ = -1;
  std::filesystem::path path_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t records_ = 0;
};

}  // namespace sim::parity_digest
