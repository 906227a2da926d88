// The mod.ini parser on hostile text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/mod_definition.h"

// Reads the input in place as unterminated text, parses it and, on success, asks for the title
// with a fallback.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto def = assets::mod_definition::ModDefinition::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (def) static_cast<void>(def->title("fallback"));
  return 0;
}
