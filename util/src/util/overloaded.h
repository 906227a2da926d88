#pragma once

// A visitor made of several lambdas, one per alternative of a std::variant:
// std::visit(overloaded::Overloaded{[](const A&) {...}, [](const B&) {...}}, v).

namespace util::overloaded {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace util::overloaded
