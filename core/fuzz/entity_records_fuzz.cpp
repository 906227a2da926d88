// Reads arbitrary bytes as a saved entity store; whatever loads must save
// again, and what that writes must read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "sim/entity_store/saved.h"

namespace {

const sim::intern::StringInterner& names() {
  static const sim::intern::StringInterner interner = [] {
    sim::intern::StringInterner made;
    for (int i = 0; i < 64; ++i) made.intern("N" + std::to_string(i));
    return made;
  }();
  return interner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace saved = sim::entity_store::saved;
  auto loaded = saved::load(std::span(data, size), names());
  if (!loaded) return 0;
  auto bytes = saved::save(*loaded);
  if (!bytes) std::abort();
  auto again = saved::load(*bytes, names());
  if (!again) std::abort();
  auto rewritten = saved::save(*again);
  if (!rewritten || *rewritten != *bytes) std::abort();
  return 0;
}
