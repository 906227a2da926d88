// Reads arbitrary bytes as the beginning of a saved game: the preamble, the
// header for the preamble's own layout, the compatible header and the
// listing's header. A listed header writes and lists back the same, and a
// renamed body lists with the new description.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sim/snapshot/header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace header = sim::snapshot::header;
  const std::span<const std::uint8_t> body(data, size);
  const auto preamble = header::read_preamble(body);
  const auto read = header::read_header(body, preamble ? preamble->layout : 0);
  if (read && (!preamble || !read->is_compatible(preamble->layout))) std::abort();
  if (!read) static_cast<void>(read.error().message());
  static_cast<void>(header::read_compatible_header(body));

  const auto listed = header::read_metadata(body);
  if (!listed) {
    static_cast<void>(listed.error().message());
    return 0;
  }
  const auto written = header::write_header(*listed);
  if (!written) std::abort();
  const auto again = header::read_metadata(*written);
  if (!again || *again != *listed) std::abort();
  const auto renamed = header::renamed_body(body, "renamed");
  if (renamed) {
    const auto relisted = header::read_metadata(*renamed);
    if (!relisted || relisted->description != "renamed") std::abort();
  }
  return 0;
}
