/*
 * Renders an asset error as text and exposes its underlying I/O cause. The display form and the
 * debug form each visit the same variant with one handler per alternative, chosen by type, so the
 * order of the handlers does not matter. An alternative added to the variant needs a handler in
 * both visits, or the code does not compile. Each handler has to return a std::string, since a
 * visit needs one common result type.
 */
#include "assets/error.h"

#include <fmt/format.h>

#include "util/overloaded.h"
#include "util/quoted.h"

namespace assets {

// Builds a sentence from the fields of the held alternative, with names and reasons inserted as
// stored, without quoting. The Io text already contains the cause's own message, so printing
// source() beside it repeats that part.
std::string AssetError::message() const {
  using E = AssetError;
  return std::visit(
      util::overloaded::Overloaded{
          [](const E::Io& e) { return fmt::format("IO error reading asset file: {}", e.error.message()); },
          [](const E::ReadLimitExceeded& e) {
            // With maximum 100 and actual 150 this reads "Asset exceeds 100-byte read limit
            // (observed 150 bytes)".
            return fmt::format("Asset exceeds {}-byte read limit (observed {} bytes)", e.maximum, e.actual);
          },
          [](const E::AmbiguousLooseName& e) {
            return fmt::format("The selected mod has multiple spellings of {}; keep only one copy", e.name);
          },
          [](const E::InvalidPalSize& e) {
            return fmt::format("Invalid PAL file: expected {} bytes, got {}", e.expected, e.actual);
          },
          [](const E::InvalidShpHeader& e) { return fmt::format("Invalid SHP file header: {}", e.reason); },
          [](const E::ShpFrameOutOfRange& e) {
            // Both numbers are printed as stored, so index 12 with count 12 reads "SHP frame index
            // 12 out of range (file has 12 frames)".
            return fmt::format("SHP frame index {} out of range (file has {} frames)", e.index, e.count);
          },
          [](const E::ParseError& e) { return fmt::format("Parse error in {} file: {}", e.format, e.detail); },
          [](const E::InvalidMixHeader& e) { return fmt::format("Invalid MIX archive: {}", e.reason); },
          [](const E::MixDecryptionError& e) { return fmt::format("MIX decryption failed: {}", e.reason); },
          [](const E::AssetNotFound& e) { return fmt::format("Asset not found: {}", e.name); },
          [](const E::InvalidTmpFile& e) { return fmt::format("Invalid TMP file: {}", e.reason); },
          [](const E::TmpTileOutOfRange& e) {
            return fmt::format("TMP tile index {} out of range (template has {} cells)", e.index, e.count);
          },
          [](const E::InvalidVxlFile& e) { return fmt::format("Invalid VXL file: {}", e.reason); },
          [](const E::InvalidHvaFile& e) { return fmt::format("Invalid HVA file: {}", e.reason); },
          [](const E::BinkError& e) { return fmt::format("Bink error: {}", e.reason); },
          [](const E::BinkFrameOutOfRange& e) {
            return fmt::format("Bink frame index {} out of range (file has {} frames)", e.index, e.count);
          },
          [](const E::BinkAudioError& e) { return fmt::format("Bink audio error: {}", e.reason); },
          [](const E::WebmMovieError& e) { return fmt::format("WebM movie error: {}", e.reason); },
      },
      value);
}

// Writes the alternative's name and fields in declaration order, with strings passed through the
// quoting helper and numbers left plain. Io differs: it has no field name and shows the cause's
// message unquoted in parentheses.
std::string AssetError::debug() const {
  using E = AssetError;
  // Taking the address into an auto variable requires this function to have no overloads.
  const auto quoted = &util::quoted::debug;
  // Shared by the alternatives whose only field is a reason. The name is typed by hand at each
  // call, so renaming a type means changing its string here as well.
  auto reason = [&](std::string_view name, const std::string& r) {
    return fmt::format("{} {{ reason: {} }}", name, quoted(r));
  };
  return std::visit(
      util::overloaded::Overloaded{
          [](const E::Io& e) { return fmt::format("Io({})", e.error.message()); },
          [](const E::ReadLimitExceeded& e) {
            // Doubled braces are fmt's escape for literal ones: 100 and 150 give
            // `ReadLimitExceeded { maximum: 100, actual: 150 }`.
            return fmt::format("ReadLimitExceeded {{ maximum: {}, actual: {} }}", e.maximum, e.actual);
          },
          [&](const E::AmbiguousLooseName& e) {
            return fmt::format("AmbiguousLooseName {{ name: {} }}", quoted(e.name));
          },
          [](const E::InvalidPalSize& e) {
            return fmt::format("InvalidPalSize {{ expected: {}, actual: {} }}", e.expected, e.actual);
          },
          [&](const E::InvalidShpHeader& e) { return reason("InvalidShpHeader", e.reason); },
          [](const E::ShpFrameOutOfRange& e) {
            return fmt::format("ShpFrameOutOfRange {{ index: {}, count: {} }}", e.index, e.count);
          },
          [&](const E::ParseError& e) {
            // The two strings are quoted separately, which keeps the border between format and
            // detail visible.
            return fmt::format("ParseError {{ format: {}, detail: {} }}", quoted(e.format), quoted(e.detail));
          },
          [&](const E::InvalidMixHeader& e) { return reason("InvalidMixHeader", e.reason); },
          [&](const E::MixDecryptionError& e) { return reason("MixDecryptionError", e.reason); },
          [&](const E::AssetNotFound& e) { return fmt::format("AssetNotFound {{ name: {} }}", quoted(e.name)); },
          [&](const E::InvalidTmpFile& e) { return reason("InvalidTmpFile", e.reason); },
          [](const E::TmpTileOutOfRange& e) {
            return fmt::format("TmpTileOutOfRange {{ index: {}, count: {} }}", e.index, e.count);
          },
          [&](const E::InvalidVxlFile& e) { return reason("InvalidVxlFile", e.reason); },
          [&](const E::InvalidHvaFile& e) { return reason("InvalidHvaFile", e.reason); },
          [&](const E::BinkError& e) { return reason("BinkError", e.reason); },
          [](const E::BinkFrameOutOfRange& e) {
            return fmt::format("BinkFrameOutOfRange {{ index: {}, count: {} }}", e.index, e.count);
          },
          [&](const E::BinkAudioError& e) { return reason("BinkAudioError", e.reason); },
          [&](const E::WebmMovieError& e) { return reason("WebmMovieError", e.reason); },
      },
      value);
}

std::optional<util::IoError> AssetError::source() const {
  // get gives a null pointer when another alternative is held, so the result is then empty.
  // Otherwise the caller receives a copy and this error keeps its own.
  if (const auto* io = get<Io>()) return io->error;
  return std::nullopt;
}

}  // namespace assets
