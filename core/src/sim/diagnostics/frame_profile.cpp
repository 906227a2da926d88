/*
 * Splits a frame's wall time into areas by moving a mark: a charge adds the time since the mark to
 * one area and sets the mark to that same instant, so consecutive charges leave no gap and count
 * nothing twice. The frame's clock is charged directly, while code inside a step reaches a
 * thread-local area clock that has to be installed before the step and taken out after it. The
 * guards look that clock up themselves and do nothing when the thread has none.
 */
#include "sim/diagnostics/frame_profile.h"

#include <limits>

#include "util/panic.h"

namespace sim::frame_profile {

namespace {

constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

thread_local std::optional<AreaClock> t_areas;

}  // namespace

Instant now() { return std::chrono::steady_clock::now(); }

Duration Duration::between(Instant from, Instant to) {
  const auto span = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  if (span <= 0) return {};
  const auto count = static_cast<std::uint64_t>(span);
  return {count / kNanosPerSecond, static_cast<std::uint32_t>(count % kNanosPerSecond)};
}

Duration& Duration::operator+=(const Duration& other) {
  std::uint64_t carry = 0;
  // With both parts below one second the sum stays under 2,000,000,000, which fits 32 bits, and
  // one subtraction is enough: 0.7 s plus 0.6 s carries 1 and leaves 300,000,000.
  std::uint32_t sum = nanos + other.nanos;
  if (sum >= kNanosPerSecond) {
    sum -= kNanosPerSecond;
    carry = 1;
  }
  if (other.seconds > std::numeric_limits<std::uint64_t>::max() - seconds ||
      carry > std::numeric_limits<std::uint64_t>::max() - seconds - other.seconds) {
    util::invariant_failed("overflow when adding durations");
  }
  seconds += other.seconds + carry;
  nanos = sum;
  return *this;
}

FrameClock FrameClock::start_at(Instant at) {
  FrameClock clock;
  clock.started = at;
  clock.mark = at;
  return clock;
}

void FrameClock::charge_at(std::size_t area, Instant at) {
  areas.at(area) += Duration::between(mark, at);
  mark = at;
}

// The measured time ends at the last charge, not at this call, so anything after the mark is left
// out.
std::pair<Areas, Duration> FrameClock::finish() {
  const Areas taken = std::exchange(areas, Areas{});
  return {taken, Duration::between(started, mark)};
}

std::size_t AreaClock::switch_to_at(std::size_t area, Instant at) {
  areas.at(current) += Duration::between(mark, at);
  mark = at;
  return std::exchange(current, area);
}

void install_area_clock(AreaClock clock) {
  if (t_areas) util::invariant_failed("a thread holds one area clock at a time");
  t_areas = clock;
}

AreaClock take_area_clock() {
  if (!t_areas) util::invariant_failed("an area clock is taken only after it was installed");
  AreaClock clock = *t_areas;
  t_areas.reset();
  return clock;
}

bool has_area_clock() { return t_areas.has_value(); }

Area::~Area() {
  if (previous_ && t_areas) t_areas->switch_to(*previous_);
}

Area area(std::size_t area) {
  if (!t_areas || !t_areas->switching || t_areas->current == area) return Area();
  return Area(t_areas->switch_to(area));
}

ParticleArea::ParticleArea() {
  if (!t_areas) return;
  counted_ = true;
  if (t_areas->particle_depth++ == 0) t_areas->particle_start = now();
}

ParticleArea::~ParticleArea() {
  // A span opened while no clock was installed never raised the depth, so it must not lower the
  // depth of a clock installed since.
  if (!counted_ || !t_areas || t_areas->particle_depth == 0) return;
  if (--t_areas->particle_depth == 0 && t_areas->particle_start) {
    t_areas->particles += Duration::between(*t_areas->particle_start, now());
    t_areas->particle_start.reset();
  }
}

void FrameProfile::record(const Areas& areas, const Duration& measured, const Duration& particles) {
  ++frames;
  for (std::size_t i = 0; i < kAreas; ++i) area_totals[i] += areas[i].total_nanos();
  const Nanos frame = measured.total_nanos();
  total += frame;
  if (frame > longest) longest = frame;
  last_total = measured;
  last_areas = areas;
  last_particles = particles;
}

}  // namespace sim::frame_profile
