#pragma once

// A proxy form may refuse to write a value that its reader would refuse:
// `ProxyForm<T>::refuse_write(value)` answers the refusal's text, or none.
// The byte and JSON writers fail with that text before writing anything.

#include <concepts>
#include <optional>
#include <string>

namespace util::save_codec {

template <class T>
struct ProxyForm;

template <class T>
inline constexpr bool kProxyRefusesWrite = requires(const T& value) {
  { ProxyForm<T>::refuse_write(value) } -> std::same_as<std::optional<std::string>>;
};

}  // namespace util::save_codec
