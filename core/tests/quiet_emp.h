#pragma once

// An EMP's neighbours that answer nothing: the match's neutral answers (no
// bunker, curtain, module or factory holds a victim off, every building is
// operational, no sparkle is spawned, no notice given) with the EMP's own
// follow-ups dropped too. Test fakes derive from it and record the calls
// they watch.

#include <cstdint>
#include <optional>

#include "sim/combat/onyx_emp.h"
#include "sim/match/open_questions/warhead_effects.h"

namespace quiet_emp {

class QuietEmp : public sim::match::open_questions::NeutralEmp<sim::combat::onyx_emp::EmpNeighbours> {
 public:
  using Simulation = sim::world::Simulation;
  using InternedId = sim::intern::InternedId;
  using Stash = sim::combat::base_defense_response::BaseDefenseResponseState;

  void queue_finish_recovery(Simulation&, std::optional<Stash>, std::uint64_t, std::int32_t, bool) override {}
  void queue_reactivate(Simulation&, std::uint64_t) override {}
  void queue_tech_recheck(Simulation&, InternedId) override {}
};

}  // namespace quiet_emp
