#include "rules/locomotor_type.h"

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::locomotor_type {

namespace {

template <class E>
std::string_view name_of(E value) {
  const auto index = util::save_codec::enum_index(value);
  if (!index) util::invariant_failed("a movement enumeration holds one of its declared values");
  return util::save_codec::EnumForm<E>::kVariants[*index];
}

// In kind order, without braces.
constexpr std::array<std::string_view, 10> kClassIds = {
    "4A582741-9839-11D1-B709-00A024DDAFD1", "4A582742-9839-11D1-B709-00A024DDAFD1",
    "4A582744-9839-11D1-B709-00A024DDAFD1", "4A582746-9839-11D1-B709-00A024DDAFD1",
    "4A582747-9839-11D1-B709-00A024DDAFD1", "2BEA74E1-7CCA-11D3-BE14-00104B62A16C",
    "92612C46-F71F-11D1-AC9F-006008055BB5", "B7B49766-E576-11D3-9BD9-00104B972FE8",
    "4A582743-9839-11D1-B709-00A024DDAFD1", "55D141B8-DB94-11D1-AC98-006008055BB5"};

}  // namespace

std::optional<LocomotorKind> kind_from_clsid(std::string_view text) {
  std::string_view id = util::ascii::trim(text);
  if (id.size() >= 2 && id.front() == '{' && id.back() == '}') id = id.substr(1, id.size() - 2);
  for (std::size_t i = 0; i < kClassIds.size(); ++i) {
    if (util::ascii::equals_ignore_case(id, kClassIds[i])) return static_cast<LocomotorKind>(i);
  }
  return std::nullopt;
}

std::string_view name(LocomotorKind kind) { return name_of(kind); }
std::string_view name(SpeedType speed_type) { return name_of(speed_type); }
std::string_view name(MovementZone zone) { return name_of(zone); }

}  // namespace rules::locomotor_type
