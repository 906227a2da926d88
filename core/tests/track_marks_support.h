/*
 * Stands in for the services that the smash and crush code calls, so a test can see the order of
 * damage without any being dealt. A test fills listed and dies first; the code under test then
 * asks for the cell's objects and commits its damage, and the fake turns those calls into lines of
 * text to compare. The builders fill rule sets and entities by hand, keeping each new row and the
 * handle that names it in step.
 */
#pragma once

// A fake of the track marks' services and small world builders shared by
// the track marks and point runner tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_marks.h"

namespace track_marks_support {

using rules::object_type::ObjectCategory;
using rules::ruleset::RuleSet;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::track_marks::CellObject;
using sim::world::track_marks::DirectDamage;

// Answers no throughout, so a crush result in these tests comes from owners, type data and the
// entity's own crush mark.
class FakeCrush final : public sim::movement::bump_crush::CrushHost {
 public:
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  bool invulnerable(const GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

class FakeMarkServices : public virtual sim::world::track_marks::TrackMarksServices {
 public:
  // Returned in this order for whatever cell is asked about; the coordinates and the flag are
  // ignored.
  std::vector<CellObject> listed;
  FakeCrush crush;
  // "aoe <id> <damage>" and "hit <id> <damage> <flags>", in call order.
  std::vector<std::string> damage;
  // Receivers removed from the store by a hit.
  std::vector<std::uint64_t> dies;

  std::vector<CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t, bool) const override {
    return listed;
  }
  const sim::movement::bump_crush::CrushHost& crush_host() const override { return crush; }
  void commit_noncombat_aoe_receiver(Simulation&, const RuleSet&, std::uint64_t object, std::int32_t amount,
                                     sim::intern::InternedId, std::uint16_t x, std::uint16_t y) override {
    damage.push_back(fmt::format("aoe {} {} at {},{}", object, amount, x, y));
  }
  void commit_direct_damage_receiver(Simulation& world, const RuleSet&, const DirectDamage& hit) override {
    // Logged before the removal below, so a fatal hit still shows. The flags become ints to print
    // as digits: receiver 10, damage 20, flags 1 and 0 give "hit 10 20 10".
    damage.push_back(
        fmt::format("hit {} {} {}{}", hit.receiver, hit.damage, int{hit.first_flag}, int{hit.second_flag}));
    for (const std::uint64_t id : dies) {
      if (id == hit.receiver) world.substrate.store.remove(id);
    }
  }
};

// Adds an object type of the category to the rules.
inline rules::object_type::ObjectType& add_type(RuleSet& rules, ObjectCategory category, const std::string& name) {
  rules::object_type::ObjectType type;
  type.category = category;
  type.id = name;
  type.name = name;
  // Taken before the push, so it is the position the new row gets: 0 for the first type added.
  const auto index = static_cast<std::uint32_t>(rules.objects.size());
  rules.objects.push_back(std::move(type));
  rules.category_index.insert(static_cast<std::uint32_t>(category), name,
                              rules.issue<rules::ruleset::TypeHandle>(index));
  // Use the reference before the next add_type, which may move the rows.
  return rules.objects.back();
}

// Names the warhead C4Warhead points at and adds it.
inline void add_c4_warhead(RuleSet& rules, const std::string& name) {
  const auto& rows = rules::rules_type_references::kPointers;
  const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "C4Warhead"; });
  // The pointer slots run parallel to the key table, so the row's position there is the slot to
  // fill.
  rules.type_references.pointers[static_cast<std::size_t>(row - rows.begin())] = name;
  rules::warhead_type::WarheadType warhead;
  warhead.name = name;
  // The size before the push below is the new warhead's row.
  rules.warhead_names.insert_or_assign(
      name, rules.issue<rules::ruleset::WarheadHandle>(static_cast<std::uint32_t>(rules.warheads.size())));
  rules.warheads.push_back(std::move(warhead));
}

// A live object out of limbo at the lepton coordinate.
inline GameEntity object_at(std::uint64_t id, EntityCategory category, std::int32_t x, std::int32_t y, std::int32_t z,
                            std::uint32_t owner = 1) {
  GameEntity e;
  e.stable_id = id;
  e.category = category;
  e.owner = sim::intern::InternedId{owner};
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = false;
  e.position.put_location({x, y, z});
  return e;
}

}  // namespace track_marks_support
