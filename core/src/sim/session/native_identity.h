#pragma once

// The retail engine's running count of unique numbers: every house, object,
// animation, projectile, particle and terrain object of a match takes the
// next one, and the entries of the map's tube section take theirs from a
// block reserved when the map is read.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "map/tubes.h"
#include "sim/session/scenario_session.h"
#include "util/save_codec/forms.h"

namespace sim::native_identity {

// The order is the saved variant index.
enum class NativeFreshIdPhase : std::uint8_t { PrefixSaved, MapReadReserved, BuildingPrefix };

struct NativeUniqueIdCursor {
  // The last id handed out.
  std::int32_t value = 0;
  // The value saved when the fresh prefix was complete.
  std::int32_t saved_after_fresh_prefix = 0;
  NativeFreshIdPhase phase = NativeFreshIdPhase::BuildingPrefix;

  // The next id; the value advances by one, wrapping.
  std::int32_t take_next() {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1);
    return value;
  }

  friend bool operator==(const NativeUniqueIdCursor&, const NativeUniqueIdCursor&) = default;

  static constexpr std::string_view kSavedName = "NativeUniqueIdCursor";
  template <class V>
  void fields(V& v) {
    v.field("value", value);
    v.field("saved_after_fresh_prefix", saved_after_fresh_prefix);
    v.field("phase", phase);
  }
};

enum class NativeIdentityError : std::uint8_t {
  AcceptedPrefixRequiresPreMapWorld,
  FreshPrefixNotFinished,
  FreshPrefixAlreadyFinished,
  MapReadReservationAlreadyApplied,
};

std::string_view message(NativeIdentityError error);
std::string_view debug_name(NativeIdentityError error);

using TubeConstructionError = ::map::tubes::TubeConstructionError;

class NativeMapTubeConstructionError {
 public:
  enum class Kind : std::uint8_t {
    MissingFreshCursor,
    ReceiptAlreadyInstalled,
    ReceiptNotConstructed,
    ReceiptAlreadyBound,
    Identity,
    Tube,
  };

  static NativeMapTubeConstructionError of(Kind kind) { return NativeMapTubeConstructionError(kind, {}); }
  static NativeMapTubeConstructionError identity(NativeIdentityError error) {
    return NativeMapTubeConstructionError(Kind::Identity, error);
  }
  static NativeMapTubeConstructionError tube(TubeConstructionError error) {
    return NativeMapTubeConstructionError(Kind::Tube, std::move(error));
  }

  Kind kind() const { return kind_; }
  std::string message() const;
  // The variant name, with the held error in parentheses.
  std::string debug() const;

  friend bool operator==(const NativeMapTubeConstructionError&, const NativeMapTubeConstructionError&) = default;

 private:
  NativeMapTubeConstructionError(Kind kind,
                                 std::variant<std::monostate, NativeIdentityError, TubeConstructionError> held)
      : kind_(kind), held_(std::move(held)) {}

  Kind kind_;
  std::variant<std::monostate, NativeIdentityError, TubeConstructionError> held_;
};

// What `install_accepted_native_id_prefix` asks of the world: whether it is
// still before its map and house construction (no houses, frame counters 0,
// no entities).
struct PreMapWorld {
  bool houses_empty = false;
  bool frame_counters_zero = false;
  bool entities_empty = false;
};

// Installs a prefix the match's peers or its replay agreed on; only a world
// before its map and houses, with a cursor in PrefixSaved, takes one.
std::expected<void, NativeIdentityError> install_accepted_native_id_prefix(std::optional<NativeUniqueIdCursor>& cursor,
                                                                           const PreMapWorld& world,
                                                                           std::int32_t prefix);

// The cursor's value; none without a cursor.
std::optional<std::int32_t> native_identity_cursor(const std::optional<NativeUniqueIdCursor>& cursor);
// The saved prefix once the map read has reserved its block; none otherwise.
std::optional<std::int32_t> native_identity_prefix_checkpoint(const std::optional<NativeUniqueIdCursor>& cursor);

// 0 for a network match (Lan or Ruv) of more than one player; none otherwise.
std::optional<std::int32_t> network_native_id_prefix(scenario_session::ScenarioGameMode mode,
                                                     std::uint32_t player_count);

// The next id for a map object.
std::expected<std::int32_t, NativeMapTubeConstructionError> next_native_load_id(
    std::optional<NativeUniqueIdCursor>& cursor);

// The map side of the tube construction: the world's tube state and the
// map's [Tubes] section.
class MapTubesHost {
 public:
  virtual ~MapTubesHost() = default;
  // Whether the world's tubes are still unconstructed.
  virtual bool tubes_unconstructed() const = 0;
  // Reads the map's raw tube section, installs its receipt in the world's
  // tube state and constructs the tubes, admitting every entry and taking
  // each admitted entry's id from `allocate_id`, in the section's entry
  // order. The receipt stays installed when the construction fails.
  virtual std::expected<void, TubeConstructionError> construct_tubes(
      const std::function<std::int32_t()>& allocate_id) = 0;

  enum class Take : std::uint8_t { Taken, NotConstructed, AlreadyTaken };
  // Hands the constructed receipt to the terrain grid, once.
  virtual Take take_receipt() = 0;
};

// Hands over the receipt that `construct_native_map_tubes` installed.
std::expected<void, NativeMapTubeConstructionError> take_native_map_tubes_receipt(MapTubesHost& tubes);

// Reserves the map-read block (the saved prefix + 10000) and builds the
// map's tubes with ids from just past it. The reservation stays in place
// when the tube construction fails.
std::expected<void, NativeMapTubeConstructionError> construct_native_map_tubes(
    MapTubesHost& tubes, std::optional<NativeUniqueIdCursor>& cursor);

}  // namespace sim::native_identity

template <>
struct util::save_codec::EnumForm<sim::native_identity::NativeFreshIdPhase> {
  static constexpr std::string_view kName = "NativeFreshIdPhase";
  static constexpr std::array<std::string_view, 3> kVariants = {"PrefixSaved", "MapReadReserved", "BuildingPrefix"};
};
