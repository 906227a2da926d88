/*
 * Checks how native IDs are handed out from one cursor as it goes from its saved prefix to the map
 * read. The cursor tests put an optional cursor in a chosen phase and let the calls change it in
 * place, while FakeTubes plays the [Tubes] section and keeps the IDs it was given. Order matters:
 * the prefix must be saved first, tube construction then reserves a block and draws from it, and
 * the receipt can be taken once after that. Several refusals are compared by their exact message
 * text, so rewording a message breaks these tests.
 */
#include "sim/session/native_identity.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "util/save_codec/save_codec.h"

namespace {

using namespace sim::native_identity;
using sim::scenario_session::ScenarioGameMode;
using Kind = NativeMapTubeConstructionError::Kind;

// A tube state and [Tubes] section of `entries` entries.
class FakeTubes : public MapTubesHost {
 public:
  // With `fails` set, construction still draws all its IDs and only then reports an error.
  explicit FakeTubes(int entries, bool fails = false) : entries_(entries), fails_(fails) {}

  bool tubes_unconstructed() const override { return state_ == State::Unconstructed; }
  std::expected<void, TubeConstructionError> construct_tubes(
      const std::function<std::int32_t()>& allocate_id) override {
    // The state changes before the failure branch, so a section that fails also counts as
    // constructed.
    state_ = State::Constructed;
    for (int i = 0; i < entries_; ++i) ids.push_back(allocate_id());
    if (fails_) {
      TubeConstructionError error;
      error.kind = TubeConstructionError::Kind::AllocationNull;
      // The ordinal is fixed, whatever the entry count; it comes back as "source row 2" in the
      // message.
      error.ordinal = 2;
      return std::unexpected(error);
    }
    return {};
  }
  // A receipt can be taken once, and only after construction; the two refusals stay distinct so
  // that callers can tell too early from too late.
  Take take_receipt() override {
    if (state_ == State::Unconstructed) return Take::NotConstructed;
    if (state_ == State::Taken) return Take::AlreadyTaken;
    state_ = State::Taken;
    return Take::Taken;
  }

  std::vector<std::int32_t> ids;

 private:
  enum class State { Unconstructed, Constructed, Taken };
  int entries_;
  bool fails_;
  State state_ = State::Unconstructed;
};

// Value and prefix start equal, because no ID has been drawn past the prefix yet.
std::optional<NativeUniqueIdCursor> saved_at(std::int32_t prefix) {
  return NativeUniqueIdCursor{prefix, prefix, NativeFreshIdPhase::PrefixSaved};
}

TEST(NativeIdentity, WithoutACursor) {
  std::optional<NativeUniqueIdCursor> none;
  EXPECT_FALSE(native_identity_cursor(none));
  EXPECT_EQ(next_native_load_id(none).error().kind(), Kind::MissingFreshCursor);
  FakeTubes tubes(2);
  const auto built = construct_native_map_tubes(tubes, none);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(), "fresh Simulation has no native-ID cursor installed");
}

TEST(NativeIdentity, TubesTakeIdsFromTheReservedBlock) {
  auto cursor = saved_at(57);
  FakeTubes tubes(3);
  ASSERT_TRUE(construct_native_map_tubes(tubes, cursor));
  // The reservation lifts the value by 10000 and each draw adds one before returning: 57 becomes
  // 10057, so the first tube gets 10058.
  EXPECT_EQ(tubes.ids, (std::vector<std::int32_t>{10058, 10059, 10060}));
  EXPECT_EQ(native_identity_cursor(cursor), 10060);
  EXPECT_EQ(cursor->phase, NativeFreshIdPhase::MapReadReserved);
  // The prefix keeps its old value while the running value moves on.
  EXPECT_EQ(native_identity_prefix_checkpoint(cursor), 57);
  // Later loads continue the same count after the last tube.
  EXPECT_EQ(next_native_load_id(cursor), 10061);

  // Both the tubes and the cursor's phase now rule out a second construction; the kind expected
  // here shows that the tube state is the one reported.
  const auto again = construct_native_map_tubes(tubes, cursor);
  EXPECT_EQ(again.error().kind(), Kind::ReceiptAlreadyInstalled);

  EXPECT_TRUE(take_native_map_tubes_receipt(tubes));
  const auto second = take_native_map_tubes_receipt(tubes);
  EXPECT_EQ(second.error().message(), "fresh Simulation raw [Tubes] receipt was already bound");
  FakeTubes untouched(0);
  EXPECT_EQ(take_native_map_tubes_receipt(untouched).error().kind(), Kind::ReceiptNotConstructed);
}

