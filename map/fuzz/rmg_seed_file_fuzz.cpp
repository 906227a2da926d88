// Reads arbitrary bytes as a saved random-map seed: no crash, no undefined
// behaviour, and the normalised options written back read as themselves.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "map/rmg/options.h"
#include "rules/ini_parser/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using map::rmg::options::RmgOptions;
  auto ini = rules::ini_parser::IniFile::from_bytes(std::span<const std::uint8_t>(data, size));
  if (!ini) return 0;
  RmgOptions options;
  options.apply_sed(*ini, true);
  options.normalize();
  auto written = rules::ini_parser::IniFile::from_str(options.to_sed_bytes(true));
  if (!written) std::abort();
  RmgOptions back;
  back.apply_sed(*written, true);
  if (back != options) std::abort();
  return 0;
}
