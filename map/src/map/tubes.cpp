/*
 * Turns the rows of [Tubes] into tube records and holds the result until it is taken. Rows are
 * first copied out as raw text with their positions, then constructed one by one: allocation, id,
 * parse, append. The holder moves one way through its states, so a list can be installed once and
 * taken once.
 */
#include "map/tubes.h"

#include <fmt/format.h>

#include "rules/ini_parser/file.h"
#include "rules/ini_parser/section.h"
#include "rules/ini_value.h"
#include "util/panic.h"

namespace map::tubes {

namespace {

constexpr std::size_t kFixedFields = 5;
// The token at this position ends a path whatever it holds: at most 99 steps.
constexpr std::size_t kPathBound = 104;
// The value buffer of the engine's read: 511 bytes and the terminator.
constexpr std::size_t kValueBuffer = 512;

// Keeps the low 16 bits, so out-of-range coordinates wrap: 65537 becomes 1 and -1 becomes 65535.
std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)); }

// For example "10,20,2,14,20,2,2,-1" gives entry (10, 20), direction 2, exit (14, 20) and the
// steps 2, 2. Tokens after the -1 are ignored.
std::expected<TubeFact, AllocatedTubeParseError> parse_row(std::string_view text) {
  const std::vector<std::int32_t> tokens = rules::ini_value::strtok(text, ",").collect_integers();
  if (tokens.size() < kFixedFields) {
    return std::unexpected(AllocatedTubeParseError{
        .kind = AllocatedTubeParseError::Kind::MissingFixedFields, .actual = tokens.size(), .minimum = kFixedFields});
  }
  TubeFact fact;
  fact.entry = {low16(tokens[0]), low16(tokens[1])};
  fact.direction = tokens[2];
  fact.exit = {low16(tokens[3]), low16(tokens[4])};
  fact.source = tube_facts::TubeSource::ExplicitMap;
  for (std::size_t i = kFixedFields;; ++i) {
    // This test comes first because the stop needs a real token, even at the bound. A row of 104
    // tokens without -1 fails, while one of 105 succeeds with the 99 steps at positions 5 to 103.
    if (i >= tokens.size()) {
      return std::unexpected(
          AllocatedTubeParseError{.kind = AllocatedTubeParseError::Kind::PathRunsOutBeforeNativeStop});
    }
    if (i == kPathBound) return fact;
    if (tokens[i] == -1) return fact;
    fact.path_steps.push_back(tokens[i]);
  }
}

}  // namespace

RawTubeSection RawTubeSection::from_ini(const rules::ini_parser::IniFile& ini) {
  RawTubeSection section;
  const rules::ini_parser::IniSection* tubes = ini.section("Tubes");
  if (tubes == nullptr) return section;
  std::size_t ordinal = 0;
  for (const std::string_view key : tubes->keys()) {
    // The ordinal advances for every key, including one with an empty value, so it matches the
    // position in the key list.
    section.records.push_back(RawTubeRecord{tubes->read_string(key, "", kValueBuffer), ordinal++});
  }
  return section;
}

std::string AllocatedTubeParseError::message() const {
  switch (kind) {
    case Kind::MissingFixedFields:
      return fmt::format("row has {} fields; at least {} are required before the path", actual, minimum);
    case Kind::PathRunsOutBeforeNativeStop:
      return "path runs out of fields before -1 or the native 100-iteration bound";
  }
  return {};
}

std::string TubeConstructionError::message() const {
  switch (kind) {
    case Kind::AllocatedRowMalformed:
      return fmt::format("[Tubes] source row {} failed after native ID {}: {}", ordinal, native_unique_id,
                         error.message());
    case Kind::AllocationNull:
      return fmt::format("[Tubes] source row {} allocation returned null before native ID assignment", ordinal);
  }
  return {};
}

std::expected<void, TubeConstructionError> construct_raw_tube_section(const RawTubeSection& section,
                                                                      std::vector<ConstructedMapTube>& output,
                                                                      const TubeAllocator& allocator,
                                                                      const NativeIdSource& native_ids) {
  for (const RawTubeRecord& row : section.records) {
    // Asked before an id is drawn, so a refused row uses none; the 0 in its error is only a
    // filler.
    if (!allocator(row.ordinal)) {
      return std::unexpected(TubeConstructionError{.kind = TubeConstructionError::Kind::AllocationNull,
                                                   .ordinal = row.ordinal,
                                                   .native_unique_id = 0,
                                                   .error = {}});
    }
    // Drawn before the parse because a malformed row must still use up an id and report it.
    // Parsing first would leave the source one id behind after such a row.
    const std::int32_t native_id = native_ids();
    auto fact = parse_row(row.text);
    if (!fact) {
      return std::unexpected(TubeConstructionError{.kind = TubeConstructionError::Kind::AllocatedRowMalformed,
                                                   .ordinal = row.ordinal,
                                                   .native_unique_id = native_id,
                                                   .error = fact.error()});
    }
    output.push_back(ConstructedMapTube{std::move(*fact), row.ordinal, native_id});
  }
  return {};
}

std::string message(TubeReceiptError error) {
  switch (error) {
    case TubeReceiptError::NotConstructed:
      return "the [Tubes] receipt was never constructed";
    case TubeReceiptError::AlreadyTaken:
      return "the [Tubes] receipt was already taken";
  }
  return {};
}

// The reference points into the holder's own state and is valid until the receipt is taken. Rows
// appended through it stay there even if construction later fails.
std::vector<ConstructedMapTube>& NativeMapTubes::install_receipt() {
  if (!is_unconstructed()) util::invariant_failed("one [Tubes] receipt per map read");
  return state_.emplace<std::vector<ConstructedMapTube>>();
}

std::expected<std::vector<ConstructedMapTube>, TubeReceiptError> NativeMapTubes::take_receipt() {
  if (is_unconstructed()) return std::unexpected(TubeReceiptError::NotConstructed);
  if (std::holds_alternative<Taken>(state_)) return std::unexpected(TubeReceiptError::AlreadyTaken);
  // The list must be moved out before the state changes, since assigning Taken destroys the vector
  // held there. An empty list is still a valid receipt, distinct from one never constructed.
  std::vector<ConstructedMapTube> list = std::move(std::get<std::vector<ConstructedMapTube>>(state_));
  state_ = Taken{};
  return list;
}

}  // namespace map::tubes
