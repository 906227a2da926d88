#pragma once

// The GPU time of each presented frame, from timestamp queries, without ever
// waiting for the GPU: a frame's marks are copied into one of six read-back
// buffers and later frames collect the finished ones. A frame submitted in
// pieces closes its interval on each submitted encoder (`end`) and opens one
// on the next (`begin`); its time is the sum of its intervals.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "render/gpu.h"

namespace render::gpu_timer {

inline constexpr std::uint32_t kSlots = 6;
inline constexpr std::uint32_t kMarksPerSlot = 256;

// The bookkeeping of the timer, apart from the GPU: it says which query to
// write and which slot to resolve; `collect` reads finished slots through
// the given reader.
class TimingState {
 public:
  enum class SlotState : std::uint8_t { Free, Recording, Pending };
  enum class Readback : std::uint8_t { NotYet, Ready, Failed };
  struct Resolve {
    std::uint32_t slot = 0;
    std::uint32_t marks = 0;
  };
  // The read-back of a pending slot: its status and, when ready, its ticks.
  using Reader = std::function<Readback(std::uint32_t slot, std::vector<std::uint64_t>& ticks)>;

  explicit TimingState(double period_ns) : period_ns_(period_ns) {}

  void set_active(bool on, const Reader& reader);
  // Each returns the query index to write a mark into, if any.
  std::optional<std::uint32_t> begin_frame(const Reader& reader);
  std::optional<std::uint32_t> end();
  std::optional<std::uint32_t> begin();
  // The mark that closes the open interval, and the slot to resolve.
  struct FrameEnd {
    std::optional<std::uint32_t> mark;
    std::optional<Resolve> resolve;
  };
  FrameEnd end_frame();
  // The mean GPU time per collected frame since the last call, in ms.
  std::optional<float> take_frame_ms(const Reader& reader);
  void collect(const Reader& reader);

  SlotState slot_state(std::uint32_t slot) const { return slots_[slot].state; }

 private:
  enum class Recording : std::uint8_t { Idle, Recording, Overflowed };
  struct Slot {
    SlotState state = SlotState::Free;
    std::uint32_t marks = 0;
  };
  std::uint32_t write_mark();

  double period_ns_;
  std::array<Slot, kSlots> slots_{};
  std::uint32_t current_ = 0;
  std::uint32_t marks_ = 0;
  bool interval_open_ = false;
  Recording recording_ = Recording::Idle;
  double total_ns_ = 0;
  std::uint32_t frames_ = 0;
  bool active_ = false;
};

// The timer on a device with timestamp queries ("GPU timer" queries, six
// "GPU timer readback" buffers). Absent (`create` gives nothing) otherwise.
class GpuTimer {
 public:
  static util::Result<std::optional<std::shared_ptr<GpuTimer>>> create(const gpu::Device& device);

  void set_active(bool on);
  util::Result<> begin_frame(gpu::CommandEncoder& encoder);
  util::Result<> end(gpu::CommandEncoder& encoder);
  util::Result<> begin(gpu::CommandEncoder& encoder);
  util::Result<> end_frame(gpu::CommandEncoder& encoder);
  std::optional<float> take_frame_ms();

 private:
  GpuTimer(gpu::QuerySet queries, std::vector<gpu::Buffer> readbacks, double period_ns)
      : queries_(std::move(queries)), readbacks_(std::move(readbacks)), state_(period_ns) {}
  TimingState::Reader reader();
  util::Result<> mark(gpu::CommandEncoder& encoder, std::optional<std::uint32_t> query);

  gpu::QuerySet queries_;
  std::vector<gpu::Buffer> readbacks_;
  std::mutex mutex_;
  TimingState state_;
};

}  // namespace render::gpu_timer
