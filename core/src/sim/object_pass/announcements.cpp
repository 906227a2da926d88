/*
 * Turns attack and loss records into events that the host emits for the houses meant to hear them.
 * The batch calls walk their records in order. The single-warning calls send one record down the
 * same under-attack path, may then flush the sounds, and the house variant queues the trigger
 * follow-up last. No state is kept here: facts about types, houses and alliances are asked of the
 * host for each record.
 */
#include "sim/object_pass/announcements.h"

#include "util/ascii.h"

namespace sim::world::announcements {

namespace {

void dispatch_one(const UnderAttackRecord& r, AnnouncementHost& host) {
  const std::optional<AttackedType> type = host.object_type(r.object_type);
  if (!type) return;
  bool harvester = false;
  // The warning mode decides by itself. In the other modes a resource gatherer counts as a
  // harvester only if its type also has an undeploy type.
  if (r.mode == kHarvesterWarning) {
    harvester = true;
  } else if (type->has_undeploy_type) {
    harvester = type->resource_gatherer;
  }
  const RadarEventType radar = harvester ? RadarEventType::HarvesterUnderAttack : RadarEventType::BaseUnderAttack;
  if (r.announce) {
    host.emit({EventKind::HouseUnderAttack, r.house, r.cell_x, r.cell_y, radar, harvester, std::nullopt, kNoNameKind,
               r.object_type});
  }
  // The announce flag gates just the attacked house's own event, so allies can hear of an attack
  // that the house itself is not told about.
  if (r.mode != kHouseAndAllies) return;
  if (const std::optional<HouseFacts> attacked = host.house(r.house);
      attacked && !host.campaign() && attacked->multiplay_passive) {
    return;
  }
  std::vector<InternedId> allies;
  for (const InternedId candidate : host.house_ids()) {
    if (candidate == r.house) continue;
    const std::optional<HouseFacts> facts = host.house(candidate);
    if (facts && facts->is_human && host.is_allied(r.house, candidate)) allies.push_back(candidate);
  }
  for (const InternedId ally : allies) {
    host.emit({EventKind::AllyUnderAttack, ally, r.cell_x, r.cell_y, RadarEventType::AllyUnderAttack, false,
               std::nullopt, kNoNameKind, r.object_type});
  }
}

}  // namespace

void dispatch_under_attack_events(std::span<const UnderAttackRecord> records, AnnouncementHost& host) {
  for (const UnderAttackRecord& r : records) dispatch_one(r, host);
}

void dispatch_unit_lost_events(intern::StringInterner& interner, std::span<const UnitLostRecord> records,
                               AnnouncementHost& host) {
  if (host.house_ids().empty()) return;
  for (const UnitLostRecord& r : records) {
    const std::optional<HouseFacts> house = host.house(r.house);
    if (!house) continue;
    const bool hears = house->is_human || (host.counts_player_control_as_human() && house->player_control);
    if (!hears) continue;
    std::optional<InternedId> name;
    if (r.name) name = interner.intern(util::ascii::uppercase(*r.name));
    host.emit({EventKind::UnitLost, r.house, r.cell_x, r.cell_y, RadarEventType::UnitLost, false, name, r.name_kind,
               r.object_type});
  }
}

void submit_under_attack_warning(const UnderAttackRecord& record, AnnouncementHost& host) {
  dispatch_one(record, host);
  // A harvester warning for a house other than the local view stays queued; the other modes flush
  // at once, whichever house is attacked.
  if (record.mode != kHarvesterWarning || host.local_view() == record.house) host.flush_sounds();
}

void notify_house_under_attack(const UnderAttackRecord& record, AnnouncementHost& host) {
  submit_under_attack_warning(record, host);
  host.queue_attacked_trigger(record.house);
}

}  // namespace sim::world::announcements
