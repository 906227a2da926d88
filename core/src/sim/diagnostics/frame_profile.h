#pragma once

// Wall-clock time per area of a logic frame, summed over profiled frames.
// Profiling only reads the clock; it never changes what the simulation
// computes. Inside a step the thread that runs the frame keeps an area
// clock, so work on the pool's workers is never split into areas.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace sim::frame_profile {

inline constexpr std::size_t kAreas = 30;
inline constexpr std::size_t kObjectPassArea = 10;
inline constexpr std::size_t kParticleStepArea = 17;
inline constexpr std::size_t kLateStagesArea = 24;

using Instant = std::chrono::steady_clock::time_point;
using Nanos = unsigned __int128;

Instant now();

// Whole seconds and the nanoseconds below one second.
struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  static Duration between(Instant from, Instant to);
  // Carries nanoseconds into seconds; an overflow stops the program.
  Duration& operator+=(const Duration& other);
  Nanos total_nanos() const { return Nanos{seconds} * 1'000'000'000u + nanos; }
  friend bool operator==(const Duration&, const Duration&) = default;
};

using Areas = std::array<Duration, kAreas>;

// One profiled frame's clock, owned by the frame driver while it runs.
struct FrameClock {
  Areas areas{};
  Instant started;
  Instant mark;
  Duration particles;

  static FrameClock start() { return start_at(now()); }
  static FrameClock start_at(Instant at);
  // Charges the time since the mark to the area and moves the mark.
  void charge(std::size_t area) { charge_at(area, now()); }
  void charge_at(std::size_t area, Instant at);
  // The frame's areas and its measured time (mark minus start); the clock's
  // areas are zeroed.
  std::pair<Areas, Duration> finish();

  // Runs the object pass with a switching area clock in this thread that
  // starts at this clock's mark in area 10, then takes its areas and
  // particle time and moves the mark to where the area clock left it.
  template <class Step>
  decltype(auto) split_object_pass(Step&& step);
  // Runs the animation and particle step with a non-switching area clock,
  // then takes only its particle time; the mark stays.
  template <class Step>
  decltype(auto) split_particle_step(Step&& step);
};

// The clock of one profiled step, kept per thread.
struct AreaClock {
  Instant mark;
  Areas areas{};
  Duration particles;
  std::optional<Instant> particle_start;
  std::size_t current = 0;
  std::uint32_t particle_depth = 0;
  bool switching = false;

  // Charges the time since the mark to the current area, makes the given
  // area current and returns the previous one.
  std::size_t switch_to(std::size_t area) { return switch_to_at(area, now()); }
  std::size_t switch_to_at(std::size_t area, Instant at);
};

// Installs a clock in this thread; the thread holds at most one.
void install_area_clock(AreaClock clock);
// Takes the thread's clock out; installing one first is a broken invariant.
AreaClock take_area_clock();
bool has_area_clock();

// Switches back when dropped.
class Area {
 public:
  Area() = default;
  explicit Area(std::size_t previous) : previous_(previous) {}
  Area(Area&& other) noexcept : previous_(std::exchange(other.previous_, std::nullopt)) {}
  Area& operator=(Area&&) = delete;
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
  ~Area();

  bool switched() const { return previous_.has_value(); }

 private:
  std::optional<std::size_t> previous_;
};

// Switches the thread's switching clock to the area; an empty guard when
// there is no such clock or the area is already current.
[[nodiscard]] Area area(std::size_t area);

// One particle span; nested spans count their time once.
class ParticleArea {
 public:
  ParticleArea();
  ParticleArea(const ParticleArea&) = delete;
  ParticleArea& operator=(const ParticleArea&) = delete;
  ~ParticleArea();

 private:
  bool counted_ = false;
};

// The running totals kept in the world.
struct FrameProfile {
  Duration last_total;
  std::optional<Areas> last_areas;
  std::optional<Duration> last_particles;
  std::array<Nanos, kAreas> area_totals{};
  Nanos total = 0;
  Nanos longest = 0;
  std::uint64_t frames = 0;

  // Adds one completed frame.
  void record(const Areas& areas, const Duration& measured, const Duration& particles);
  std::pair<std::uint64_t, std::array<Nanos, kAreas>> totals_ns() const { return {frames, area_totals}; }
  friend bool operator==(const FrameProfile&, const FrameProfile&) = default;
};

template <class Step>
decltype(auto) FrameClock::split_object_pass(Step&& step) {
  AreaClock clock;
  clock.mark = mark;
  clock.current = kObjectPassArea;
  clock.switching = true;
  install_area_clock(clock);
  struct Collect {
    FrameClock& frame;
    ~Collect() {
      const AreaClock taken = take_area_clock();
      for (std::size_t i = 0; i < kAreas; ++i) frame.areas[i] += taken.areas[i];
      frame.particles += taken.particles;
      frame.mark = taken.mark;
    }
  } collect{*this};
  return std::forward<Step>(step)();
}

template <class Step>
decltype(auto) FrameClock::split_particle_step(Step&& step) {
  AreaClock clock;
  clock.mark = mark;
  clock.current = kParticleStepArea;
  install_area_clock(clock);
  struct Collect {
    FrameClock& frame;
    ~Collect() { frame.particles += take_area_clock().particles; }
  } collect{*this};
  return std::forward<Step>(step)();
}

}  // namespace sim::frame_profile
