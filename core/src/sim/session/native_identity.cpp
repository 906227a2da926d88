/*
 * Moves a unique-number cursor through its load phases and reports each refused step as a typed
 * error. An agreed prefix may replace the saved one while the cursor is in PrefixSaved; building
 * the tubes then reserves the map-read block and moves it to MapReadReserved. Tubes and later map
 * objects draw from the same cursor, so the order of calls decides which number each one gets. The
 * tube receipt is handed over in a separate step after construction.
 */
#include "sim/session/native_identity.h"

#include <fmt/format.h>

namespace sim::native_identity {

std::string_view message(NativeIdentityError error) {
  switch (error) {
    case NativeIdentityError::AcceptedPrefixRequiresPreMapWorld:
      return "accepted native-ID prefix must be installed before map and House construction";
    case NativeIdentityError::FreshPrefixNotFinished:
      return "fresh native-ID prefix has not reached its saved Resize checkpoint";
    case NativeIdentityError::FreshPrefixAlreadyFinished:
      return "fresh native-ID prefix was already finished";
    case NativeIdentityError::MapReadReservationAlreadyApplied:
      return "fresh native-ID map-read reservation was already applied";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "";
}

std::string_view debug_name(NativeIdentityError error) {
  switch (error) {
    case NativeIdentityError::AcceptedPrefixRequiresPreMapWorld:
      return "AcceptedPrefixRequiresPreMapWorld";
    case NativeIdentityError::FreshPrefixNotFinished:
      return "FreshPrefixNotFinished";
    case NativeIdentityError::FreshPrefixAlreadyFinished:
      return "FreshPrefixAlreadyFinished";
    case NativeIdentityError::MapReadReservationAlreadyApplied:
      return "MapReadReservationAlreadyApplied";
  }
  return "";
}

// The Identity and Tube cases need held_ to contain the matching error, or std::get throws. The
// identity and tube factories set both together; of stores no error and so suits only the other
// kinds.
std::string NativeMapTubeConstructionError::message() const {
  switch (kind_) {
    case Kind::MissingFreshCursor:
      return "fresh Simulation has no native-ID cursor installed";
    case Kind::ReceiptAlreadyInstalled:
      return "fresh Simulation already owns a raw [Tubes] receipt";
    case Kind::ReceiptNotConstructed:
      return "fresh Simulation has not constructed its raw [Tubes] receipt";
    case Kind::ReceiptAlreadyBound:
      return "fresh Simulation raw [Tubes] receipt was already bound";
    case Kind::Identity:
      return std::string(native_identity::message(std::get<NativeIdentityError>(held_)));
    case Kind::Tube:
      return std::get<TubeConstructionError>(held_).message();
  }
  return "";
}

// Wrapped errors show what they hold, as in Identity(FreshPrefixNotFinished); a tube error is
// shown by its message text.
std::string NativeMapTubeConstructionError::debug() const {
  switch (kind_) {
    case Kind::MissingFreshCursor:
      return "MissingFreshCursor";
    case Kind::ReceiptAlreadyInstalled:
      return "ReceiptAlreadyInstalled";
    case Kind::ReceiptNotConstructed:
      return "ReceiptNotConstructed";
    case Kind::ReceiptAlreadyBound:
      return "ReceiptAlreadyBound";
    case Kind::Identity:
      return fmt::format("Identity({})", debug_name(std::get<NativeIdentityError>(held_)));
    case Kind::Tube:
      return fmt::format("Tube({})", std::get<TubeConstructionError>(held_).message());
  }
  return "";
}

std::expected<void, NativeIdentityError> install_accepted_native_id_prefix(std::optional<NativeUniqueIdCursor>& cursor,
                                                                           const PreMapWorld& world,
                                                                           std::int32_t prefix) {
  const bool pre_map = world.houses_empty && world.frame_counters_zero && world.entities_empty;
  // The cursor is tested before its phase is read. A missing cursor, a wrong phase and a world
  // already under construction all give the same error, and the cursor is left as it was.
  if (!pre_map || !cursor || cursor->phase != NativeFreshIdPhase::PrefixSaved) {
    return std::unexpected(NativeIdentityError::AcceptedPrefixRequiresPreMapWorld);
  }
  // Both values are set because they have different readers: take_next continues from value, while
  // the map-read block is counted from the saved prefix. Setting only one would leave the other on
  // the local count.
  cursor->value = prefix;
  cursor->saved_after_fresh_prefix = prefix;
  return {};
}

std::optional<std::int32_t> native_identity_cursor(const std::optional<NativeUniqueIdCursor>& cursor) {
  if (!cursor) return std::nullopt;
  return cursor->value;
}

// Returns the saved prefix and not the running value: with prefix 0 the checkpoint stays 0 while
// the reservation moves value to 10000.
std::optional<std::int32_t> native_identity_prefix_checkpoint(const std::optional<NativeUniqueIdCursor>& cursor) {
  if (!cursor || cursor->phase != NativeFreshIdPhase::MapReadReserved) return std::nullopt;
  return cursor->saved_after_fresh_prefix;
}

std::optional<std::int32_t> network_native_id_prefix(scenario_session::ScenarioGameMode mode,
                                                     std::uint32_t player_count) {
  using scenario_session::ScenarioGameMode;
  const bool network = mode == ScenarioGameMode::Lan || mode == ScenarioGameMode::Ruv;
  // Here 0 is a real prefix to install, distinct from the empty result; a network match with a
  // single player gets the empty one.
  if (network && player_count > 1) return 0;
  return std::nullopt;
}

// Advances the caller's cursor on each success and does not look at its phase, so calling it
// earlier or more often shifts the numbers that follow.
std::expected<std::int32_t, NativeMapTubeConstructionError> next_native_load_id(
    std::optional<NativeUniqueIdCursor>& cursor) {
  if (!cursor)
    return std::unexpected(
        NativeMapTubeConstructionError::of(NativeMapTubeConstructionError::Kind::MissingFreshCursor));
  return cursor->take_next();
}

std::expected<void, NativeMapTubeConstructionError> construct_native_map_tubes(
    MapTubesHost& tubes, std::optional<NativeUniqueIdCursor>& cursor) {
  using Kind = NativeMapTubeConstructionError::Kind;
  // All the refusals come before the first write, so a call they turn away leaves the cursor
  // unchanged.
  if (!tubes.tubes_unconstructed())
    return std::unexpected(NativeMapTubeConstructionError::of(Kind::ReceiptAlreadyInstalled));
  if (!cursor) return std::unexpected(NativeMapTubeConstructionError::of(Kind::MissingFreshCursor));
  switch (cursor->phase) {
    case NativeFreshIdPhase::BuildingPrefix:
      return std::unexpected(NativeMapTubeConstructionError::identity(NativeIdentityError::FreshPrefixNotFinished));
    case NativeFreshIdPhase::MapReadReserved:
      return std::unexpected(
          NativeMapTubeConstructionError::identity(NativeIdentityError::MapReadReservationAlreadyApplied));
    case NativeFreshIdPhase::PrefixSaved:
      break;
  }
  // Counted from the saved prefix, so numbers taken since the save do not move the block: with 250
  // saved and value at 260, value becomes 10250 and the first tube gets 10251. The unsigned sum
  // wraps at the top of the range where a signed one would overflow.
  cursor->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(cursor->saved_after_fresh_prefix) + 10000);
  // Set before the tubes are built, so a failed build cannot lead to a second reservation.
  cursor->phase = NativeFreshIdPhase::MapReadReserved;
  // A reference and not a copy: the numbers the tubes take advance the caller's cursor, and
  // next_native_load_id carries on after the last of them.
  NativeUniqueIdCursor& reserved = *cursor;
  if (auto built = tubes.construct_tubes([&reserved] { return reserved.take_next(); }); !built) {
    return std::unexpected(NativeMapTubeConstructionError::tube(std::move(built.error())));
  }
  return {};
}

std::expected<void, NativeMapTubeConstructionError> take_native_map_tubes_receipt(MapTubesHost& tubes) {
  using Kind = NativeMapTubeConstructionError::Kind;
  // The host keeps track of whether the receipt was built or already taken; this only maps its
  // answer to an error.
  switch (tubes.take_receipt()) {
    case MapTubesHost::Take::Taken:
      return {};
    case MapTubesHost::Take::NotConstructed:
      return std::unexpected(NativeMapTubeConstructionError::of(Kind::ReceiptNotConstructed));
    case MapTubesHost::Take::AlreadyTaken:
      return std::unexpected(NativeMapTubeConstructionError::of(Kind::ReceiptAlreadyBound));
  }
  return {};
}

}  // namespace sim::native_identity
