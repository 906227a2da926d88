/*
 * Checks the payload that carries one runtime state per locomotor kind: which variant alternative
 * for_kind picks and fills, how copies and both saved forms keep it, and what goes into the state
 * hash. The hash tests fold a value through its own fold_hash, write the expected fields into a
 * second StateHasher by hand, and compare the two results. They therefore pin field order, field
 * widths and presence tags. The loading test patches single bytes at fixed offsets, so it depends
 * on the saved layout in the same way.
 */
#include "sim/locomotion/runtime_payload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/game_entity/motion/locomotor.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::locomotion::drive_locomotion::DriveLocomotionRuntime;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::rocket_movement::RocketRuntime;
using sim::locomotion::runtime_payload::HoverRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::locomotion::tunnel_movement::TunnelRuntime;
using sim::movement::locomotor::LocomotorState;
using sim::movement::locomotor::StashedLocomotor;
using util::state_hasher::StateHasher;

template <class T>
std::uint64_t hash_of(const T& value) {
  // A fresh hasher per call keeps results comparable, since nothing folded for an earlier value
  // can leak into the next one.
  StateHasher h;
  value.fold_hash(h);
  return h.finish();
}

TEST(LocomotorRuntimePayload, ForKindPicksTheRuntimeOfEachKind) {
  struct Case {
    LocomotorKind kind;
    // The position in the runtime variant. Ten kinds share nine positions, because Mech uses the
    // same alternative as Walk at 1.
    std::size_t index;
  };
  const Case cases[] = {
      {LocomotorKind::Drive, 0},   {LocomotorKind::Walk, 1},   {LocomotorKind::Mech, 1}, {LocomotorKind::Teleport, 2},
      {LocomotorKind::Rocket, 3},  {LocomotorKind::Hover, 4},  {LocomotorKind::Ship, 5}, {LocomotorKind::Fly, 6},
      {LocomotorKind::Jumpjet, 7}, {LocomotorKind::Tunnel, 8},
  };
  for (const Case& c : cases) {
    const auto payload = LocomotorRuntimePayload::for_kind(c.kind, 40);
    EXPECT_EQ(payload.runtime.index(), c.index) << static_cast<int>(c.kind);
    EXPECT_TRUE(payload.matches(c.kind));
  }
  // The loop only asks for matches that should hold, so this one shows that matches can also say
  // no.
  EXPECT_FALSE(LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0).matches(LocomotorKind::Drive));
}

TEST(LocomotorRuntimePayload, FreshRuntimesHoldTheirInitialValues) {
  const auto drive = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 55);
  // The frame given to for_kind, here 55, becomes the start frame of the slope. The retained drive
  // state begins absent and has to be installed separately.
  EXPECT_EQ(drive.get_if<DriveRuntime>()->slope.start_frame, 55);
  EXPECT_FALSE(drive.get_if<DriveRuntime>()->retained);

  const auto rocket = LocomotorRuntimePayload::for_kind(LocomotorKind::Rocket, 120);
  const RocketRuntime& r = *rocket.get_if<RocketRuntime>();
  // Both timers begin at the creation frame, 120, rather than at frame 0.
  EXPECT_EQ(r.mission_timer, sim::timer::CdTimer::started(120, 0));
  EXPECT_EQ(r.trailer_timer, sim::timer::CdTimer::started(120, 0));
  EXPECT_TRUE(r.resubmit_latch);
  EXPECT_EQ(r.current_pitch.bits(), 0u);

  const auto jumpjet = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0);
  const JumpjetRuntime& j = *jumpjet.get_if<JumpjetRuntime>();
  EXPECT_EQ(j.params.turn_rate, 4);
  EXPECT_EQ(j.params.speed, 14);
  EXPECT_EQ(j.params.height, 500);
  // Floats are compared by bit pattern, so a value that is merely close does not pass: 0x40A00000
  // is 5.0 and 0x3E19999A is the single-precision number nearest 0.15.
  EXPECT_EQ(j.params.climb_bits.bits(), 0x40A00000u);
  EXPECT_EQ(j.params.wobbles_bits.bits(), 0x3E19999Au);
  EXPECT_EQ(j.params.deviation, 40);
  EXPECT_EQ(j.flight.facing.current, 16384);
  EXPECT_EQ(j.flight.facing.prev, 16384);
  EXPECT_FALSE(j.flight.facing.start_frame);
  // The turn rate is scaled by 256 to give the facing's rate: 4 * 256 = 1024.
  EXPECT_EQ(j.flight.facing.rot_per_frame, 1024);

  const auto tunnel = LocomotorRuntimePayload::for_kind(LocomotorKind::Tunnel, 9);
  EXPECT_EQ(tunnel.get_if<TunnelRuntime>()->dig_timer, sim::timer::CdTimer::started(9, 0));
  EXPECT_EQ(tunnel.get_if<TunnelRuntime>()->state, sim::locomotion::tunnel_movement::TunnelState::Idle);

  const auto hover = LocomotorRuntimePayload::for_kind(LocomotorKind::Hover, 0);
  // These are the bits of the double 1.0, so the multiplier starts neutral while the speed request
  // starts at zero.
  EXPECT_EQ(hover.get_if<HoverRuntime>()->speed_mult.bits(), 0x3FF0000000000000ull);
  EXPECT_EQ(hover.get_if<HoverRuntime>()->speed_request.bits(), 0u);
}

