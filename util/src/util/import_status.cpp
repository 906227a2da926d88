#include "util/import_status.h"

#include <mutex>
#include <new>
#include <utility>

namespace util::import_status {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<ImportEvent> events;
};

Queue& queue() {
  static Queue instance;
  return instance;
}

}  // namespace

void note(ImportEvent event) {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  try {
    q.events.push_back(std::move(event));
  } catch (const std::bad_alloc&) {
    // The interface misses one event rather than the import stopping.
  }
}

std::vector<ImportEvent> drain() {
  Queue& q = queue();
  std::vector<ImportEvent> taken;
  std::lock_guard lock(q.mutex);
  taken.swap(q.events);
  return taken;
}

}  // namespace util::import_status
