/*
 * Measures GPU time per frame by splitting it into bookkeeping that needs no GPU and a thin
 * wrapper that writes the queries. `TimingState` hands out query indices and moves each slot from
 * free to recording to pending and back to free; `GpuTimer` holds one mutex while it asks for an
 * index and encodes it. A frame runs `begin_frame`, then `end` and `begin` in pairs, then
 * `end_frame`. Finished slots are gathered on later calls, which add to the totals that
 * `take_frame_ms` averages and clears.
 */
#include "render/gpu_timer.h"

#include <cstring>

namespace render::gpu_timer {

namespace {
constexpr double kLongestIntervalNs = 1'000'000'000.0;
}

// Query indices run through all slots in one range: slot 2 with 5 marks so far gives 2 * 256 + 5 =
// 517.
std::uint32_t TimingState::write_mark() { return current_ * kMarksPerSlot + marks_++; }

void TimingState::collect(const Reader& reader) {
  std::vector<std::uint64_t> ticks;
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    Slot& slot = slots_[s];
    if (slot.state != SlotState::Pending) continue;
    ticks.clear();
    Readback status = reader(s, ticks);
    // Leaves the slot pending for a later call; a failed read falls through and frees it
    // uncounted.
    if (status == Readback::NotYet) continue;
    if (status == Readback::Ready) {
      double sum = 0;
      bool discarded = false;
      // Marks pair up as begin and end. The reader may return more ticks than the frame wrote, so
      // `slot.marks` bounds the loop too.
      for (std::size_t i = 0; i + 1 < ticks.size() && i + 1 < slot.marks; i += 2) {
        std::uint64_t begin = ticks[i], end = ticks[i + 1];
        // One implausible pair drops the whole frame, since a partial sum would pull the mean
        // down.
        if (end < begin || begin == 0) {
          discarded = true;
          break;
        }
        // With a period of 40 ns, 50,000 ticks make 2,000,000 ns, or 2 ms.
        double interval = period_ns_ * static_cast<double>(end - begin);
        if (interval > kLongestIntervalNs) {
          discarded = true;
          break;
        }
        sum += interval;
      }
      if (!discarded && active_) {
        ++frames_;
        total_ns_ += sum;
      }
    }
    slot.state = SlotState::Free;
  }
}

void TimingState::set_active(bool on, const Reader& reader) {
  if (on == active_) return;
  // Runs before `active_` changes, so frames that finished while the timer was off are freed
  // without being counted.
  collect(reader);
  active_ = on;
  if (recording_ != Recording::Idle) slots_[current_].state = SlotState::Free;
  recording_ = Recording::Idle;
  interval_open_ = false;
  total_ns_ = 0;
  frames_ = 0;
}

std::optional<std::uint32_t> TimingState::begin_frame(const Reader& reader) {
  // A frame that never reached `end_frame` is abandoned here and its slot reused.
  if (recording_ != Recording::Idle) {
    slots_[current_].state = SlotState::Free;
    recording_ = Recording::Idle;
    interval_open_ = false;
  }
  if (!active_) return std::nullopt;
  collect(reader);
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    if (slots_[s].state != SlotState::Free) continue;
    current_ = s;
    slots_[s] = {SlotState::Recording, 0};
    marks_ = 0;
    recording_ = Recording::Recording;
    interval_open_ = true;
    return write_mark();
  }
  // With all slots busy the frame goes unmeasured: recording stays idle, so the later calls of
  // this frame yield nothing.
  return std::nullopt;
}

std::optional<std::uint32_t> TimingState::end() {
  if (recording_ != Recording::Recording || !interval_open_) return std::nullopt;
  interval_open_ = false;
  return write_mark();
}

std::optional<std::uint32_t> TimingState::begin() {
  if (recording_ != Recording::Recording || interval_open_) return std::nullopt;
  // An interval needs room for two marks. At 254 marks the last pair still fits; at 256 the frame
  // overflows and `end_frame` drops it.
  if (marks_ >= kMarksPerSlot - 1) {
    recording_ = Recording::Overflowed;
    return std::nullopt;
  }
  interval_open_ = true;
  return write_mark();
}

