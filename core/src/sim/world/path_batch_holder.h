#pragma once

// Holds the world's path batch (path_batch.h) behind a pointer: absent
// while batching is off; copied deeply, moved by the pointer. A world that
// was moved from holds none and may only be destroyed or assigned.

#include <memory>
#include <optional>

namespace sim::movement::path_batch {
struct PathBatch;
}

namespace sim::world::path_batch_holder {

class PathBatchHolder {
 public:
  using PathBatch = movement::path_batch::PathBatch;

  PathBatchHolder();
  PathBatchHolder(const PathBatchHolder& other);
  PathBatchHolder(PathBatchHolder&& other) noexcept;
  PathBatchHolder& operator=(const PathBatchHolder& other);
  PathBatchHolder& operator=(PathBatchHolder&& other) noexcept;
  ~PathBatchHolder();

  // Whether batching is on.
  explicit operator bool() const;
  PathBatch& operator*();
  const PathBatch& operator*() const;
  PathBatch* operator->() { return &**this; }
  const PathBatch* operator->() const { return &**this; }

  // The batch as the batch's own operations take it.
  std::optional<PathBatch>& slot() { return get(); }
  const std::optional<PathBatch>& slot() const { return get(); }

 private:
  std::optional<PathBatch>& get() const;
  std::unique_ptr<std::optional<PathBatch>> batch_;
};

}  // namespace sim::world::path_batch_holder
