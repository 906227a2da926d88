/*
 * Answers who is allied with whom and applies the diplomacy that changes it. Questions go through
 * is_allied, which builds the matrix on demand and turns to by_name where the matrix has no
 * answer. Changes go through set_ally_bit or install; they put a new graph in place instead of
 * editing the old one, so copies sharing it keep their view. Filling the matrix takes a lock, but
 * changes take none, so no question may run beside them. make_ally_with and make_enemy_with also
 * update the grudges, and computer_paranoid runs them over pairs of houses.
 */
#include "sim/house/alliances.h"

#include <algorithm>
#include <utility>

#include "rules/ruleset/rule_set.h"
#include "sim/house/anger.h"
#include "sim/house/paranoid.h"
#include "sim/world/simulation.h"
#include "util/state_hasher.h"

namespace sim::house {

std::string normalize_house_name(std::string_view name) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!name.empty() && space(name.front())) name.remove_prefix(1);
  while (!name.empty() && space(name.back())) name.remove_suffix(1);
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

namespace {

// The names must be sorted. lower_bound gives the place where the name would stand, so the match
// is tested too: among A and C, a search for B lands on C and yields none.
std::optional<std::size_t> position_of(const std::vector<std::string>& names, std::string_view name) {
  const auto found =
      std::ranges::lower_bound(names, name, {}, [](const std::string& s) { return std::string_view(s); });
  if (found == names.end() || *found != name) return std::nullopt;
  return static_cast<std::size_t>(found - names.begin());
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<AllyMatrix> AllyMatrix::build(const AllianceGraph& graph, const intern::StringInterner& interner) {
  std::set<std::string> collected;
  for (const auto& [house, allies] : graph) {
    // A house left with no allies adds no name of its own. Unless another house lists it, its id
    // maps to kUnknown, which is_allied reads as no ally.
    if (allies.empty()) continue;
    collected.insert(house);
    collected.insert(allies.begin(), allies.end());
    if (collected.size() > kMaxNames) return std::nullopt;
  }
  AllyMatrix matrix;
  matrix.names.assign(collected.begin(), collected.end());
  matrix.stride = (matrix.names.size() + 63) / 64;
  matrix.bits.assign(matrix.names.size() * matrix.stride, 0);
  matrix.interner_serial = interner.serial();
  matrix.row_of.reserve(interner.size());
  // Interned spellings are normalised first, so ids for Alpha and ALPHA share one row. Positions
  // fit 16 bits and stay clear of kUnknown because kMaxNames is 4096.
  for (const std::string& name : interner.names()) {
    const auto at = position_of(matrix.names, normalize_house_name(name));
    matrix.row_of.push_back(at ? static_cast<std::uint16_t>(*at) : kUnknown);
  }
  for (const auto& [house, allies] : graph) {
    for (const std::string& ally : allies) matrix.set(house, ally, true);
  }
  return matrix;
}

// None is for an id past those known when the matrix was built, so the caller must ask the graph;
// kUnknown is a firm answer that the name has no row.
std::optional<std::uint16_t> AllyMatrix::row(intern::InternedId id) const {
  if (id.value >= row_of.size()) return std::nullopt;
  return row_of[id.value];
}

// Neither index may be kUnknown. With a stride of 2, row 2 and column 70 read word 2 * 2 + 1 = 5,
// bit 6.
bool AllyMatrix::bit(std::uint16_t row, std::uint16_t column) const {
  return (bits[row * stride + column / 64] >> (column % 64) & 1u) != 0;
}

bool AllyMatrix::set(std::string_view house, std::string_view ally, bool allied) {
  const auto row = position_of(names, house);
  const auto column = position_of(names, ally);
  // A pair with a missing name already reads as not allied, so withdrawing it succeeds with no
  // change; granting it fails, as the matrix has no place for the bit.
  if (!row || !column) return !allied;
  std::uint64_t& word = bits[*row * stride + *column / 64];
  const std::uint64_t mask = std::uint64_t{1} << (*column % 64);
  word = allied ? (word | mask) : (word & ~mask);
  return true;
}

// The once-only cell of the matrix: empty until the first question after a
// reset; then it holds a matrix or none, and reads take no lock.
struct HouseAlliances::Cell {
  mutable std::mutex build;
  // True with a null matrix means the build was refused for size, which keeps each later question
  // from trying again.
  mutable std::atomic<bool> filled{false};
  mutable std::shared_ptr<const AllyMatrix> matrix;
};

HouseAlliances::HouseAlliances() : graph_(std::make_shared<const AllianceGraph>()), cell_(std::make_unique<Cell>()) {}

HouseAlliances::HouseAlliances(const HouseAlliances& other) : graph_(other.graph_), cell_(std::make_unique<Cell>()) {
  if (other.cell_->filled.load(std::memory_order_acquire)) {
    cell_->matrix = other.cell_->matrix;
    cell_->filled.store(true, std::memory_order_release);
  }
}

HouseAlliances& HouseAlliances::operator=(const HouseAlliances& other) {
  if (this != &other) {
    HouseAlliances copy(other);
    graph_ = std::move(copy.graph_);
    cell_ = std::move(copy.cell_);
  }
  return *this;
}

HouseAlliances::~HouseAlliances() = default;

const HouseAlliances::Cell& HouseAlliances::cell(const intern::StringInterner& interner) const {
  if (!cell_->filled.load(std::memory_order_acquire)) {
    const std::lock_guard lock(cell_->build);
    // Another thread may have built the matrix while this one waited for the lock. The lock
    // already orders this read, so relaxed is enough.
    if (!cell_->filled.load(std::memory_order_relaxed)) {
      auto built = AllyMatrix::build(*graph_, interner);
      cell_->matrix = built ? std::make_shared<const AllyMatrix>(std::move(*built)) : nullptr;
      // Stored last: the release pairs with the acquire above, so a thread that sees true also
      // sees the finished matrix.
      cell_->filled.store(true, std::memory_order_release);
    }
  }
  return *cell_;
}

void HouseAlliances::reset_cell() {
  cell_->matrix.reset();
  cell_->filled.store(false, std::memory_order_release);
}

std::shared_ptr<const AllyMatrix> HouseAlliances::matrix(const intern::StringInterner& interner) const {
  const Cell& filled = cell(interner);
  // Ids index row_of, so a matrix made for another interner could pick the wrong rows. It is not
  // rebuilt here; is_allied then asks the graph.
  if (filled.matrix && filled.matrix->interner_serial == interner.serial()) return filled.matrix;
  return nullptr;
}

bool HouseAlliances::by_name(const intern::StringInterner& interner, intern::InternedId a, intern::InternedId b) const {
  const std::string_view name_a = interner.name(a);
  const std::string_view name_b = interner.name(b);
  if (equal_ignoring_case(name_a, name_b)) return true;
  const auto entry = graph_->find(normalize_house_name(name_a));
  if (entry == graph_->end()) return false;
  return entry->second.contains(normalize_house_name(name_b));
}

bool HouseAlliances::is_allied(const intern::StringInterner& interner, intern::InternedId a,
                               intern::InternedId b) const {
  if (a == b) return true;
  if (const auto matrix = this->matrix(interner)) {
    const auto row = matrix->row(a);
    if (row) {
      if (*row == AllyMatrix::kUnknown) return false;
      const auto column = matrix->row(b);
      if (column) return *column != AllyMatrix::kUnknown && matrix->bit(*row, *column);
    }
  }
  return by_name(interner, a, b);
}

void HouseAlliances::set_ally_bit(std::string_view house, std::string_view ally, bool allied) {
  const std::string house_name = normalize_house_name(house);
  const std::string ally_name = normalize_house_name(ally);
  if (cell_->filled.load(std::memory_order_acquire)) {
    bool kept = false;
    if (cell_->matrix) {
      // Changes a copy, since callers of matrix() and other HouseAlliances may still hold the old
      // one.
      auto own = std::make_shared<AllyMatrix>(*cell_->matrix);
      kept = own->set(house_name, ally_name, allied);
      if (kept) cell_->matrix = std::move(own);
    }
    if (!kept) reset_cell();
  }
  auto graph = std::make_shared<AllianceGraph>(*graph_);
  auto& allies = (*graph)[house_name];
  if (allied) {
    allies.insert(ally_name);
  } else {
    allies.erase(ally_name);
  }
  graph_ = std::move(graph);
}

// Takes the names as given. by_name looks up trimmed upper-case names, so the graph must already
// hold that form.
void HouseAlliances::install(AllianceGraph graph) {
  graph_ = std::make_shared<const AllianceGraph>(std::move(graph));
  reset_cell();
}

// Keeps row_of and changes only the serial, so the new interner must give the same names the same
// ids as the old one.
HouseAlliances HouseAlliances::detached(const intern::StringInterner& from, const intern::StringInterner& to) const {
  HouseAlliances copy;
  copy.graph_ = std::make_shared<const AllianceGraph>(*graph_);
  if (cell_->filled.load(std::memory_order_acquire) && cell_->matrix &&
      cell_->matrix->interner_serial == from.serial()) {
    auto matrix = std::make_shared<AllyMatrix>(*cell_->matrix);
    matrix->interner_serial = to.serial();
    copy.cell_->matrix = std::move(matrix);
    copy.cell_->filled.store(true, std::memory_order_release);
  }
  return copy;
}

void HouseAlliances::hash_state(util::state_hasher::StateHasher& h) const {
  const auto text = [&h](std::string_view s) {
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    // Ends each name, so that AB, C and A, BC feed different bytes.
    h.write_u8(0xFF);
  };
  for (const auto& [house, allies] : *graph_) {
    text(house);
    for (const std::string& ally : allies) text(ally);
  }
}

void install_house_alliances(world::Simulation& world, AllianceGraph graph) {
  world.house_alliances.install(std::move(graph));
}

void set_alliance(world::Simulation& world, intern::InternedId house, intern::InternedId other, bool allied) {
  world.house_alliances.set_ally_bit(world.interner.name(house), world.interner.name(other), allied);
}

void make_ally_with(world::Simulation& world, intern::InternedId house, intern::InternedId ally,
                    std::uint32_t scenario_init) {
  const Houses& houses = world.houses;
  if (house == ally || !houses.contains(house) || !houses.contains(ally)) return;
  const HouseAlliances& alliances = world.house_alliances;
  if (alliances.is_allied(world.interner, house, ally)) return;
  if (scenario_init == 0) {
    if (houses.at(house).is_defeated) return;
    std::size_t live = 0;
    // Starts at 1 for the new ally, which the loop does not count. With 3 live houses and one ally
    // already, 1 + 1 + 1 = 3 equals live, so the alliance is refused because no opponent would
    // remain.
    std::size_t allied = 1;
    for (const auto id : houses.order()) {
      const HouseState& state = houses.at(id);
      if (state.is_defeated || state.multiplay_passive) continue;
      ++live;
      if (id == house || alliances.is_allied(world.interner, house, id)) ++allied;
    }
    if (live == allied) return;
  }
  set_alliance(world, house, ally, true);
  // The grudge against the new ally is undone; the enemy choice ignores
  // distance and the Onyx exemption of passive houses here.
  HouseState& state = world.houses.at_mut(house);
  const auto grudge = state.grudge_scores.find(ally);
  const std::int32_t held = grudge == state.grudge_scores.end() ? 0 : grudge->second;
  // Negates through unsigned, which stays defined for the lowest value; 30 becomes -30. The
  // alliance is already set, so the choice made in this call passes over the new ally.
  update_anger_nodes(world, house, ally, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(held)), false,
                     kCentreIgnored);
  HouseState& chosen = world.houses.at_mut(house);
  if (chosen.enemy_house == ally) chosen.enemy_house.reset();
}

void make_enemy_with(world::Simulation& world, intern::InternedId house, intern::InternedId other) {
  const Houses& houses = world.houses;
  if (!houses.contains(house) || !houses.contains(other)) return;
  if (!world.session.rule_policy.uses_campaign_diplomacy() &&
      (houses.at(house).multiplay_passive || houses.at(other).multiplay_passive)) {
    return;
  }
  update_anger_nodes(world, house, other, 1, false, kCentreIgnored);
  if (house != other && !world.house_alliances.is_allied(world.interner, house, other)) return;
  set_alliance(world, house, other, false);
  if (house == other || world.house_alliances.is_allied(world.interner, other, house)) {
    set_alliance(world, other, house, false);
    // With the house as its own target no anger is added; the call only makes it choose its enemy
    // again, now that both directions are broken.
    update_anger_nodes(world, other, other, 1, false, kCentreIgnored);
  }
}

void computer_paranoid(world::Simulation& world, const rules::ruleset::RuleSet& rules) {
  const auto& policy = world.session.rule_policy;
  if (!policy.paranoid_ignores_allies_allowed() && !rules.general.allies_allowed) return;
  if (rules.general.ai_nearest_enemy || world.session.computer_slot_has_team) return;
  const auto human = [&](const HouseState& state) {
    return state.is_human || (policy.counts_player_control_as_human() && state.player_control);
  };
  // The sweep walks a copy of the order while it changes the houses'
  // records.
  const std::vector<intern::InternedId> order(world.houses.order().begin(), world.houses.order().end());
  if (scenario_session::is_network_mode(world.session.game_mode)) {
    const auto& observers = world.session.observers;
    const bool player = std::ranges::any_of(order, [&](intern::InternedId id) {
      return world.houses.at(id).is_human && std::ranges::find(observers, id.value) == observers.end();
    });
    if (!player) return;
  }
  // An alliance made here covers only a's side; the other direction is made when b has its turn as
  // a.
  for (const auto a : order) {
    if (world.houses.at(a).is_defeated || human(world.houses.at(a))) continue;
    for (const auto b : order) {
      if (world.houses.at(b).is_defeated) continue;
      if (human(world.houses.at(b))) {
        make_enemy_with(world, a, b);
      } else {
        make_ally_with(world, a, b);
      }
    }
  }
}

}  // namespace sim::house