TimingState::FrameEnd TimingState::end_frame() {
  FrameEnd out;
  if (recording_ == Recording::Idle) return out;
  if (recording_ == Recording::Recording && interval_open_) {
    interval_open_ = false;
    out.mark = write_mark();
  }
  bool overflowed = recording_ == Recording::Overflowed;
  recording_ = Recording::Idle;
  Slot& slot = slots_[current_];
  if (marks_ == 0 || overflowed) {
    slot.state = SlotState::Free;
    return out;
  }
  slot.state = SlotState::Pending;
  slot.marks = marks_;
  out.resolve = Resolve{current_, marks_};
  return out;
}

std::optional<float> TimingState::take_frame_ms(const Reader& reader) {
  collect(reader);
  double total = total_ns_;
  std::uint32_t frames = frames_;
  total_ns_ = 0;
  frames_ = 0;
  // Keeps the division below from seeing zero frames; 24,000,000 ns over 3 frames gives 8 ms.
  if (frames == 0) return std::nullopt;
  return static_cast<float>(total / frames / 1'000'000.0);
}

util::Result<std::optional<std::shared_ptr<GpuTimer>>> GpuTimer::create(const gpu::Device& device) {
  // Lacking timestamps is a success with an empty optional, distinct from a failed allocation.
  if (!device.supports_timestamps()) return std::optional<std::shared_ptr<GpuTimer>>{};
  auto queries = device.create_timestamp_queries("GPU timer", kSlots * kMarksPerSlot);
  if (!queries) return std::unexpected(std::move(queries.error()));
  std::vector<gpu::Buffer> readbacks;
  for (std::uint32_t s = 0; s < kSlots; ++s) {
    auto buffer = device.create_buffer(
        {"GPU timer readback", kMarksPerSlot * 8, gpu::buffer_usage::kMapRead | gpu::buffer_usage::kCopyDst});
    if (!buffer) return std::unexpected(std::move(buffer.error()));
    readbacks.push_back(std::move(*buffer));
  }
  return std::optional<std::shared_ptr<GpuTimer>>(
      std::shared_ptr<GpuTimer>(new GpuTimer(std::move(*queries), std::move(readbacks), device.timestamp_period())));
}

// The callers already hold `mutex_`, which isn't recursive, so the reader must not lock it.
TimingState::Reader GpuTimer::reader() {
  return [this](std::uint32_t slot, std::vector<std::uint64_t>& ticks) {
    const gpu::Buffer& buffer = readbacks_[slot];
    if (buffer.in_use()) return TimingState::Readback::NotYet;
    auto bytes = buffer.mapped_read();
    if (!bytes) return TimingState::Readback::Failed;
    ticks.resize(bytes->size() / 8);
    std::memcpy(ticks.data(), bytes->data(), ticks.size() * 8);
    return TimingState::Readback::Ready;
  };
}

util::Result<> GpuTimer::mark(gpu::CommandEncoder& encoder, std::optional<std::uint32_t> query) {
  // No index means nothing to record, which counts as success.
  if (!query) return {};
  return encoder.write_timestamp(queries_, *query);
}

void GpuTimer::set_active(bool on) {
  std::scoped_lock lock(mutex_);
  state_.set_active(on, reader());
}

util::Result<> GpuTimer::begin_frame(gpu::CommandEncoder& encoder) {
  std::scoped_lock lock(mutex_);
  return mark(encoder, state_.begin_frame(reader()));
}

util::Result<> GpuTimer::end(gpu::CommandEncoder& encoder) {
  std::scoped_lock lock(mutex_);
  return mark(encoder, state_.end());
}

util::Result<> GpuTimer::begin(gpu::CommandEncoder& encoder) {
  std::scoped_lock lock(mutex_);
  return mark(encoder, state_.begin());
}

util::Result<> GpuTimer::end_frame(gpu::CommandEncoder& encoder) {
  std::scoped_lock lock(mutex_);
  TimingState::FrameEnd end = state_.end_frame();
  if (auto marked = mark(encoder, end.mark); !marked) return marked;
  if (!end.resolve) return {};
  // Encoded after the closing mark so that it is included. Slot 2 starts at query 512 and lands at
  // offset 0 of its own buffer.
  return encoder.resolve_timestamps(queries_, end.resolve->slot * kMarksPerSlot, end.resolve->marks,
                                    readbacks_[end.resolve->slot], 0);
}

std::optional<float> GpuTimer::take_frame_ms() {
  std::scoped_lock lock(mutex_);
  return state_.take_frame_ms(reader());
}

}  // namespace render::gpu_timer
