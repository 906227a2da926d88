#pragma once

// A map's "Tubes" section read into raw rows and constructed into tubes as
// the engine does: five fixed fields, a path ended by -1 or by the engine's
// 100-step bound, and a native unique id taken per row between allocation
// and parsing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "map/tube_facts.h"

namespace rules::ini_parser {
class IniFile;
}

namespace map::tubes {

using tube_facts::TubeFact;

// One key of the section: its value (at most 511 bytes, trimmed) and its
// position in the section's key list.
struct RawTubeRecord {
  std::string text;
  std::size_t ordinal = 0;
  friend bool operator==(const RawTubeRecord&, const RawTubeRecord&) = default;
};

struct RawTubeSection {
  std::vector<RawTubeRecord> records;  // in key order; empty without the section

  static RawTubeSection from_ini(const rules::ini_parser::IniFile& ini);
};

struct ConstructedMapTube {
  TubeFact fact;  // source ExplicitMap
  std::size_t ordinal = 0;
  std::int32_t native_unique_id = 0;
  friend bool operator==(const ConstructedMapTube&, const ConstructedMapTube&) = default;
};

struct AllocatedTubeParseError {
  enum class Kind : std::uint8_t { MissingFixedFields = 0, PathRunsOutBeforeNativeStop = 1 };
  Kind kind = Kind::MissingFixedFields;
  std::size_t actual = 0;   // MissingFixedFields
  std::size_t minimum = 0;  // MissingFixedFields

  std::string message() const;
  friend bool operator==(const AllocatedTubeParseError&, const AllocatedTubeParseError&) = default;
};

struct TubeConstructionError {
  enum class Kind : std::uint8_t { AllocatedRowMalformed = 0, AllocationNull = 1 };
  Kind kind = Kind::AllocatedRowMalformed;
  std::size_t ordinal = 0;
  std::int32_t native_unique_id = 0;  // AllocatedRowMalformed
  AllocatedTubeParseError error;      // AllocatedRowMalformed

  std::string message() const;
  friend bool operator==(const TubeConstructionError&, const TubeConstructionError&) = default;
};

// Answers whether the engine's tube object for the row of that ordinal could
// be allocated.
using TubeAllocator = std::function<bool(std::size_t ordinal)>;
// The next native unique id.
using NativeIdSource = std::function<std::int32_t()>;

// Per row in order: allocate, take the id (consumed even when the row then
// fails), parse, append. The first failing row ends construction; the rows
// before it stay in the output.
std::expected<void, TubeConstructionError> construct_raw_tube_section(const RawTubeSection& section,
                                                                      std::vector<ConstructedMapTube>& output,
                                                                      const TubeAllocator& allocator,
                                                                      const NativeIdSource& native_ids);

enum class TubeReceiptError : std::uint8_t { NotConstructed = 0, AlreadyTaken = 1 };
std::string message(TubeReceiptError error);

// The world's holder of one map read's constructed tubes: Unconstructed,
// then Constructed (filled in place), then Taken (handed to the grid).
class NativeMapTubes {
 public:
  bool is_unconstructed() const { return std::holds_alternative<Unconstructed>(state_); }
  // The new, empty list of an Unconstructed holder, which becomes
  // Constructed. A second receipt for one map read is a broken invariant.
  std::vector<ConstructedMapTube>& install_receipt();
  // The constructed list; the holder becomes Taken. An Unconstructed or
  // Taken holder stays as it is.
  std::expected<std::vector<ConstructedMapTube>, TubeReceiptError> take_receipt();

 private:
  struct Unconstructed {};
  struct Taken {};
  std::variant<Unconstructed, std::vector<ConstructedMapTube>, Taken> state_;
};

}  // namespace map::tubes
