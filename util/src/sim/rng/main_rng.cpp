#include "sim/rng/main_rng.h"

#include <exception>
#include <mutex>

#include "util/panic.h"

namespace sim::rng {

namespace detail {

// An exception that leaves an operation while it holds the lock poisons the
// generator: its state may be half-changed, so no later operation trusts it.
struct MainRngCell {
  explicit MainRngCell(std::uint32_t seed) : rng(seed) {}

  template <class F>
  auto locked(F&& operation) {
    std::lock_guard lock(mutex);
    if (poisoned) util::invariant_failed("Main RNG poisoned");
    struct PoisonOnUnwind {
      bool& poisoned;
      int exceptions = std::uncaught_exceptions();
      ~PoisonOnUnwind() {
        if (std::uncaught_exceptions() > exceptions) poisoned = true;
      }
    } guard{poisoned};
    return operation(rng);
  }

  std::mutex mutex;
  SimRng rng;
  bool poisoned = false;
};

}  // namespace detail

std::uint32_t MainRngDraws::next_u32() const {
  return cell_->locked([](SimRng& rng) { return rng.next_u32(); });
}

std::int32_t MainRngDraws::ranged(std::int32_t a, std::int32_t b) const {
  return cell_->locked([a, b](SimRng& rng) { return rng.next_range_i32_inclusive(a, b); });
}

MainRng::MainRng(std::uint32_t seed) : cell_(std::make_shared<detail::MainRngCell>(seed)) {}

SimRng MainRng::checkpoint() const {
  return cell_->locked([](SimRng& rng) { return rng; });
}

void MainRng::install(const SimRng& replacement) const {
  cell_->locked([&replacement](SimRng& rng) { rng = replacement; });
}

}  // namespace sim::rng