TEST(NativeIdentity, TubeConstructionByPhase) {
  struct Case {
    NativeFreshIdPhase phase;
    std::string message;
    std::string debug;
  };
  const Case cases[] = {
      {NativeFreshIdPhase::BuildingPrefix, "fresh native-ID prefix has not reached its saved Resize checkpoint",
       "Identity(FreshPrefixNotFinished)"},
      {NativeFreshIdPhase::MapReadReserved, "fresh native-ID map-read reservation was already applied",
       "Identity(MapReadReservationAlreadyApplied)"},
  };
  for (const Case& c : cases) {
    // A cursor before the saved prefix and one past the reservation are refused alike, each with
    // its own message.
    std::optional<NativeUniqueIdCursor> cursor = NativeUniqueIdCursor{5, 5, c.phase};
    FakeTubes tubes(1);
    const auto built = construct_native_map_tubes(tubes, cursor);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message(), c.message);
    EXPECT_EQ(built.error().debug(), c.debug);
    // A refusal leaves the value at 5, so no block was reserved and no ID drawn.
    EXPECT_EQ(cursor->value, 5);
  }
}

TEST(NativeIdentity, AFailedTubeSectionKeepsTheReservation) {
  auto cursor = saved_at(0);
  FakeTubes tubes(1, true);
  const auto built = construct_native_map_tubes(tubes, cursor);
  ASSERT_FALSE(built);
  constexpr std::string_view kNull = "[Tubes] source row 2 allocation returned null before native ID assignment";
  EXPECT_EQ(built.error().message(), kNull);
  EXPECT_EQ(built.error().debug(), fmt::format("Tube({})", kNull));
  // 0 plus the reserved 10000 plus the one ID drawn before the failure. Nothing is rolled back, so
  // a retry with this cursor would be refused by its phase.
  EXPECT_EQ(cursor->value, 10001);
  EXPECT_EQ(cursor->phase, NativeFreshIdPhase::MapReadReserved);
}

TEST(NativeIdentity, NetworkPrefix) {
  EXPECT_EQ(network_native_id_prefix(ScenarioGameMode::Lan, 2), 0);
  EXPECT_EQ(network_native_id_prefix(ScenarioGameMode::Ruv, 4), 0);
  // A single player gets no prefix even in a network mode, and four players get none in Skirmish.
  // No prefix is nullopt, which differs from a prefix of 0.
  EXPECT_EQ(network_native_id_prefix(ScenarioGameMode::Lan, 1), std::nullopt);
  EXPECT_EQ(network_native_id_prefix(ScenarioGameMode::Skirmish, 4), std::nullopt);
}

TEST(NativeIdentity, AcceptedPrefixOnlyBeforeTheMap) {
  auto cursor = saved_at(12);
  ASSERT_TRUE(install_accepted_native_id_prefix(cursor, PreMapWorld{true, true, true}, 300));
  // The accepted number replaces both value and prefix, and the phase stays PrefixSaved.
  EXPECT_EQ(*cursor, (NativeUniqueIdCursor{300, 300, NativeFreshIdPhase::PrefixSaved}));

  const auto refused = install_accepted_native_id_prefix(cursor, PreMapWorld{false, true, true}, 7);
  ASSERT_FALSE(refused);
  EXPECT_EQ(message(refused.error()), "accepted native-ID prefix must be installed before map and House construction");
  // The same world flags passed above, so here it is the cursor's own state that is refused.
  std::optional<NativeUniqueIdCursor> building = NativeUniqueIdCursor{};
  EXPECT_FALSE(install_accepted_native_id_prefix(building, PreMapWorld{true, true, true}, 7));
}

TEST(NativeIdentity, SavedForm) {
  const NativeUniqueIdCursor cursor{10060, 57, NativeFreshIdPhase::MapReadReserved};
  const auto bytes = util::save_codec::serialize(cursor);
  ASSERT_TRUE(bytes);
  // Three little-endian 32-bit fields: value, prefix and phase. 10060 is 0x274C, hence 4C 27; the
  // phase is stored as its index, 1. Reordering the phases would change the meaning of saved
  // bytes.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x4C, 0x27, 0, 0, 57, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(util::save_codec::deserialize<NativeUniqueIdCursor>(*bytes)->value, cursor);
  std::vector<std::uint8_t> bad = *bytes;
  // Byte 8 is the low byte of the phase index, and 3 is the first index out of range.
  bad[8] = 3;
  const auto refused = util::save_codec::deserialize<NativeUniqueIdCursor>(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("variant index 0 <= i < 3"), std::string::npos);
}

}  // namespace
