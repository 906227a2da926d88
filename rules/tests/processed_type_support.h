#pragma once

// A processed type added to a test's rules layers.

#include <cstddef>
#include <string_view>

#include "rules/native_processing/processed_layers.h"

namespace rules_test {

// A new processed type, even when one of the name in other letter case
// exists.
inline rules::native_processing::processed_type::ProcessedType& add_processed_type(
    rules::native_processing::processed_layers::ProcessedRulesLayers& layers,
    rules::native_processing::processed_type::RulesTypeFamily family, std::string_view name) {
  rules::native_processing::processed_type::ConstructionEvents events;
  auto& r = layers.registry();
  const std::size_t index =
      rules::native_processing::processed_type::construct_type(r.families, r.techno_type_order, events, family, name);
  return r.families[family][index];
}

}  // namespace rules_test
