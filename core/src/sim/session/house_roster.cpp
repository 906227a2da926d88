/*
 * Derives the house construction order from a launch session's rows and decides when a roster
 * taken in from outside overrides it. retain_recorded_house_roster stores such a roster with a
 * snapshot of the derived one; pre_fill_house_roster later derives again and compares. A row edit
 * that changes the derived roster therefore puts the recorded one out of effect without deleting
 * it.
 */
#include "sim/session/house_roster.h"

#include <algorithm>
#include <utility>

#include "sim/session/launch_session.h"

namespace sim::session {

PreFillHouseRoster PreFillHouseRoster::make(std::vector<PreFillHumanHouse> humans, std::vector<PreFillAiHouseSlot> ai) {
  std::ranges::stable_sort(humans, [](const PreFillHumanHouse& a, const PreFillHumanHouse& b) {
    return std::pair(a.priority, a.source_order) < std::pair(b.priority, b.source_order);
  });
  std::ranges::stable_sort(ai, {}, &PreFillAiHouseSlot::slot_index);
  return PreFillHouseRoster{std::move(humans), std::move(ai), {PreFillFixedHouse::Neutral, PreFillFixedHouse::Special}};
}

PreFillHouseRoster roster_from_rows(const SkirmishLaunchSession& session) {
  const std::vector<std::size_t> leaders = session.house_leaders();
  std::vector<PreFillHumanHouse> nodes;
  for (std::size_t i = 0; i < session.humans.size(); ++i) {
    const SkirmishHumanSlot& h = session.humans[i];
    // A human who shares another's house gets no node; a leader is its own entry in the list.
    if (leaders[i] != i) continue;
    nodes.push_back({h.slot.color_index, h.raw_slot_index ? *h.raw_slot_index : static_cast<std::uint8_t>(i % 256),
                     h.is_observer()});
  }
  std::size_t count = 8;
  // The list has at least 8 slots; a computer player in row 9 stretches it to 10.
  for (const SkirmishAiSlot& ai : session.opponents) count = std::max<std::size_t>(count, ai.raw_slot_index + 1u);
  std::vector<PreFillAiHouseSlot> slots(count);
  for (std::size_t k = 0; k < count; ++k) slots[k].slot_index = static_cast<std::uint8_t>(k);
  for (const SkirmishAiSlot& ai : session.opponents) slots[ai.raw_slot_index].valid = true;
  return PreFillHouseRoster::make(std::move(nodes), std::move(slots));
}

PreFillHouseRoster pre_fill_house_roster(const SkirmishLaunchSession& session) {
  PreFillHouseRoster rows = roster_from_rows(session);
  if (session.recorded_house_roster && session.recorded_house_roster->rows_at_decode == rows) {
    return session.recorded_house_roster->constructor;
  }
  return rows;
}

void retain_recorded_house_roster(SkirmishLaunchSession& session, PreFillHouseRoster recorded) {
  PreFillHouseRoster rows = roster_from_rows(session);
  // An equal roster also clears an earlier record, which would otherwise stay in effect.
  if (recorded == rows) {
    session.recorded_house_roster.reset();
  } else {
    session.recorded_house_roster = RecordedHouseRoster{std::move(recorded), std::move(rows)};
  }
}

bool house_roster_is_consistent(const SkirmishLaunchSession& session) {
  if (!session.recorded_house_roster) return true;
  // A record whose snapshot still matches is in effect, hence the inequality.
  return roster_from_rows(session) != session.recorded_house_roster->rows_at_decode;
}

}  // namespace sim::session
