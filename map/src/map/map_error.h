#pragma once

// The error of every map reader, each variant with its fixed message. It is
// a plain value: an inner error (the INI reader's, the LZO decompressor's,
// the asset store's) shows only through the message text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/error.h"
#include "util/lzo.h"
#include "util/variant_error.h"

namespace map::map_error {

// The fixed reasons of InvalidTransferContent.
inline constexpr std::string_view kBinaryControlBytes = "INI contains binary control bytes";
inline constexpr std::string_view kSeedMustBePlaintext = "seed must be plaintext INI";
inline constexpr std::string_view kAmbiguousMixMember = "Ambiguous MIX map member";
inline constexpr std::string_view kNotMapDescription = "MIX member is not a map description";
inline constexpr std::string_view kUnrelatedMetadata = "Unrelated MIX metadata section";

struct MapErrorKinds {
  // The INI reader refused the text; `message` is its error's text.
  struct Ini {
    std::string message;
    friend bool operator==(const Ini&, const Ini&) = default;
  };
  struct MissingSection {
    std::string name;
    friend bool operator==(const MissingSection&, const MissingSection&) = default;
  };
  // [IsoMapPack5] is missing or its joined text is empty.
  struct MissingIsoMapPack {
    friend bool operator==(const MissingIsoMapPack&, const MissingIsoMapPack&) = default;
  };
  struct Base64 {
    std::string message;
    friend bool operator==(const Base64&, const Base64&) = default;
  };
  // A block of [IsoMapPack5] failed its budget check or did not decompress.
  struct Lzo {
    util::lzo::LzoError error;
    friend bool operator==(const Lzo&, const Lzo&) = default;
  };
  // The asset store or archive reader refused the bytes.
  struct Asset {
    std::string message;
    friend bool operator==(const Asset&, const Asset&) = default;
  };
  struct InvalidDimensions {
    std::uint32_t width;
    std::uint32_t height;
    friend bool operator==(const InvalidDimensions&, const InvalidDimensions&) = default;
  };
  // The cell records of [IsoMapPack5] end inside a record.
  struct CellDataTruncated {
    std::size_t expected;
    std::size_t actual;
    friend bool operator==(const CellDataTruncated&, const CellDataTruncated&) = default;
  };
  struct CellDataTooLarge {
    std::size_t actual;
    std::size_t maximum;
    friend bool operator==(const CellDataTooLarge&, const CellDataTooLarge&) = default;
  };
  struct TilesetRegistryTooLarge {
    std::size_t attempted;
    std::size_t maximum;
    friend bool operator==(const TilesetRegistryTooLarge&, const TilesetRegistryTooLarge&) = default;
  };
  struct TilesetOrdinalOverflow {
    std::uint32_t ordinal;
    std::uint32_t maximum;
    friend bool operator==(const TilesetOrdinalOverflow&, const TilesetOrdinalOverflow&) = default;
  };
  // An archive needs more members or bytes examined than the budget allows.
  struct WrappedMapWorkLimit {
    friend bool operator==(const WrappedMapWorkLimit&, const WrappedMapWorkLimit&) = default;
  };
  // Bytes from a peer that are not acceptable map content; `reason` is one
  // of the fixed reasons above.
  struct InvalidTransferContent {
    std::string reason;
    friend bool operator==(const InvalidTransferContent&, const InvalidTransferContent&) = default;
  };
  struct Io {
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };
  // An include directive that does not resolve inside the map's own archive.
  struct IncludeRefused {
    std::string message;
    friend bool operator==(const IncludeRefused&, const IncludeRefused&) = default;
  };
  using Variant = std::variant<Ini, MissingSection, MissingIsoMapPack, Base64, Lzo, Asset, InvalidDimensions,
                               CellDataTruncated, CellDataTooLarge, TilesetRegistryTooLarge, TilesetOrdinalOverflow,
                               WrappedMapWorkLimit, InvalidTransferContent, Io, IncludeRefused>;
};

struct MapError : util::VariantError<MapErrorKinds> {
  using VariantError::VariantError;

  std::string message() const;
  friend bool operator==(const MapError&, const MapError&) = default;
};

// The error as a general one whose text is the message.
util::Error to_error(const MapError& error);

}  // namespace map::map_error
