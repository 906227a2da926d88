/*
 * Reads and writes the header at the front of a saved game and words the errors of a failed load.
 * Reading goes in stages: the short preamble is decoded first, its magic and versions are checked,
 * and only then is the longer header decoded in the form they call for. read_header accepts just
 * this build's layout, while read_metadata also takes older headers and converts them.
 * SnapshotError keeps its details as ready text, so message() only has to put them into a
 * sentence.
 */
#include "sim/snapshot/header.h"

#include <fmt/format.h>

#include "util/save_codec/entry_points.h"

namespace sim::snapshot::header {

namespace {

namespace save_codec = util::save_codec;

// The enum's value is used as an index, so kVariants must list the names in the order of the
// enumerators.
std::string_view variant_name(RulesCompatibility kind) {
  return util::save_codec::EnumForm<RulesCompatibility>::kVariants[static_cast<std::size_t>(kind)];
}

// A text quoted with its quote, backslash and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        // The cast keeps bytes of 0x80 and above out of this branch where char is signed; without
        // it they would be negative and count as below 0x20. They pass through unchanged, so UTF-8
        // text stays readable.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// Bytes left after the record are ignored, since a header or preamble is only the front of a
// longer body. A caller that needs the remainder has to call deserialize itself, as renamed_body
// does.
template <class T>
SnapshotResult<T> read_record(std::span<const std::uint8_t> body) {
  auto read = save_codec::deserialize<T>(body);
  if (!read) return std::unexpected(SnapshotError::deserialize_failed(read.error()));
  return std::move(read->value);
}

}  // namespace

// All three must hold: the envelope, the layout and the rules compatibility. The magic is not
// looked at here, so this answers only for a header whose magic was already checked.
bool GameSnapshotHeader::is_compatible(std::uint32_t build_layout) const {
  return envelope_version == kEnvelopeVersion && layout == build_layout &&
         rules::compatibility::matches_build(compatibility);
}

GameSnapshotHeader LegacyGameSnapshotHeader::to_header() const {
  GameSnapshotHeader header;
  header.product_magic = product_magic;
  header.envelope_version = envelope_version;
  // The older header's version word takes the place of the layout id, so is_compatible compares it
  // with the build's layout.
  header.layout = version;
  header.description = description;
  header.map_hash = map_hash;
  header.rules_hash = rules_hash;
  header.tick = tick;
  header.save_timestamp = save_timestamp;
  header.map_name = map_name;
  // The older form carries no compatibility field, so its saves count as retail.
  header.compatibility = RulesCompatibility::Retail;
  return header;
}

SnapshotError SnapshotError::unknown_saved_id(std::string saved_id_error) {
  SnapshotError e(Kind::UnknownSavedId);
  e.first_ = std::move(saved_id_error);
  return e;
}

// The magic is shown as a list of decimal numbers, as its bytes need not be printable: bytes 1, 2
// give "[1, 2]". Widening to unsigned makes them print as numbers, not characters.
SnapshotError SnapshotError::product_mismatch(const ProductMagic& found) {
  SnapshotError e(Kind::ProductMismatch);
  e.first_ = "[";
  for (std::size_t i = 0; i < found.size(); ++i)
    e.first_ += fmt::format("{}{}", i == 0 ? "" : ", ", unsigned{found[i]});
  e.first_ += "]";
  return e;
}

SnapshotError SnapshotError::envelope_version_mismatch(std::uint32_t found, std::uint32_t expected) {
  SnapshotError e(Kind::EnvelopeVersionMismatch);
  e.first_ = fmt::to_string(found);
  e.second_ = fmt::to_string(expected);
  return e;
}

// Layout ids are padded to eight hex digits, so 255 reads 0x000000ff and two ids line up when
// compared.
SnapshotError SnapshotError::layout_mismatch(std::uint32_t found, std::uint32_t expected) {
  SnapshotError e(Kind::LayoutMismatch);
  e.first_ = fmt::format("0x{:08x}", found);
  e.second_ = fmt::format("0x{:08x}", expected);
  return e;
}

SnapshotError SnapshotError::capability_mismatch(RulesCompatibility found, RulesCompatibility expected) {
  SnapshotError e(Kind::CapabilityMismatch);
  e.first_ = variant_name(found);
  e.second_ = variant_name(expected);
  return e;
}

// The 64-bit hashes are padded to sixteen hex digits.
SnapshotError SnapshotError::map_mismatch(std::uint64_t found, std::uint64_t expected) {
  SnapshotError e(Kind::MapMismatch);
  e.first_ = fmt::format("0x{:016x}", found);
  e.second_ = fmt::format("0x{:016x}", expected);
  return e;
}

// Both hash errors format their values alike, so this one is built as a map mismatch and then
// given its own kind.
SnapshotError SnapshotError::rules_mismatch(std::uint64_t found, std::uint64_t expected) {
  SnapshotError e = map_mismatch(found, expected);
  e.kind_ = Kind::RulesMismatch;
  return e;
}

SnapshotError SnapshotError::tick_metadata_mismatch(std::uint64_t header_tick, std::uint64_t simulation_tick) {
  SnapshotError e(Kind::TickMetadataMismatch);
  e.first_ = fmt::to_string(header_tick);
  e.second_ = fmt::to_string(simulation_tick);
  return e;
}

// The names are quoted and escaped, so an empty name, trailing spaces or a line break show up in
// the message.
SnapshotError SnapshotError::map_name_metadata_mismatch(std::string_view header_map_name,
                                                        std::string_view simulation_map_name) {
  SnapshotError e(Kind::MapNameMetadataMismatch);
  e.first_ = quoted(header_map_name);
  e.second_ = quoted(simulation_map_name);
  return e;
}

// Only the codec error's text is kept, so the SnapshotError does not depend on the codec error's
// lifetime.
SnapshotError SnapshotError::deserialize_failed(const save_codec::Error& error) {
  SnapshotError e(Kind::DeserializeFailed);
  e.first_ = error.message();
  return e;
}

// The switch has no default, which lets a compiler warn when a new kind is added without a text.
// Kinds built without details use neither stored string.
std::string SnapshotError::message() const {
  switch (kind_) {
    case Kind::MissingScenarioResources:
      return "save has no bound scenario resource inputs";
    case Kind::MissingLocalView:
      return "save has no retained local view";
    case Kind::InvalidModuleProjectilePath:
      return "invalid saved module projectile path";
    case Kind::InvalidRandomCursor:
      return "snapshot contains an invalid simulation random number cursor";
    case Kind::InvalidContinuation:
      return "snapshot map continuation does not match the saved scenario rules and authority";
    case Kind::UnknownSavedId:
      return fmt::format("snapshot names an unknown saved id: {}", first_);
    case Kind::ProductMismatch:
      return fmt::format("snapshot product identity {} is not a TILMARk save", first_);
    case Kind::EnvelopeVersionMismatch:
      return fmt::format("snapshot format version {} is incompatible with this build's version {}", first_, second_);
    case Kind::LayoutMismatch:
      return fmt::format("save layout {} does not match this build's {}", first_, second_);
    case Kind::CapabilityMismatch:
      return fmt::format("snapshot capability {} does not match this build's {}", first_, second_);
    case Kind::MapMismatch:
      return fmt::format("map hash {} does not match active map {}", first_, second_);
    case Kind::RulesMismatch:
      return fmt::format("rules hash {} does not match active rules {}", first_, second_);
    case Kind::TickMetadataMismatch:
      return fmt::format("snapshot header tick {} does not match serialized simulation tick {}", first_, second_);
    case Kind::MapNameMetadataMismatch:
      return fmt::format("snapshot header map name {} does not match serialized session map name {}", first_, second_);
    case Kind::DeserializeFailed:
      return fmt::format("deserialization failed: {}", first_);
  }
  // Reached only if kind_ holds a value outside the cases above.
  return {};
}

SnapshotResult<GameSnapshotPreamble> read_preamble(std::span<const std::uint8_t> body) {
  return read_record<GameSnapshotPreamble>(body);
}

// The checks run from the most general to the most specific, so a file of another kind is reported
// as such and not as a layout mismatch. The full header is decoded last, because its fields can be
// relied on only once the layout is known to match.
SnapshotResult<GameSnapshotHeader> read_header(std::span<const std::uint8_t> body, std::uint32_t build_layout) {
  auto preamble = read_preamble(body);
  if (!preamble) return std::unexpected(std::move(preamble.error()));
  if (preamble->product_magic != kProductMagic) {
    return std::unexpected(SnapshotError::product_mismatch(preamble->product_magic));
  }
  if (preamble->envelope_version != kEnvelopeVersion) {
    return std::unexpected(SnapshotError::envelope_version_mismatch(preamble->envelope_version, kEnvelopeVersion));
  }
  if (preamble->layout != build_layout) {
    return std::unexpected(SnapshotError::layout_mismatch(preamble->layout, build_layout));
  }
  return read_compatible_header(body);
}

// Checks the rules compatibility alone. The magic, envelope and layout must already have been
// checked, as read_header does before calling it.
SnapshotResult<GameSnapshotHeader> read_compatible_header(std::span<const std::uint8_t> body) {
  auto header = read_record<GameSnapshotHeader>(body);
  if (!header) return header;
  if (!rules::compatibility::matches_build(header->compatibility)) {
    return std::unexpected(SnapshotError::capability_mismatch(header->compatibility, RulesCompatibility::Retail));
  }
  return header;
}

// Describes a save without requiring that this build can load it: neither the layout nor the rules
// compatibility is compared with the build's. Use is_compatible on the result to learn that.
SnapshotResult<GameSnapshotHeader> read_metadata(std::span<const std::uint8_t> body) {
  auto preamble = read_preamble(body);
  if (!preamble) return std::unexpected(std::move(preamble.error()));
  if (preamble->product_magic != kProductMagic) {
    return std::unexpected(SnapshotError::product_mismatch(preamble->product_magic));
  }
  // Two header forms share the legacy envelope version, and the layout word tells them apart:
  // below kFirstCurrentLegacyWord it is the older form, which has to be converted.
  if (preamble->envelope_version == kLegacyEnvelopeVersion && preamble->layout < kFirstCurrentLegacyWord) {
    auto legacy = read_record<LegacyGameSnapshotHeader>(body);
    if (!legacy) return std::unexpected(std::move(legacy.error()));
    return legacy->to_header();
  }
  // A legacy envelope that gets here has a layout word at or above the limit, so it is read in the
  // same form as a current one.
  if (preamble->envelope_version == kLegacyEnvelopeVersion || preamble->envelope_version == kEnvelopeVersion) {
    return read_record<GameSnapshotHeader>(body);
  }
  return std::unexpected(SnapshotError::envelope_version_mismatch(preamble->envelope_version, kEnvelopeVersion));
}

// Decodes the header, changes its description and joins the new header to the untouched rest of
// the body. The header is written again as a whole because a description of another length moves
// every byte after it.
SnapshotResult<std::vector<std::uint8_t>> renamed_body(std::span<const std::uint8_t> body,
                                                       std::string_view description) {
  auto read = save_codec::deserialize<GameSnapshotHeader>(body);
  if (!read) return std::unexpected(SnapshotError::deserialize_failed(read.error()));
  read->value.description = std::string(description);
  auto bytes = write_header(read->value);
  if (!bytes) return std::unexpected(SnapshotError::deserialize_failed(bytes.error()));
  // The rest still points into the caller's body, which must stay alive until this copy is done.
  bytes->insert(bytes->end(), read->rest.begin(), read->rest.end());
  return std::move(*bytes);
}

std::expected<std::vector<std::uint8_t>, save_codec::Error> write_header(const GameSnapshotHeader& header) {
  return save_codec::serialize(header);
}

}  // namespace sim::snapshot::header
