// The client INI reader on hostile text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/client_install/client_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using assets::client_install::client_ini::ClientIni;
  auto ini = ClientIni::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini");
  // The names looked up are fixed, so inputs lacking them exercise the lookups' absent case; the
  // empty section name is an edge case of its own.
  if (ini) {
    static_cast<void>(ini->value("settings", "key"));
    static_cast<void>(ini->enabled("", "a"));
    static_cast<void>(ini->entries("maps").size());
  }
  return 0;
}
