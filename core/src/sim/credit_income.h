#pragma once

// The credit drain link of an object.

#include <string_view>

namespace sim::credit_income {

struct Drain {
  friend bool operator==(const Drain&, const Drain&) = default;

  static constexpr std::string_view kSavedName = "Drain";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::credit_income
