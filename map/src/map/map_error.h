#pragma once

// The error of every map reader, each variant with its fixed message. It is
// a plain value: an inner error (the LZO decompressor's, say) shows only
// through the message text.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>

#include "util/lzo.h"

namespace map::map_error {

struct MapError {
  // [IsoMapPack5] is missing or its joined text is empty.
  struct MissingIsoMapPack {
    friend bool operator==(const MissingIsoMapPack&, const MissingIsoMapPack&) = default;
  };
  // A block of [IsoMapPack5] failed its budget check or did not decompress.
  struct Lzo {
    util::lzo::LzoError error;
    friend bool operator==(const Lzo&, const Lzo&) = default;
  };
  // The cell records of [IsoMapPack5] end inside a record.
  struct CellDataTruncated {
    std::size_t expected;
    std::size_t actual;
    friend bool operator==(const CellDataTruncated&, const CellDataTruncated&) = default;
  };
  using Variant = std::variant<MissingIsoMapPack, Lzo, CellDataTruncated>;

  Variant value;

  template <class V>
    requires std::constructible_from<Variant, V&&>
  MapError(V&& v) : value(std::forward<V>(v)) {}  // NOLINT(google-explicit-constructor)

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  template <class V>
  const V* get() const {
    return std::get_if<V>(&value);
  }

  std::string message() const;
  friend bool operator==(const MapError&, const MapError&) = default;
};

}  // namespace map::map_error
