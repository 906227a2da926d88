/*
 * Implements the holder's copying, moving and access; apart from the bool test, reads go through
 * get(), which fails on a null pointer.
 */
#include "sim/world/path_batch_holder.h"

#include "sim/movement/path_batch.h"
#include "util/panic.h"

namespace sim::world::path_batch_holder {

// Allocates an empty optional, so a new holder tests false yet its slot can be filled.
PathBatchHolder::PathBatchHolder() : batch_(std::make_unique<std::optional<PathBatch>>()) {}
PathBatchHolder::PathBatchHolder(const PathBatchHolder& other)
    : batch_(std::make_unique<std::optional<PathBatch>>(other.get())) {}
PathBatchHolder::PathBatchHolder(PathBatchHolder&& other) noexcept = default;
PathBatchHolder& PathBatchHolder::operator=(const PathBatchHolder& other) {
  // Copying from a moved-from holder fails in get().
  if (this != &other) batch_ = std::make_unique<std::optional<PathBatch>>(other.get());
  return *this;
}
PathBatchHolder& PathBatchHolder::operator=(PathBatchHolder&& other) noexcept = default;
PathBatchHolder::~PathBatchHolder() = default;

PathBatchHolder::operator bool() const { return batch_ != nullptr && batch_->has_value(); }
// The caller must know that a batch is present; get() checks only the pointer.
PathBatchHolder::PathBatch& PathBatchHolder::operator*() { return *get(); }
const PathBatchHolder::PathBatch& PathBatchHolder::operator*() const { return *get(); }

// Const, yet gives mutable access, because constness does not pass through the pointer.
std::optional<PathBatchHolder::PathBatch>& PathBatchHolder::get() const {
  if (!batch_) util::invariant_failed("the path batch of a world is read only while the world holds it");
  return *batch_;
}

}  // namespace sim::world::path_batch_holder
