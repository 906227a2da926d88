/*
 * Supplies the arithmetic for spreading a group around one ordered cell. The distribution template
 * takes the lead from the centroid, orders the members by their distance from it, then walks a ray
 * for each member still unplaced: a normalized step is added repeatedly to the cell centre and
 * each sum is cut to a cell. No state is kept between calls. Steps and probe positions are stored
 * as 32-bit floats, so each sum starts from the rounded one before it, and a value that does not
 * fit ends in an invariant failure.
 */
#include "sim/movement/group_destination.h"

#include "util/native_x87/sqrt_approx.h"

namespace sim::movement::group_destination {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::uint64_t kHalfBits = 0x3FE0000000000000;

NativeF32Bits store_or_stop(const X87Value& value, std::string_view sentence) {
  const auto stored = X87Chop53::store_f32(value);
  if (!stored) util::invariant_failed(sentence);
  return NativeF32Bits::from_bits(*stored);
}

}  // namespace

Point3 centroid_3d(const std::vector<GroupDestinationMember>& members) {
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int64_t sz = 0;
  for (const auto& m : members) {
    sx += m.x;
    sy += m.y;
    sz += m.z;
  }
  // The list must not be empty, or the means below divide by zero. Division truncates toward zero,
  // so a sum of -7 over 2 members gives -3.
  const auto n = static_cast<std::int64_t>(members.size());
  const auto fit = [](std::int64_t mean) {
    if (mean < INT32_MIN || mean > INT32_MAX) util::invariant_failed("coordinate mean fits i32");
    return static_cast<std::int32_t>(mean);
  };
  return Point3{fit(sx / n), fit(sy / n), fit(sz / n)};
}

NativeF32Bits cell_center_f32(std::int32_t c) {
  const auto half = X87Chop53::load_f64(kHalfBits);
  if (!half) util::invariant_failed("0.5 is finite");
  return store_or_stop(X87Chop53::add(*half, X87Chop53::load_i32(c)), "map cell center fits finite f32");
}

// The length comes from the approximate square root, so a delta of (3, 4) gives about (0.6, 0.8).
StepF32 normalized_step(std::int32_t dx, std::int32_t dy) {
  const NativeF32Bits fx = store_or_stop(X87Chop53::load_i32(dx), "cell delta fits finite f32");
  const NativeF32Bits fy = store_or_stop(X87Chop53::load_i32(dy), "cell delta fits finite f32");
  // Answered before the divisions below, since a zero delta has no length to divide by.
  if (dx == 0 && dy == 0) return StepF32{NativeF32Bits::from_bits(0), NativeF32Bits::from_bits(0)};
  const X87Value x = util::native_x87::load_f32_or_stop(fx, "stored cell delta is finite");
  const X87Value y = util::native_x87::load_f32_or_stop(fy, "stored cell delta is finite");
  const X87Value squared = X87Chop53::add(X87Chop53::mul(x, x), X87Chop53::mul(y, y));
  const auto root = util::native_x87::sqrt_approx_f32(squared);
  if (!root) util::invariant_failed("map-space direction stays in finite f32 range");
  const auto length = X87Chop53::load_f32(*root);
  if (!length) util::invariant_failed("Sqrt_Approx direction is finite");
  const auto nx = X87Chop53::div(x, *length);
  const auto ny = X87Chop53::div(y, *length);
  if (!nx || !ny) util::invariant_failed("nonzero direction has nonzero magnitude");
  return StepF32{store_or_stop(*nx, "normalized X fits finite f32"),
                 store_or_stop(*ny, "normalized Y fits finite f32")};
}

NativeF32Bits add_stored_f32(NativeF32Bits a, NativeF32Bits b) {
  const X87Value va = util::native_x87::load_f32_or_stop(a, "stored candidate is finite");
  const X87Value vb = util::native_x87::load_f32_or_stop(b, "stored normalized step is finite");
  return store_or_stop(X87Chop53::add(va, vb), "candidate probe fits finite f32");
}

std::int16_t probe_cell(NativeF32Bits p) {
  const auto loaded = util::native_x87::load_f32_or_stop(p, "stored candidate is finite");
  const auto whole = X87Chop53::ftol_i64(loaded);
  if (!whole) util::invariant_failed("candidate probe fits a signed integer");
  // Only the low 16 bits are kept: 11.1 gives cell 11, while 40000 wraps to -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(*whole)));
}

std::int32_t member_distance(const GroupDestinationMember& a, const GroupDestinationMember& b) {
  return util::native_x87::distance_3d_leptons({b.x, b.y, b.z}, {a.x, a.y, a.z});
}

std::size_t lead_member(const std::vector<GroupDestinationMember>& members) {
  const Point3 centre = centroid_3d(members);
  std::size_t lead = members.size() - 1;
  std::int32_t nearest = 0;
  // Walking down with a strict comparison keeps the highest index on ties; the last member seeds
  // the minimum.
  for (std::size_t i = members.size(); i-- > 0;) {
    const auto& m = members[i];
    const std::int32_t d = util::native_x87::distance_3d_leptons({m.x, m.y, m.z}, {centre.x, centre.y, centre.z});
    if (i == members.size() - 1 || d < nearest) {
      lead = i;
      nearest = d;
    }
  }
  return lead;
}

std::vector<std::size_t> member_order(const std::vector<GroupDestinationMember>& members, std::size_t lead) {
  std::vector<std::size_t> order(members.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (members.size() < 2) return order;
  std::vector<std::pair<std::int32_t, std::size_t>> keys;
  keys.reserve(members.size());
  // Pairs sort by distance and then index, so a member on the lead's own spot with a lower index
  // comes before the lead.
  for (const std::size_t i : order) keys.emplace_back(member_distance(members[lead], members[i]), i);
  std::ranges::sort(keys);
  for (std::size_t k = 0; k < keys.size(); ++k) order[k] = keys[k].second;
  return order;
}

}  // namespace sim::movement::group_destination
