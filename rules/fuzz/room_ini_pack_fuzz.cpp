// Reads arbitrary bytes as the JSON documents of room INIs (pack bodies,
// manifests, official rulesets, recorded room rules) and verifies them: no
// crash, no undefined behaviour, and whatever reads back writes the same
// record again.
//
// The first byte chooses the document; the rest is its text. A pack body that
// reads is also checked against its own manifest and one of a wrong length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "rules/room_inis.h"

namespace {

using namespace rules::room_inis;

void check(bool holds) {
  if (!holds) std::abort();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void pack_body(std::string_view text) {
  const auto sources = Sources::from_json(text);
  if (!sources) return;
  check(sources->includes.size() <= kMaxIncludes);
  for (const auto& [identity, content] : sources->includes) {
    check(dependency_name(identity));
    (void)content;
  }
  const std::string written = sources->to_json();
  const auto again = Sources::from_json(written);
  check(again.has_value() && *again == *sources);
  const RoomIniManifest manifest = RoomIniManifest::of(bytes_of(text));
  check(manifest.verify(bytes_of(text)).has_value() == (!text.empty() && text.size() <= kMaxPackBytes));
  RoomIniManifest longer = manifest;
  ++longer.byte_length;
  check(!longer.verify(bytes_of(text)));
  for (const std::string& name : sources->names) {
    (void)ini_name(name);
    (void)root_name(name);
  }
}

void manifest_text(std::string_view text) {
  const auto manifest = RoomIniManifest::from_json(text);
  if (!manifest) return;
  (void)manifest->valid();
  const auto again = RoomIniManifest::from_json(manifest->to_json());
  check(again.has_value() && *again == *manifest);
  (void)manifest->verify(bytes_of(text));
}

void official_text(std::string_view text) {
  const auto ruleset = OfficialRuleset::from_json(text);
  if (!ruleset) return;
  const auto again = OfficialRuleset::from_json(ruleset->to_json());
  check(again.has_value() && *again == *ruleset);
  for (std::string_view mode : {std::string_view(), std::string_view("mode.ini")}) {
    if (ruleset->validate(mode)) check(ruleset->names(mode).has_value());
    (void)ruleset->matches_gameplay_roots(util::ini_roots::IniRoots{});
  }
}

void recorded_text(std::string_view text) {
  const auto record = RecordedRoomRules::from_json(text);
  if (!record) return;
  const auto again = RecordedRoomRules::from_json(record->to_json());
  check(again.has_value() && *again == *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      pack_body(text);
      break;
    case 1:
      manifest_text(text);
      break;
    case 2:
      official_text(text);
      break;
    default:
      recorded_text(text);
      break;
  }
  return 0;
}
