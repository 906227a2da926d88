#pragma once

// AssetError: the one error of the asset store and of the art and media
// readers. Variants are declared in a fixed order; their messages are
// observable (logs and user-facing failure chains).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "util/io_error.h"

namespace assets {

struct AssetError {
  struct Io {
    util::IoError error;
  };
  struct ReadLimitExceeded {
    std::uint64_t maximum;
    std::uint64_t actual;
  };
  struct AmbiguousLooseName {
    std::string name;
  };
  struct InvalidPalSize {
    std::uint64_t expected;
    std::uint64_t actual;
  };
  struct InvalidShpHeader {
    std::string reason;
  };
  struct ShpFrameOutOfRange {
    std::uint16_t index;
    std::uint16_t count;
  };
  struct ParseError {
    std::string format;
    std::string detail;
  };
  struct InvalidMixHeader {
    std::string reason;
  };
  struct MixDecryptionError {
    std::string reason;
  };
  struct AssetNotFound {
    std::string name;
  };
  struct InvalidTmpFile {
    std::string reason;
  };
  struct TmpTileOutOfRange {
    std::uint64_t index;
    std::uint64_t count;
  };
  struct InvalidVxlFile {
    std::string reason;
  };
  struct InvalidHvaFile {
    std::string reason;
  };
  struct BinkError {
    std::string reason;
  };
  struct BinkFrameOutOfRange {
    std::uint64_t index;
    std::uint64_t count;
  };
  struct BinkAudioError {
    std::string reason;
  };
  struct WebmMovieError {
    std::string reason;
  };

  using Variant =
      std::variant<Io, ReadLimitExceeded, AmbiguousLooseName, InvalidPalSize, InvalidShpHeader, ShpFrameOutOfRange,
                   ParseError, InvalidMixHeader, MixDecryptionError, AssetNotFound, InvalidTmpFile, TmpTileOutOfRange,
                   InvalidVxlFile, InvalidHvaFile, BinkError, BinkFrameOutOfRange, BinkAudioError, WebmMovieError>;

  Variant value;

  template <class V>
    requires std::constructible_from<Variant, V&&>
  AssetError(V&& v) : value(std::forward<V>(v)) {}          // NOLINT(google-explicit-constructor)
  AssetError(util::IoError e) : value(Io{std::move(e)}) {}  // NOLINT(google-explicit-constructor)

  // Shorthands for the variants most readers build.
  static AssetError parse(std::string format, std::string detail) {
    return ParseError{std::move(format), std::move(detail)};
  }

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value);
  }

  // The display form of the variant's table text.
  std::string message() const;
  // The variant's name and its named fields, e.g.
  // `ShpFrameOutOfRange { index: 12, count: 12 }`.
  std::string debug() const;
  // The underlying cause: the I/O error of Io, nothing otherwise.
  std::optional<util::IoError> source() const;
};

}  // namespace assets
