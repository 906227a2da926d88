#pragma once

// A value saved as a one-value record of a given name: the proxy of a type
// whose reader checks what it restores, so the record's name stays in the
// layout description.

#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::saved_newtype {

// `Tag::kName` is the record's name.
template <class Tag, class Inner>
struct Named {
  Inner value{};
};

}  // namespace rules::saved_newtype

template <class Tag, class Value>
struct util::save_codec::NewtypeForm<rules::saved_newtype::Named<Tag, Value>> {
  static constexpr std::string_view kName = Tag::kName;
  using Inner = Value;
  static Inner get(const rules::saved_newtype::Named<Tag, Value>& v) { return v.value; }
  static void set(rules::saved_newtype::Named<Tag, Value>& v, Inner inner) { v.value = inner; }
};
