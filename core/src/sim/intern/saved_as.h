#pragma once

// A member saved in a form other than its own: written as the saved form,
// and put back from it when read (or described).

#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::saved_as {

template <class V>
inline constexpr bool kFillsMembers =
    V::kKind == util::save_codec::VisitKind::Read || V::kKind == util::save_codec::VisitKind::JsonRead ||
    V::kKind == util::save_codec::VisitKind::Describe;

// `to` makes the saved form of the member, `from` the member of a saved form.
template <class Saved, class V, class M, class To, class From>
void field(V& v, std::string_view name, M& member, To to, From from) {
  Saved saved = to(member);
  v.field(name, saved);
  if constexpr (kFillsMembers<V>) member = from(saved);
}

// An integer member saved as an integer of another width or signedness.
template <class Saved, class V, class M>
void integer_field(V& v, std::string_view name, M& member) {
  field<Saved>(
      v, name, member, [](const M& m) { return static_cast<Saved>(m); },
      [](const Saved& s) { return static_cast<M>(s); });
}

}  // namespace sim::saved_as
