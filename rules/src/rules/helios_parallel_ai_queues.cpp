/*
 * Loads the parallel queue switches from the global rules and answers per object kind whether such
 * queues are forbidden.
 */
#include "rules/helios_parallel_ai_queues.h"

#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"

namespace rules::helios_parallel_ai_queues {

ParallelAiQueueRules ParallelAiQueueRules::from_ini(const ini_parser::IniFile& rules) {
  ParallelAiQueueRules q;
  const ini_parser::IniSection* s = rules.section("GlobalControls");
  if (s == nullptr) return q;
  // Read outside helios_read, unlike the five forbid keys that follow.
  q.allow = s->read_bool("AllowParallelAIQueues", q.allow);
  // Each key is its own Helios read.
  const auto forbid = [&](std::string_view key, bool& field) {
    onyx_switch::helios_read([&] { field = s->read_bool(key, field); });
  };
  forbid("ForbidParallelAIQueues.Infantry", q.forbid_infantry);
  forbid("ForbidParallelAIQueues.Vehicle", q.forbid_vehicle);
  forbid("ForbidParallelAIQueues.Navy", q.forbid_navy);
  forbid("ForbidParallelAIQueues.Aircraft", q.forbid_aircraft);
  forbid("ForbidParallelAIQueues.Building", q.forbid_building);
  return q;
}

// The general allow switch is not consulted here, so a false result alone does not mean parallel
// queues are on; a caller has to look at both. The naval flag matters for vehicles and is ignored
// for other kinds.
bool ParallelAiQueueRules::forbids_category(object_type::ObjectCategory category, bool naval) const {
  switch (category) {
    case object_type::ObjectCategory::Infantry:
      return forbid_infantry;
    case object_type::ObjectCategory::Vehicle:
      return naval ? forbid_navy : forbid_vehicle;
    case object_type::ObjectCategory::Aircraft:
      return forbid_aircraft;
    case object_type::ObjectCategory::Building:
      return forbid_building;
  }
  // A category without a case above is not forbidden.
  return false;
}

void ParallelAiQueueRules::hash_state(util::state_hasher::StateHasher& h) const {
  // One byte per switch in this fixed order; a new switch has to be added to the list to count in
  // the hash.
  for (bool field : {allow, forbid_infantry, forbid_vehicle, forbid_navy, forbid_aircraft, forbid_building}) {
    h.write_u8(field ? 1 : 0);
  }
}

}  // namespace rules::helios_parallel_ai_queues
