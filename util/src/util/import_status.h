#pragma once

// The import event queue: how a game-data import reports its progress to
// the interface. The platform bridge and the importer note events; the
// utility status card drains them, oldest first, each time it is drawn.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace util::import_status {

// The platform began copying the picked file.
struct Started {
  friend bool operator==(const Started&, const Started&) = default;
};
struct Sized {
  std::uint64_t total = 0;
  friend bool operator==(const Sized&, const Sized&) = default;
};
struct Advanced {
  std::uint64_t done = 0;
  friend bool operator==(const Advanced&, const Advanced&) = default;
};
// The installed game folder's path.
struct Finished {
  std::string game;
  friend bool operator==(const Finished&, const Finished&) = default;
};
struct Failed {
  std::string message;
  friend bool operator==(const Failed&, const Failed&) = default;
};
struct NoSpace {
  std::uint64_t needed = 0;
  std::uint64_t free = 0;
  friend bool operator==(const NoSpace&, const NoSpace&) = default;
};
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};

// The alternative's index is the event's number (Started 0 ... Cancelled 6).
using ImportEvent = std::variant<Started, Sized, Advanced, Finished, Failed, NoSpace, Cancelled>;

// Appends to the process-wide queue; never fails (an event that cannot be
// stored is dropped).
void note(ImportEvent event);

// Every queued event, oldest first; the queue is left empty.
std::vector<ImportEvent> drain();

}  // namespace util::import_status
