#pragma once

// The writes of the entity stores on this thread, numbered: the latest
// object written and the latest write to any other object, so a reader can
// tell whether anything but one object was written since a mark. Runtime
// only; it never reaches a hash or a save.

#include <cstdint>

namespace sim::entity_store::write_witness {

struct Witness {
  std::uint64_t serial = 0;
  std::uint64_t latest_id = 0;
  std::uint64_t latest = 0;
  std::uint64_t latest_other = 0;
};

inline thread_local Witness witness;

inline void note(std::uint64_t id) {
  Witness& w = witness;
  ++w.serial;
  if (w.latest != 0 && w.latest_id == id) {
    w.latest = w.serial;
    return;
  }
  w.latest_other = w.latest;
  w.latest_id = id;
  w.latest = w.serial;
}

// The serial of the latest write so far.
inline std::uint64_t mark() { return witness.serial; }

// Whether an object other than `id` was written after the mark.
inline bool others_written_since(std::uint64_t mark, std::uint64_t id) {
  const Witness& w = witness;
  return (w.latest_id == id ? w.latest_other : w.latest) > mark;
}

}  // namespace sim::entity_store::write_witness