TEST(LocomotorRuntimePayload, CopiesOwnTheirRuntimes) {
  const auto source = LocomotorRuntimePayload::for_kind(LocomotorKind::Hover, 0);
  auto copy = source;
  // Writing through the copy must not reach the source, which is what a shared pointer inside the
  // payload would cause.
  copy.get_if<HoverRuntime>()->shove_steps = 3;
  EXPECT_EQ(source.get_if<HoverRuntime>()->shove_steps, 0);
  EXPECT_NE(copy, source);

  LocomotorState top{.kind = LocomotorKind::Teleport};
  // The same ownership rule one level down: copying a state has to clone the stashed layer as
  // well, or the clone's write below would show up in the original.
  top.piggyback = StashedLocomotor(LocomotorState{.kind = LocomotorKind::Hover, .runtime_payload = source});
  LocomotorState clone = top;
  clone.piggyback->runtime_payload.get_if<HoverRuntime>()->pushed = true;
  EXPECT_FALSE(top.piggyback->runtime_payload.get_if<HoverRuntime>()->pushed);
}

TEST(LocomotorRuntimePayload, EveryPayloadSurvivesTheSavedForms) {
  // Mech has no entry of its own here; its payload is the same alternative as Walk's.
  for (auto kind :
       {LocomotorKind::Drive, LocomotorKind::Walk, LocomotorKind::Teleport, LocomotorKind::Rocket, LocomotorKind::Hover,
        LocomotorKind::Ship, LocomotorKind::Fly, LocomotorKind::Jumpjet, LocomotorKind::Tunnel}) {
    LocomotorState state{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 77)};
    // A Drive layer is stashed beneath each kind, so the nested state is saved too. Its frame, 3,
    // differs from the 77 on top, which tells the two layers apart when both are Drive.
    state.piggyback = StashedLocomotor(LocomotorState{
        .kind = LocomotorKind::Drive, .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 3)});
    // Filling the optional makes the saved forms carry a present value and not just the absent
    // case.
    state.piggyback->runtime_payload.get_if<DriveRuntime>()->retained = DriveLocomotionRuntime{};
    const auto bytes = util::save_codec::serialize(state);
    ASSERT_TRUE(bytes);
    const auto back = util::save_codec::deserialize<LocomotorState>(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->value, state);
    // The decoder returns the input it did not consume, so an empty rest shows that reading and
    // writing agree on the length.
    EXPECT_TRUE(back->rest.empty());
    const auto json = util::save_codec::to_json_text(state);
    ASSERT_TRUE(json);
    const auto from_json = util::save_codec::from_json_text<LocomotorState>(*json);
    ASSERT_TRUE(from_json) << from_json.error().message();
    EXPECT_EQ(*from_json, state);
  }
}

TEST(LocomotorRuntimePayload, LoadingRefusesBadIndicesAndKeepsNaNs) {
  LocomotorState state{.kind = LocomotorKind::Hover,
                       .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Hover, 0)};
  const auto good = *util::save_codec::serialize(state);
  // kind (4 bytes), powered, piggyback presence, then the payload's index.
  ASSERT_EQ(good[6], 4);
  // Patches one byte in a fresh copy of the good save and returns the error text. An accepted load
  // returns "read", which contains none of the expected messages and so fails the check.
  const auto refused = [&](std::size_t at, std::uint8_t byte) {
    auto bytes = good;
    bytes[at] = byte;
    const auto read = util::save_codec::deserialize<LocomotorState>(bytes);
    return read ? std::string("read") : read.error().message();
  };
  // The offset is 4 + 1 + 1 = 6. Nine alternatives allow 0 to 8, so 9 is the smallest index that
  // must be refused.
  EXPECT_NE(refused(6, 9).find("variant index 0 <= i < 9"), std::string::npos);
  // This index is located from the end of the save and has four choices, 0 to 3. Adding a field
  // behind it would change the 13.
  EXPECT_NE(refused(good.size() - 13, 4).find("variant index 0 <= i < 4"), std::string::npos);

  // These bits are a quiet NaN. By ordinary comparison a NaN differs from itself, so the equality
  // check below can pass only if states compare these numbers by their bits.
  state.runtime_payload.get_if<HoverRuntime>()->speed_current =
      sim::locomotion::runtime_payload::Real64::from_bits(0x7FF8000000000000ull);
  // A saved NaN reads back with its bits.
  const auto nan = util::save_codec::deserialize<LocomotorState>(*util::save_codec::serialize(state));
  ASSERT_TRUE(nan) << nan.error().message();
  EXPECT_EQ(nan->value, state);

  TunnelRuntime tunnel;
  auto tunnel_bytes = *util::save_codec::serialize(tunnel);
  // The tunnel state's index is the first byte saved, and with eight states 8 is the first value
  // out of range.
  tunnel_bytes[0] = 8;
  const auto bad_state = util::save_codec::deserialize<TunnelRuntime>(tunnel_bytes);
  ASSERT_FALSE(bad_state);
  EXPECT_NE(bad_state.error().message().find("variant index 0 <= i < 8"), std::string::npos);
}

