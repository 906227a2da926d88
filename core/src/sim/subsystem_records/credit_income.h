#pragma once

// The credit drain link of an object.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim::credit_income {

struct Drain {
  // The object this one drains, the one that drains it, and the drain
  // animation this one shows as drainer.
  std::optional<std::uint64_t> target;
  std::optional<std::uint64_t> draining_me;
  std::optional<std::uint64_t> anim;
  friend bool operator==(const Drain&, const Drain&) = default;

  static constexpr std::string_view kSavedName = "Drain";
  template <class V>
  void fields(V& v) {
    v.field("target", target);
    v.field("draining_me", draining_me);
    v.field("anim", anim);
  }
};

}  // namespace sim::credit_income
