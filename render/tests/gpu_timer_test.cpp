/*
 * Checks frame timing, first as a state machine fed with invented ticks and then on a real device.
 * A frame takes a free slot, hands out begin and end mark indices, and at its end yields a resolve
 * request that leaves the slot pending. Later collection reads the ticks through a callback, adds
 * plausible frames to a total and frees the slot. Taking the time returns the mean and empties the
 * total. The device test must submit and wait before a time can appear.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "offscreen_fixture.h"
#include "render/gpu_timer.h"

namespace render::gpu_timer {
namespace {

using Readback = TimingState::Readback;

// Ticks of 1 ns per query index, set by the test per slot.
struct FakeReadbacks {
  // A slot without an entry reads as NotYet.
  std::map<std::uint32_t, std::vector<std::uint64_t>> ready;
  // Checked before the ticks, so a failed slot stays failed even if it has an entry above.
  std::map<std::uint32_t, bool> failed;
  // The callback captures this object, so it must not outlive it, and changes made to the maps
  // later are seen by callbacks already handed out.
  TimingState::Reader reader() {
    return [this](std::uint32_t slot, std::vector<std::uint64_t>& ticks) {
      if (failed[slot]) return Readback::Failed;
      auto found = ready.find(slot);
      if (found == ready.end()) return Readback::NotYet;
      ticks = found->second;
      return Readback::Ready;
    };
  }
};

// Runs one frame of `pieces` submissions and returns the marks written.
std::vector<std::uint32_t> frame(TimingState& state, const TimingState::Reader& reader, int pieces,
                                 std::optional<TimingState::Resolve>* resolve = nullptr) {
  // A timed frame gives two marks per piece: one piece gives a begin and an end, and each further
  // piece adds an end and a begin at the boundary.
  std::vector<std::uint32_t> marks;
  // Drops empty results, which is how an untimed frame ends up with an empty list.
  auto keep = [&](std::optional<std::uint32_t> m) {
    if (m) marks.push_back(*m);
  };
  keep(state.begin_frame(reader));
  for (int i = 1; i < pieces; ++i) {
    keep(state.end());
    keep(state.begin());
  }
  TimingState::FrameEnd end = state.end_frame();
  keep(end.mark);
  if (resolve != nullptr) *resolve = end.resolve;
  return marks;
}

// Pieces run from 1 to 3 ms and from 5 to 6 ms, so the frame is 2 + 1 = 3 ms and the gap between
// them is left out.
TEST(TimingState, APieceBoundarySumsBothIntervals) {
  TimingState state(1.0);
  FakeReadbacks readbacks;
  state.set_active(true, readbacks.reader());
  std::optional<TimingState::Resolve> resolve;
  EXPECT_EQ(frame(state, readbacks.reader(), 2, &resolve), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  ASSERT_TRUE(resolve);
  EXPECT_EQ(resolve->slot, 0u);
  EXPECT_EQ(resolve->marks, 4u);
  EXPECT_EQ(state.slot_state(0), TimingState::SlotState::Pending);
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), std::nullopt);  // not read back yet
  readbacks.ready[0] = {1'000'000, 3'000'000, 5'000'000, 6'000'000};
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), 3.0f);
  EXPECT_EQ(state.slot_state(0), TimingState::SlotState::Free);
}

// Slot n starts at mark 256 * n, so the second frame gets 256 and 257 while slot 0 is still
// pending.
TEST(TimingState, TheSecondFrameTakesTheNextFreeSlot) {
  TimingState state(1.0);
  FakeReadbacks readbacks;
  state.set_active(true, readbacks.reader());
  frame(state, readbacks.reader(), 1);
  EXPECT_EQ(frame(state, readbacks.reader(), 1), (std::vector<std::uint32_t>{256, 257}));
  // Four more frames bring the pending slots to six.
  for (int i = 2; i < 6; ++i) frame(state, readbacks.reader(), 1);
  EXPECT_TRUE(frame(state, readbacks.reader(), 1).empty());  // six pending: not timed
}

// A slot holds 256 marks, or 128 pairs. begin_frame takes the first pair's begin, so the 128th
// later begin has no room. The frame then gives no resolve and its slot is freed at once instead
// of reporting a partial time.
TEST(TimingState, OverflowAtThe128thBeginIsNotCounted) {
  TimingState state(1.0);
  FakeReadbacks readbacks;
  state.set_active(true, readbacks.reader());
  std::optional<TimingState::Resolve> resolve;
  std::vector<std::uint32_t> marks = frame(state, readbacks.reader(), 201, &resolve);
  EXPECT_EQ(marks.size(), 256u);
  EXPECT_EQ(marks.back(), 255u);
  EXPECT_FALSE(resolve);
  EXPECT_EQ(state.slot_state(0), TimingState::SlotState::Free);
}

TEST(TimingState, ImplausiblePairsDiscardTheFrame) {
  struct Case {
    std::vector<std::uint64_t> ticks;
    std::optional<float> ms;
  };
  const Case cases[] = {
      {{10, 2'000'000'011}, std::nullopt},  // above one second
      {{0, 5}, std::nullopt},               // begin of 0
      {{9, 5}, std::nullopt},               // end before begin
      {{10, 1'000'000'010}, 1000.0f},       // exactly one second
  };
  for (const Case& c : cases) {
    // A fresh state for each case means the frame lands in slot 0.
    TimingState state(1.0);
    FakeReadbacks readbacks;
    state.set_active(true, readbacks.reader());
    frame(state, readbacks.reader(), 1);
    readbacks.ready[0] = c.ticks;
    EXPECT_EQ(state.take_frame_ms(readbacks.reader()), c.ms) << c.ticks[0] << ".." << c.ticks[1];
  }
}

// At 0.5 ns a tick, 2'000'000 ticks make 1 ms, so the frames are 4, 5 and 6 ms with mean 5. Taking
// the mean resets it, hence the empty second result.
TEST(TimingState, MeanOfCollectedFramesThenNothing) {
  TimingState state(0.5);  // two ticks a nanosecond
  FakeReadbacks readbacks;
  state.set_active(true, readbacks.reader());
  for (std::uint64_t ms : {4u, 5u, 6u}) {
    std::optional<TimingState::Resolve> resolve;
    frame(state, readbacks.reader(), 1, &resolve);
    readbacks.ready[resolve->slot] = {100, 100 + ms * 2'000'000};
    state.collect(readbacks.reader());
    // The slot reads as NotYet again until the next round supplies its own ticks.
    readbacks.ready.erase(resolve->slot);
  }
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), 5.0f);
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), std::nullopt);
}

// The 1 ms frame is already collected when the timer is switched off, and must not show up after
// it is switched on again.
TEST(TimingState, SwitchingOffAndOnClearsTheTotalAndFailedReadbacksCountNothing) {
  TimingState state(1.0);
  FakeReadbacks readbacks;
  state.set_active(true, readbacks.reader());
  frame(state, readbacks.reader(), 1);
  readbacks.ready[0] = {1'000'000, 2'000'000};
  state.collect(readbacks.reader());
  state.set_active(false, readbacks.reader());
  state.set_active(true, readbacks.reader());
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), std::nullopt);

  // Removes the old slot 0 ticks so they cannot be taken for the next frame's.
  readbacks.ready.clear();
  std::optional<TimingState::Resolve> resolve;
  frame(state, readbacks.reader(), 1, &resolve);
  readbacks.failed[resolve->slot] = true;
  EXPECT_EQ(state.take_frame_ms(readbacks.reader()), std::nullopt);
  // A failed slot must still be freed, or repeated failures would use up the slots.
  EXPECT_EQ(state.slot_state(resolve->slot), TimingState::SlotState::Free);
}

// Without set_active(true) the state hands out no marks.
TEST(TimingState, InactiveTimerWritesNoMarks) {
  TimingState state(1.0);
  FakeReadbacks readbacks;
  EXPECT_TRUE(frame(state, readbacks.reader(), 3).empty());
}

class Timer : public Offscreen {};

TEST_F(Timer, MeasuresAFrameOnTheDevice) {
  auto created = GpuTimer::create(device());
  ASSERT_TRUE(created) << created.error().message();
  // A device without timestamp support is not an error: creation succeeds but holds no timer.
  if (!device().supports_timestamps()) {
    EXPECT_FALSE(created->has_value());
    return;
  }
  ASSERT_TRUE(created->has_value());
  // Three dereferences go through the result, the optional and the holder of the timer.
  GpuTimer& timer = ***created;
  timer.set_active(true);
  gpu::Texture texture = target(gpu::TextureFormat::Rgba8Unorm, 64, 64);
  auto encoder = device().create_command_encoder("Frame");
  ASSERT_TRUE(encoder);
  ASSERT_TRUE(timer.begin_frame(*encoder));
  ASSERT_TRUE(encoder->clear_pass("Main Pass", texture, {1, 0, 0, 1}));
  ASSERT_TRUE(timer.end_frame(*encoder));
  EXPECT_EQ(timer.take_frame_ms(), std::nullopt);  // recorded, not submitted: nothing to collect
  auto submitted = device().submit(std::move(*encoder));
  ASSERT_TRUE(submitted);
  // The ticks can be read only once the device has finished the submitted work.
  ASSERT_TRUE(device().wait(*submitted, kTimeout));
  std::optional<float> ms = timer.take_frame_ms();
  ASSERT_TRUE(ms.has_value());
  // Zero is allowed, since a small clear may take less than the timer can resolve.
  EXPECT_GE(*ms, 0.0f);
  EXPECT_LT(*ms, 1000.0f);
}

}  // namespace
}  // namespace render::gpu_timer
