#pragma once

// Where a loaded map's bytes came from: a loose file, an archive member, the
// built-in map, a random map made from a seed, or only a label; for real
// bytes also their length and SHA-256 (64 lower-case hex digits), the
// physical identity by which peers, replays and pictures recognise a map.
//
// Saved games and diagnostic manifests carry the record as JSON members of
// an enclosing object: "kind" ("loose", "mix", "bundled", "generated",
// "legacy_fallback") and the variant's fields. A cache lease is never
// written, so a record read back holds none.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "map/source/cache.h"
#include "util/error.h"

namespace map::source {

// The seed file a random map was generated from, as consumed.
struct GeneratedSeedSource {
  std::filesystem::path path;
  std::uint64_t payload_len = 0;
  std::string source_sha256;

  // The path and the length and digest of exactly the bytes the generator
  // read.
  static GeneratedSeedSource from_consumed_bytes(std::filesystem::path path, std::span<const std::uint8_t> bytes);

  friend bool operator==(const GeneratedSeedSource&, const GeneratedSeedSource&) = default;
};

struct PhysicalIdentity {
  std::uint64_t payload_len = 0;
  std::string_view source_sha256;  // borrowed from the record

  friend bool operator==(const PhysicalIdentity&, const PhysicalIdentity&) = default;
};

struct LoadedMapSource {
  struct Loose {
    std::filesystem::path path;
    std::uint64_t payload_len = 0;
    std::string source_sha256;
    cache::CacheLease cache_lease;  // shared by copies; never compared

    friend bool operator==(const Loose&, const Loose&) = default;
  };
  struct Mix {
    std::string logical_name;
    std::string source_archive;
    std::int32_t entry_id = 0;  // the 32-bit MIX id, as its signed bits
    std::uint64_t payload_len = 0;
    std::string source_sha256;

    friend bool operator==(const Mix&, const Mix&) = default;
  };
  struct Bundled {
    std::string logical_name;
    std::uint64_t payload_len = 0;
    std::string source_sha256;

    friend bool operator==(const Bundled&, const Bundled&) = default;
  };
  struct Generated {
    std::string seed_name;
    std::optional<GeneratedSeedSource> seed_source;  // none: the generator ran on its defaults

    friend bool operator==(const Generated&, const Generated&) = default;
  };
  struct LegacyFallback {
    std::string label;

    friend bool operator==(const LegacyFallback&, const LegacyFallback&) = default;
  };

  // In this order: the numeric form of the JSON tag counts in it.
  using Variant = std::variant<Loose, Mix, Bundled, Generated, LegacyFallback>;
  Variant value;

  // True for Loose, Mix and Bundled.
  bool is_authored() const;
  // The length and digest of the bytes (of the seed file for Generated);
  // none for LegacyFallback and for Generated without a seed source.
  std::optional<PhysicalIdentity> physical_identity() const;
  // The variant's name and its fields by name, lease included.
  std::string debug_text() const;

  // Same variant and equal fields; paths compare by their components.
  friend bool operator==(const LoadedMapSource&, const LoadedMapSource&) = default;
};

// Appends the record's members to `object` in the saved games' order ("kind"
// first). Fails for a text or seed path that is not valid UTF-8.
util::Result<void> write_json_members(const LoadedMapSource& source, nlohmann::ordered_json& object);
// The record alone as compact JSON text.
util::Result<std::string> to_json_text(const LoadedMapSource& source);
// The record as a value tree with sorted keys (diagnostic manifests).
util::Result<nlohmann::json> to_json_value(const LoadedMapSource& source);

// Reads the record from the members of the JSON object in `text`. Keys the
// variant does not know are ignored; a known key given twice, a missing
// required key or a value of the wrong type or range is an error.
util::Result<LoadedMapSource> from_json_text(std::string_view text);

}  // namespace map::source
