#pragma once

// The beginning of a saved game: the preamble (the first three fields, which
// tell a save apart and name its body's layout), the header (the first ten,
// enough to list, check and rename a save without decoding the world) and
// the legacy header of saves of envelope version 1, with the errors of every
// snapshot entry point.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/compatibility.h"
#include "util/save_codec/error.h"

namespace sim::snapshot::header {

using rules::compatibility::RulesCompatibility;
using ProductMagic = std::array<std::uint8_t, 8>;

// "TILMARK" and a zero byte.
inline constexpr ProductMagic kProductMagic = {'T', 'I', 'L', 'M', 'A', 'R', 'K', 0};
inline constexpr std::uint32_t kEnvelopeVersion = 2;
inline constexpr std::uint32_t kLegacyEnvelopeVersion = 1;
// A version-1 body whose third word is below this holds a legacy header.
inline constexpr std::uint32_t kFirstCurrentLegacyWord = 459;

struct GameSnapshotPreamble {
  ProductMagic product_magic{};
  std::uint32_t envelope_version = 0;
  std::uint32_t layout = 0;

  static constexpr std::string_view kSavedName = "GameSnapshotPreamble";
  template <class V>
  void fields(V& v) {
    v.field("product_magic", product_magic);
    v.field("envelope_version", envelope_version);
    v.field("layout", layout);
  }
};

// The listing's fields, from the description to the map name: the header
// and the legacy header save them alike.
template <class V, class H>
void listing_fields(V& v, H& h) {
  v.field("description", h.description);
  v.field("map_hash", h.map_hash);
  v.field("rules_hash", h.rules_hash);
  v.field("tick", h.tick);
  v.field("save_timestamp", h.save_timestamp);
  v.field("map_name", h.map_name);
}

struct GameSnapshotHeader {
  ProductMagic product_magic = kProductMagic;
  std::uint32_t envelope_version = kEnvelopeVersion;
  std::uint32_t layout = 0;
  std::string description;
  std::uint64_t map_hash = 0;
  std::uint64_t rules_hash = 0;
  std::uint64_t tick = 0;
  std::uint64_t save_timestamp = 0;
  std::string map_name;
  RulesCompatibility compatibility = RulesCompatibility::Retail;

  // Envelope version 2, the build's layout and the retail rules; the magic
  // is not consulted.
  bool is_compatible(std::uint32_t build_layout) const;

  friend bool operator==(const GameSnapshotHeader&, const GameSnapshotHeader&) = default;

  static constexpr std::string_view kSavedName = "GameSnapshotHeader";
  template <class V>
  void fields(V& v) {
    v.field("product_magic", product_magic);
    v.field("envelope_version", envelope_version);
    v.field("layout", layout);
    listing_fields(v, *this);
    v.field("compatibility", compatibility);
  }
};

struct LegacyGameSnapshotHeader {
  ProductMagic product_magic = kProductMagic;
  std::uint32_t envelope_version = kLegacyEnvelopeVersion;
  std::uint32_t version = 0;
  std::string description;
  std::uint64_t map_hash = 0;
  std::uint64_t rules_hash = 0;
  std::uint64_t tick = 0;
  std::uint64_t save_timestamp = 0;
  std::string map_name;

  // The header it lists as: `layout` takes `version`, retail rules.
  GameSnapshotHeader to_header() const;

  static constexpr std::string_view kSavedName = "LegacyGameSnapshotHeader";
  template <class V>
  void fields(V& v) {
    v.field("product_magic", product_magic);
    v.field("envelope_version", envelope_version);
    v.field("version", version);
    listing_fields(v, *this);
  }
};

// The errors of the snapshot entry points, in their saved variant order.
class SnapshotError {
 public:
  enum class Kind : std::uint8_t {
    MissingScenarioResources,
    MissingLocalView,
    InvalidModuleProjectilePath,
    InvalidRandomCursor,
    InvalidContinuation,
    UnknownSavedId,
    ProductMismatch,
    EnvelopeVersionMismatch,
    LayoutMismatch,
    CapabilityMismatch,
    MapMismatch,
    RulesMismatch,
    TickMetadataMismatch,
    MapNameMetadataMismatch,
    DeserializeFailed,
  };

  static SnapshotError missing_scenario_resources() { return SnapshotError(Kind::MissingScenarioResources); }
  static SnapshotError missing_local_view() { return SnapshotError(Kind::MissingLocalView); }
  static SnapshotError invalid_module_projectile_path() { return SnapshotError(Kind::InvalidModuleProjectilePath); }
  static SnapshotError invalid_random_cursor() { return SnapshotError(Kind::InvalidRandomCursor); }
  static SnapshotError invalid_continuation() { return SnapshotError(Kind::InvalidContinuation); }
  static SnapshotError unknown_saved_id(std::string saved_id_error);
  static SnapshotError product_mismatch(const ProductMagic& found);
  static SnapshotError envelope_version_mismatch(std::uint32_t found, std::uint32_t expected);
  static SnapshotError layout_mismatch(std::uint32_t found, std::uint32_t expected);
  static SnapshotError capability_mismatch(RulesCompatibility found, RulesCompatibility expected);
  static SnapshotError map_mismatch(std::uint64_t found, std::uint64_t expected);
  static SnapshotError rules_mismatch(std::uint64_t found, std::uint64_t expected);
  static SnapshotError tick_metadata_mismatch(std::uint64_t header_tick, std::uint64_t simulation_tick);
  static SnapshotError map_name_metadata_mismatch(std::string_view header_map_name,
                                                  std::string_view simulation_map_name);
  static SnapshotError deserialize_failed(const util::save_codec::Error& error);

  Kind kind() const { return kind_; }
  std::string message() const;

 private:
  explicit SnapshotError(Kind kind) : kind_(kind) {}
  Kind kind_;
  // The message's arguments, already formatted.
  std::string first_;
  std::string second_;
};

template <class T>
using SnapshotResult = std::expected<T, SnapshotError>;

// The preamble at the start of a body.
SnapshotResult<GameSnapshotPreamble> read_preamble(std::span<const std::uint8_t> body);
// Identifies a save of this build: the magic, envelope version 2 and the
// build's layout, checked in that order; then the compatible header.
SnapshotResult<GameSnapshotHeader> read_header(std::span<const std::uint8_t> body, std::uint32_t build_layout);
// The header, whose rules must be the build's (retail).
SnapshotResult<GameSnapshotHeader> read_compatible_header(std::span<const std::uint8_t> body);
// The header for listing and conversion, a legacy header read as a header:
// the magic, then by envelope version.
SnapshotResult<GameSnapshotHeader> read_metadata(std::span<const std::uint8_t> body);
// The body with its header's description replaced; the bytes after the
// header are kept as they are.
SnapshotResult<std::vector<std::uint8_t>> renamed_body(std::span<const std::uint8_t> body,
                                                       std::string_view description);
// The header's bytes, which begin every saved game written with it.
std::expected<std::vector<std::uint8_t>, util::save_codec::Error> write_header(const GameSnapshotHeader& header);

}  // namespace sim::snapshot::header
