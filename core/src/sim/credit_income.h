#pragma once

// The credit drain link of an object.

namespace sim::credit_income {

struct Drain {
  friend bool operator==(const Drain&, const Drain&) = default;
};

}  // namespace sim::credit_income
