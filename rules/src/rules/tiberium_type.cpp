#include "rules/tiberium_type.h"

#include <fmt/format.h>

#include "util/panic.h"

namespace rules::tiberium_type {

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
}  // namespace

std::string TiberiumTypeId::text() const { return fmt::format("TiberiumTypeId({})", value); }

bool TiberiumImageState::valid_saved_state(const TiberiumImageState&, std::size_t) {
  util::invariant_failed("TiberiumImageState::valid_saved_state is not built yet");
}

std::string TiberiumImageError::message() const {
  return std::visit(
      Overloaded{
          [](const MissingType& e) { return fmt::format("Tiberium slot {} does not exist", e.tiberium.text()); },
          [](const UnboundImage& e) {
            return fmt::format("Tiberium slot {} has no bound Image overlay", e.tiberium.text());
          },
          [](const MissingOverlay& e) {
            return fmt::format("Tiberium image refers to absent Overlay slot {}", e.overlay);
          },
          [](const InvalidDivisor& e) {
            return fmt::format("Tiberium slot {} has invalid {} divisor {}", e.tiberium.text(), e.field, e.value);
          },
          [](const InvalidSlope& e) {
            return fmt::format("Tiberium slot {} cannot draw slope {}", e.tiberium.text(), e.slope);
          },
      },
      variant_);
}

std::string TiberiumImageError::debug_text() const {
  return std::visit(Overloaded{
                        [](const MissingType& e) { return fmt::format("MissingType({})", e.tiberium.text()); },
                        [](const UnboundImage& e) { return fmt::format("UnboundImage({})", e.tiberium.text()); },
                        [](const MissingOverlay& e) { return fmt::format("MissingOverlay({})", e.overlay); },
                        [](const InvalidDivisor& e) {
                          return fmt::format("InvalidDivisor {{ tiberium: {}, field: \"{}\", value: {} }}",
                                             e.tiberium.text(), e.field, e.value);
                        },
                        [](const InvalidSlope& e) {
                          return fmt::format("InvalidSlope {{ tiberium: {}, slope: {} }}", e.tiberium.text(), e.slope);
                        },
                    },
                    variant_);
}

}  // namespace rules::tiberium_type
