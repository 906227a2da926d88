// The load checks of the saved sidebar order and tactical view.

#include "sim/snapshot/saved_sidebar.h"

#include <algorithm>
#include <bit>
#include <set>
#include <utility>

namespace sim::snapshot {
namespace {

// Bit patterns of IEEE 754 singles: the sign, the eight exponent bits, then 1.0 and 4.0 as the
// upper bounds for progress and zoom.
constexpr std::uint32_t kSignBit = 0x80000000;
constexpr std::uint32_t kExponentBits = 0x7F800000;
constexpr std::uint32_t kOneBits = 0x3F800000;
constexpr std::uint32_t kFourBits = 0x40800000;
// 0, 0.0015, 0.003, 0.0075, 0.03 and 0.06.
constexpr std::array<std::uint32_t, 6> kFocusRates = {0x00000000, 0x3AC49BA6, 0x3B449BA6,
                                                      0x3BF5C28F, 0x3CF5C28F, 0x3D75C28F};

// Infinities and NaNs are the patterns with every exponent bit set, so one mask comparison rules
// out both, whatever the sign.
bool finite(std::uint32_t bits) { return (bits & kExponentBits) != kExponentBits; }

// Finite, not negative and at most the bound, by bits: the bits of finite
// non-negative singles order as their values. A negative zero counts as 0.
bool within(std::uint32_t bits, std::uint32_t most) {
  // Negative zero has the sign bit set and would fail the test below, so it is let through first.
  if (bits == kSignBit) return true;
  // For example 1.5 is 0x3FC00000, which is above 0x3F800000 and so fails a bound of 1.0.
  return finite(bits) && (bits & kSignBit) == 0 && bits <= most;
}

}  // namespace

// Sizes each parallel list from its strip, so the result meets the length rules of
// check_saved_order.
SavedSidebarOrder SavedSidebarOrder::with_strips(InternedId owner, PerStrip<SavedCameoId> strips) {
  SavedSidebarOrder order;
  order.owner = owner;
  for (std::size_t s = 0; s < kStrips; ++s) {
    const std::size_t n = strips[s].size();
    order.flash_deadlines[s].assign(n, 0);
    order.request_states[s].assign(n, 0);
    order.factory_links[s].assign(n, std::nullopt);
  }
  // Moved last, because the loop above still reads the strips' sizes.
  order.strips = std::move(strips);
  return order;
}

util::Result<> check_saved_order(const SavedSidebarOrder& order, bool capacity_lifted) {
  if (order.active_tab > kStrips - 1) return util::fail("saved sidebar has an invalid active tab");
  std::set<ProductionCategory> categories;
  for (ProductionCategory c : order.prediction_categories) {
    if (!categories.insert(c).second) return util::fail("saved sidebar has duplicate prediction categories");
  }
  // Shared by all four strips, so a cameo repeated in another strip is refused too. The variant
  // index is part of the key, so an object and a superweapon may share a name.
  std::set<std::pair<std::size_t, std::uint32_t>> seen;
  for (std::size_t s = 0; s < kStrips; ++s) {
    const std::size_t n = order.strips[s].size();
    const std::size_t flashes = order.flash_deadlines[s].size();
    // With 10 cameos a list of 10 to 75 deadlines passes; with 76 cameos it must be exactly 76.
    if (flashes < n || flashes > std::max(n, kFlashListRoom)) {
      return util::fail("saved sidebar strip {} has mismatched flash deadlines", s);
    }
    // The cameo loop below indexes the request states and links by cameo position, so both lengths
    // must be settled before it runs.
    if (order.request_states[s].size() != n)
      return util::fail("saved sidebar strip {} has mismatched request states", s);
    if (order.factory_links[s].size() != n) return util::fail("saved sidebar strip {} has mismatched Factory links", s);
    if (std::ranges::any_of(order.request_states[s], [](std::uint8_t r) { return r > 2; })) {
      return util::fail("saved sidebar strip {} has an invalid request state", s);
    }
    if (n > kStripCapacity && !capacity_lifted) {
      return util::fail("saved sidebar strip {} exceeds native admission capacity", s);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const SavedCameoId& cameo = order.strips[s][i];
      // Both alternatives have the same type, so only the index tells them apart.
      const bool super_weapon = cameo.index() == kSuperWeaponCameo;
      if (super_weapon && order.request_states[s][i] != 0) {
        return util::fail("saved SuperWeapon cameo has a production request");
      }
      const std::uint32_t name =
          super_weapon ? std::get<kSuperWeaponCameo>(cameo).value : std::get<kObjectCameo>(cameo).value;
      if (!seen.emplace(cameo.index(), name).second) {
        return util::fail("duplicate saved sidebar identity {}({})", super_weapon ? "SuperWeapon" : "Object", name);
      }
      if (super_weapon && order.factory_links[s][i]) return util::fail("saved SuperWeapon cameo has a Factory link");
    }
  }
  return {};
}

util::Result<> check_saved_tactical_view(const SavedTacticalView& view) {
  const std::uint32_t x = std::bit_cast<std::uint32_t>(view.view_center_world_pixels[0]);
  const std::uint32_t y = std::bit_cast<std::uint32_t>(view.view_center_world_pixels[1]);
  const std::uint32_t zoom = std::bit_cast<std::uint32_t>(view.zoom);
  // within accepts both zeros, so a zero zoom has to be excluded separately: the sign test catches
  // negative zero and the comparison positive zero.
  const bool zoom_ok = (zoom & kSignBit) == 0 && zoom != 0 && within(zoom, kFourBits);
  if (!finite(x) || !finite(y) || !zoom_ok) return util::fail("nonfinite view or unsupported zoom");
  // The match is on exact bits: a rate one bit away from a listed one is refused, and so is
  // negative zero.
  if (std::ranges::find(kFocusRates, view.focus_rate_bits) == kFocusRates.end())
    return util::fail("unknown focus rate");
  if (!within(view.focus_progress_bits, kOneBits)) return util::fail("focus progress outside zero through one");
  return {};
}

}  // namespace sim::snapshot
