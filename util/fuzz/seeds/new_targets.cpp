// Seeds for the settings texts, native file names and the resource pack
// install.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/fuzz_seeds.h"
#include "zip_test_writer.h"

namespace {

using namespace std::string_view_literals;
using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;
using test_support::fuzz_seeds::text;
using Bytes = std::vector<std::uint8_t>;

// Builds the starting inputs for three fuzz targets and registers each set under its target's
// name. Settings texts and resource packs begin with a selector byte that tells the target how to
// read the rest, while file name seeds hold a name, a NUL and the content. Valid inputs are mixed
// with malformed ones, so that mutation starts on both sides of the checks.
Bytes selected(std::uint8_t selector, std::string_view body) {
  Bytes out = {selector};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<Seed> settings_text_seeds() {
  // The selectors 0 to 3 match the cases of the settings target. The sv suffix keeps the length of
  // a literal with an embedded NUL; a plain literal would end at that NUL and lose the lobby
  // address.
  return {
      {"log-filter.txt", selected(0, "info,tilmark_core::sim=trace,tilmark_rules=warn/fog")},
      {"log-filter-bad.txt", selected(0, "loud,=debug,a::b=off,")},
      {"ticket.txt", selected(1, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP-\0 https://lobby.example/ "sv)},
      {"ticket-insecure.txt", selected(1, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP_\0http://lobby.example"sv)},
      {"onyx.txt", selected(2, " Yes ")},
      {"extension.txt", selected(3, "auto")},
  };
}

std::vector<Seed> native_file_name_seeds() {
  return {
      {"plain.bin", text("SAVE0001.SAV\0saved bytes"sv)},
      {"accented.bin", text("Spi\xC3\xA9l.ini\0[General]\n"sv)},
      {"path.bin", text("../up\0x"sv)},
  };
}

// A selector byte (even: built from records; bit 1: too little space), then
// records of flags, name and content, each length-prefixed by one byte.
Bytes record(std::uint8_t flags, std::string_view name, std::string_view content) {
  // Each length must fit one byte: 256 would wrap to 0 and the content would be read as further
  // records. For "Game/du2.mix" and "new-main" the record is flags, 12, the name, 8 and the
  // content, 23 bytes in all.
  Bytes out = {flags, static_cast<std::uint8_t>(name.size())};
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(static_cast<std::uint8_t>(content.size()));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

std::vector<Seed> resource_pack_seeds() {
  auto records = [](std::uint8_t selector, const std::vector<Bytes>& parts) {
    Bytes out = {selector};
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::string raw = zip_test::write({{.name = "Game/du2.mix", .content = "main"},
                                           {.name = "TILM HD/art.mix", .content = "art art art", .deflate = true}});
  // The odd selector marks what follows as a finished archive, so no record framing is added.
  Bytes raw_seed = {1};
  raw_seed.insert(raw_seed.end(), raw.begin(), raw.end());
  return {
      {"game-and-hd.bin", records(0, {record(0, "Game/du2.mix", "new-main"), record(1, "Game/DU2MD.MIX", "expansion"),
                                      record(0, "TILM HD/art.mix", "new-art")})},
      {"litter-and-link.bin", records(0, {record(2, "Game/", ""), record(0, "Game/Thumbs.db", "x"),
                                          record(6, "Game/link", "/etc"), record(16, "Game/bad-crc.ini", "y")})},
      {"no-space.bin", records(2, {record(0, "Game/du2.mix", "0123456789abcdef0123456789abcdef")})},
      {"raw.zip", raw_seed},
  };
}

// These objects register the seeds while static initialization runs, so no other code here has to
// call the seed functions.
const Register kSettingsText("settings_text_fuzz", settings_text_seeds);
const Register kNativeFileName("native_file_name_fuzz", native_file_name_seeds);
const Register kResourcePack("resource_pack_install_fuzz", resource_pack_seeds);

}  // namespace
