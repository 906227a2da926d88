/*
 * Extracts an extension module from a map through a chain of checks, each of which can end in a
 * message: version, declared size, base64, decompression, and final size. rules_module and
 * ui_module only supply the names for read. Callers must tell three outcomes apart: an error, an
 * empty optional when the map carries no such module, and the bytes.
 */
#include "map/ext_module_pack.h"

#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/base64.h"
#include "util/lzo.h"

namespace map::ext_module_pack {

namespace {

constexpr std::string_view kInfoSection = "TilmWasm";

// An unsigned 32-bit decimal: an optional "+", then at least one digit and
// nothing else, without overflow.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit value cannot overflow before the test: 4294967295
    // passes and 4294967296 fails on its last digit.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The decompressor's error in its short form.
std::string short_form(const util::lzo::LzoError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, util::lzo::LzoError::InputTruncated>) {
          return "InputTruncated";
        } else if constexpr (std::is_same_v<T, util::lzo::LzoError::OutputOverflow>) {
          return "OutputOverflow";
        } else {
          // Every remaining alternative lands here, so a new error type compiles only if it too
          // has dist and output_pos.
          return fmt::format("InvalidBackRef {{ distance: {}, output_pos: {} }}", e.dist, e.output_pos);
        }
      },
      error.value);
}

}  // namespace

util::Result<> check_api(std::string_view text) {
  const std::string_view trimmed = util::ascii::trim(text);
  const std::size_t dot = trimmed.find('.');
  // The split is at the first dot, so 1.0.0 leaves "0.0" as the minor part and fails. Without a
  // dot both parts stay empty.
  const auto major = dot == std::string_view::npos ? std::nullopt : parse_u32(trimmed.substr(0, dot));
  const auto minor = dot == std::string_view::npos ? std::nullopt : parse_u32(trimmed.substr(dot + 1));
  if (!major || !minor) return util::fail("[{}] Api={} is not major.minor", kInfoSection, text);
  // The match is exact in both directions: 1.1 is refused just as 0.9 is.
  if (*major != kApiMajor || *minor != kApiMinor)
    return util::fail("needs module API {}; this game supports {}.{}", trimmed, kApiMajor, kApiMinor);
  return {};
}

ModuleBytes read(const rules::ini_parser::IniFile& ini, std::string_view pack_section, std::string_view size_key) {
  const auto* pack = ini.section(pack_section);
  // Tested before the info section, so a map without modules needs no description and is not an
  // error.
  if (pack == nullptr) return std::nullopt;
  const auto* info = ini.section(kInfoSection);
  if (info == nullptr) return util::fail("the map has [{}] but no [{}]", pack_section, kInfoSection);

  const std::string api = info->read_string("Api", "", 32);
  if (auto checked = check_api(api); !checked) return std::unexpected(std::move(checked.error()));

  const std::int32_t declared = info->read_int(size_key, -1);
  // A missing key reads as -1, which turns into 4294967295 and fails the upper limit, as every
  // negative size does. The message prints the signed value as read.
  const auto size = static_cast<std::uint32_t>(declared);
  if (size < 1 || size > kMaxModuleSize)
    return util::fail("[{}] {}={} is not 1..={}", kInfoSection, size_key, declared, kMaxModuleSize);

  const auto packed = util::base64::base64_decode(pack->read_packed_text());
  if (!packed) return util::fail("[{}] is not base64: {}", pack_section, packed.error().message());

  auto module = util::lzo::decompress_chunks(*packed, size);
  if (!module) return util::fail("[{}] does not decompress: {}", pack_section, short_form(module.error()));
  // Decompression can succeed and still yield another length than declared; only an exact match is
  // accepted.
  if (module->size() != size) {
    return util::fail("[{}] holds {} bytes, [{}] {}={}", pack_section, module->size(), kInfoSection, size_key, size);
  }
  return std::move(*module);
}

ModuleBytes rules_module(const rules::ini_parser::IniFile& ini) { return read(ini, "TilmWasmRulesPack", "RulesSize"); }

ModuleBytes ui_module(const rules::ini_parser::IniFile& ini) { return read(ini, "TilmWasmUIPack", "UISize"); }

}  // namespace map::ext_module_pack