TEST(LocomotorRuntimePayload, HashesTellAnAbsentHeadFromAZeroOne) {
  WalkRuntime absent;
  WalkRuntime zero;
  zero.head = sim::components::DriveCoord{};
  EXPECT_NE(hash_of(absent), hash_of(zero));

  // Spells out the fold of the walk runtime: the head comes first, as a 64-bit 1 for present and
  // three 32-bit coordinates. That leading 1 is what separates a head at the origin from no head.
  StateHasher by_hand;
  by_hand.write_i64(1);
  for (int i = 0; i < 3; ++i) by_hand.write_i32(0);
  by_hand.write_i64(0);
  by_hand.write_u8(0);
  by_hand.write_u8(0);
  EXPECT_EQ(hash_of(zero), by_hand.finish());
}

TEST(LocomotorRuntimePayload, PayloadTagsAreNotVariantIndices) {
  // Builds the expected hash as one tag byte followed by the runtime's own fold, then compares it
  // with what the payload folds for itself.
  const auto tag_then = [](LocomotorKind kind, std::uint8_t tag) {
    const auto payload = LocomotorRuntimePayload::for_kind(kind, 0);
    StateHasher expected;
    expected.write_u8(tag);
    std::visit(
        [&](const auto& r) {
          // Some alternatives offer fold_hash directly and others are reached through the arrow
          // operator. The compile-time test lets one visitor serve both.
          if constexpr (requires { r.fold_hash(expected); })
            r.fold_hash(expected);
          else
            r->fold_hash(expected);
        },
        payload.runtime);
    return hash_of(payload) == expected.finish();
  };
  EXPECT_TRUE(tag_then(LocomotorKind::Drive, 0));
  EXPECT_TRUE(tag_then(LocomotorKind::Mech, 1));
  EXPECT_TRUE(tag_then(LocomotorKind::Teleport, 2));
  // From here on tag and index part: Rocket is index 3 with tag 4, Hover index 4 with tag 6, Ship
  // index 5 with tag 8. Folding the index instead would change the hashes of these kinds.
  EXPECT_TRUE(tag_then(LocomotorKind::Rocket, 4));
  EXPECT_TRUE(tag_then(LocomotorKind::Hover, 6));
  EXPECT_TRUE(tag_then(LocomotorKind::Ship, 8));
  EXPECT_TRUE(tag_then(LocomotorKind::Fly, 9));
  EXPECT_TRUE(tag_then(LocomotorKind::Jumpjet, 10));
  EXPECT_TRUE(tag_then(LocomotorKind::Tunnel, 11));
}

TEST(LocomotorRuntimePayload, TeleportFoldTagsAPendingChronoState) {
  sim::locomotion::teleport_movement::TeleportRuntime teleport;
  teleport.chrono = sim::locomotion::teleport_movement::ChronoWarp{};
  // The baseline: a chrono state is present but has no pending state.
  const auto without = hash_of(teleport);
  teleport.chrono->pending_state = 3;
  StateHasher expected;
  expected.write_i64(0);
  expected.write_u8(0);
  expected.write_i64(0);
  expected.write_i64(1);
  expected.write_u8(0);
  for (std::int32_t v : {-1, 0, 0, 0, 0}) expected.write_i32(v);
  expected.write_u8(0);
  expected.write_u8(0);
  expected.write_u8(0);
  // The hasher is read here and then written to again, so the test relies on finish leaving the
  // running state intact.
  const auto untagged = expected.finish();
  EXPECT_EQ(without, untagged);
  // The tag's length, 19 characters, goes in before its bytes, and the pending value 3 follows.
  // Nothing at all is added when no state is pending, as the baseline comparison above shows.
  expected.write_u64(19);
  const std::string_view tag = "chrono-pending-v376";
  expected.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
  expected.write_u8(3);
  EXPECT_EQ(hash_of(teleport), expected.finish());
}

}  // namespace
