#pragma once

// What the announcements read of the world: the rules' object types, the
// houses, the alliances, the session's game mode and local view, the rule
// policy, and the frame's sound boundary for a flush. Turning an event into
// a sound event and the attacked house's trigger follow-up are not built;
// their answers are the neutral ones below.

#include <optional>
#include <vector>

#include "sim/object_pass/announcements.h"
#include "sim/world/frame_effects.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world {
class Simulation;
}

namespace sim::match::world_announcements {

using world::announcements::AnnouncementEvent;
using world::announcements::AttackedType;
using world::announcements::HouseFacts;
using world::announcements::InternedId;

// Borrows the world, the rules and the frame's effects for as long as it
// lives.
class WorldAnnouncements final : public world::announcements::AnnouncementHost {
 public:
  WorldAnnouncements(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                     world::frame_effects::FrameEffects effects)
      : world_(world), rules_(rules), effects_(effects) {}

  // An undeploy type is a type the object undeploys into; the gatherer flag
  // is ResourceGatherer.
  std::optional<AttackedType> object_type(InternedId type_name) const override;
  std::optional<HouseFacts> house(InternedId house) const override;
  std::vector<InternedId> house_ids() const override;
  bool is_allied(InternedId attacked, InternedId candidate) const override;
  // The session's game mode is Campaign.
  bool campaign() const override;
  bool counts_player_control_as_human() const override;
  std::optional<InternedId> local_view() const override;
  // Sound: announcement events are not turned into sound events yet.
  void emit(const AnnouncementEvent&) override {}
  void flush_sounds() override;
  // Triggers: the attacked house's trigger follow-up is not queued yet.
  void queue_attacked_trigger(InternedId) override {}

 private:
  const world::Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  world::frame_effects::FrameEffects effects_;
};

}  // namespace sim::match::world_announcements
