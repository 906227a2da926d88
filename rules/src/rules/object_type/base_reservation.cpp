// Whether a building's base reservation writes its spacing.

#include <variant>

#include "rules/object_type.h"

namespace rules::object_type {

namespace {

// A stock 1x1 or a custom foundation of one cell; an invalid custom
// foundation has no size and counts as larger.
bool one_by_one(const foundation::Foundation& value) {
  if (const auto* stock = std::get_if<std::uint8_t>(&value)) {
    if (*stock >= foundation::kStockFoundationCount) return false;
    const foundation::StockFoundation& row = foundation::kStockFoundations[*stock];
    return row.width == 1 && row.height == 1;
  }
  if (const auto* custom = std::get_if<foundation::CustomFoundation>(&value)) {
    return custom->width == 1 && custom->height == 1;
  }
  return false;
}

}  // namespace

bool ObjectType::base_reservation_writer_eligible() const {
  if (category != ObjectCategory::Building) return false;
  if (const auto given = building_type_ext().ai_base_normal) return *given;
  if (!undeploys_into) return true;
  if (combat.resource_gatherer) return false;
  return !one_by_one(projected.foundation);
}

}  // namespace rules::object_type
