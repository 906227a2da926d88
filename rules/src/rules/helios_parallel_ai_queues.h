#pragma once

// Whether the computer players of the Helios extension run parallel
// production queues, per object kind.

#include "rules/object_type/category.h"
#include "util/state_hasher.h"

namespace rules::ini_parser {
class IniFile;
}  // namespace rules::ini_parser

namespace rules::helios_parallel_ai_queues {

struct ParallelAiQueueRules {
  bool allow = true;
  bool forbid_infantry = false;
  bool forbid_vehicle = false;
  bool forbid_navy = false;
  bool forbid_aircraft = false;
  bool forbid_building = false;

  // [GlobalControls]; without the section the defaults, no key read.
  static ParallelAiQueueRules from_ini(const ini_parser::IniFile& rules);
  // Whether parallel queues are forbidden for the kind; naval vehicles ask
  // `forbid_navy`.
  bool forbids_category(object_type::ObjectCategory category, bool naval) const;
  // The fields in declaration order.
  void hash_state(util::state_hasher::StateHasher& h) const;
  friend bool operator==(const ParallelAiQueueRules&, const ParallelAiQueueRules&) = default;
};

}  // namespace rules::helios_parallel_ai_queues
