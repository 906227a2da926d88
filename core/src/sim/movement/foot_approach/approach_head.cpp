/*
 * Decides whether a mover goes straight at its attack target, and records that choice as an effect
 * for the caller. unit_approach_head tries three cases in order and the first match wins: the
 * crush for a computer owner, the vertical weapon of a balloon-hover unit, then the aggressive
 * omni-crush. Both crush cases depend on object_crushable_by_unit. approach_unit_head puts the
 * result before the authority, while owns_foot_approach is a separate gate that only reads the
 * view.
 */
#include "sim/movement/foot_approach/approach_head.h"

namespace sim::movement::foot_approach {

namespace {

std::optional<std::uint64_t> object_target(const ApproachObject& o) {
  if (!o.attack_target) return std::nullopt;
  if (const auto* e = std::get_if<EntityTarget>(&*o.attack_target)) return e->id;
  return std::nullopt;
}

}  // namespace

bool object_crushable_by_unit(const ApproachView& view, std::uint64_t unit, std::uint64_t object) {
  const std::optional<ApproachObject> u = view.object(unit);
  const std::optional<ApproachObject> o = view.object(object);
  if (!u || !o) return false;
  const std::optional<ApproachType> type = view.type_of(u->type_ref);
  if (!type) return false;
  // A stopped countdown returns its whole duration from time_left, so one with start -1 and
  // duration 50 still counts as invulnerable.
  const bool invulnerable = o->invulnerability && o->invulnerability->time_left(view.frame()) >= 1;
  // There are two ways to qualify: an omni-crusher against a non-structure without flag bit 24, or
  // a unit of whatever type against an object with only the first crush mark set.
  const bool qualifies = (type->omni_crusher && o->category != EntityCategory::Structure && !o->flag_bit24) ||
                         (o->crush_mark_first && !o->crush_mark_second);
  if (!qualifies || o->owner == u->owner) return false;
  return !invulnerable && !view.allied(u->owner, o->owner);
}

std::optional<NavTargetRef> unit_approach_head(const ApproachView& view, std::uint64_t mover) {
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m) return std::nullopt;
  const std::optional<ApproachType> type = view.type_of(m->type_ref);
  const std::optional<std::uint64_t> target = object_target(*m);

  std::optional<ApproachCrush> crush;
  if (m->category == EntityCategory::Unit && target && view.object(*target) && type) {
    // Ranks are stored as 0, 100 or 200 while is_crusher takes 0 to 2, so 200 becomes 2.
    const bool crusher = view.is_crusher(mover, m->veterancy_rank / 100);
    if (crusher || type->omni_crusher) {
      const std::optional<ApproachHouse> house = view.house(m->owner);
      crush = ApproachCrush{
          .reach = view.rules().crush_reach,
          .owner_human = owner_is_human(view, m->owner),
          .has_nav_com = m->nav_com.has_value(),
          .crusher = crusher,
          .omni_aggressive = type->omni_crusher && (!view.rules().onyx_form || type->omni_crusher_aggressive),
          .house_human = house && house->is_human,
          .passive_scan = m->passive_scan,
      };
      // The distance and the crush test are passed as callables so that they run only once the
      // flags allow it. An omni-crusher for which is_crusher is false fails here at whatever
      // distance.
      const bool arm = crush->computer_arm([&] { return view.object_distance(mover, *target); },
                                           [&] { return object_crushable_by_unit(view, mover, *target); });
      if (arm) return NavTargetRef::object(*target);
    }
  }

  if (m->attack_target && m->category == EntityCategory::Unit && type && type->balloon_hover) {
    const std::optional<WeaponChoice> choice = view.select_weapon(mover, *m->attack_target);
    if (choice && choice->weapon && view.projectile_flags(*choice->weapon).vertical) {
      if (const auto* cell = std::get_if<CellTarget>(&*m->attack_target)) return NavTargetRef::cell(cell->x, cell->y);
      return NavTargetRef::object(std::get<EntityTarget>(*m->attack_target).id);
    }
  }

  // A set crush implies that target holds a value, so the dereference is valid. No distance limit
  // applies here, and house_human ignores player control, unlike owner_human.
  if (crush && crush->omni_aggressive && !(crush->house_human && crush->passive_scan != 0) &&
      object_crushable_by_unit(view, mover, *target)) {
    return NavTargetRef::object(*target);
  }
  return std::nullopt;
}

bool approach_unit_head(std::vector<HeadEffect>& effects, const ApproachView& view, HeadAuthority& authority,
                        std::uint64_t mover) {
  const std::optional<NavTargetRef> head = unit_approach_head(view, mover);
  if (!head) return false;
  // A refused preflight drops only the effect; the caller still gets true because a head exists.
  if (authority.preflight_represented(mover, HeadEffect::kEffectKind, *head)) effects.push_back({mover, *head});
  return true;
}

bool owns_foot_approach(const ApproachView& view, std::uint64_t mover) {
  const std::optional<ApproachObject> m = view.object(mover);
  if (!m || !m->attack_target || !m->is_foot() || !m->locomotor_kind || m->infantry_deploy_doing) return false;
  // An entity target must exist as an object or a terrain object; a cell target skips this check.
  if (const std::optional<std::uint64_t> target = object_target(*m)) {
    if (!view.object(*target) && !view.terrain_object(*target)) return false;
  }
  if (!view.has_terrain_grid() || !view.has_zone_grids()) return false;
  return view.type_of(m->type_ref).has_value();
}

std::optional<WeaponChoice> foot_target_weapon(const ApproachView& view, std::uint64_t mover,
                                               const TargetKind& target) {
  return view.select_weapon(mover, target);
}

}  // namespace sim::movement::foot_approach
