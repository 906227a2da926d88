/*
 * Turns a room INI pack into a text record and such a record back into rules bound to the local
 * store. Capturing proves the body against its manifest and the official pin before compressing
 * it. Reading JSON checks only the shape of the record, so binding repeats the checks on manifest,
 * mode and pin, and proves the inflated body again before it is used. From there a record without
 * a pin binds with the root names its own body carries, and one with a pin goes through the
 * official ruleset's check first.
 */
#include "rules/room_inis/recorded_rules.h"

#include "util/ascii.h"
#include "util/base64.h"
#include "util/zlib_stream.h"

namespace rules::room_inis {
namespace {

// An empty mode passes, meaning no mode INI was named. The name is lower-cased only for the test,
// because root_name compares exactly; the record keeps the caller's spelling.
bool valid_mode(std::string_view mode) { return mode.empty() || root_name(util::ascii::lowercase(mode)); }

}  // namespace

util::Result<RecordedRoomRules> RecordedRoomRules::capture(const RoomIniPack& pack, std::string_view mode_ini,
                                                           const std::optional<OfficialRuleset>& official) {
  TILMARK_TRY_VOID(pack.manifest.verify(pack.body.as_slice()));
  if (!valid_mode(mode_ini)) return util::fail("invalid recorded rules mode");
  if (official &&
      (official->source_sha256 != pack.manifest.source_sha256 || official->byte_length != pack.manifest.byte_length)) {
    return util::fail("recorded rules disagree with the official pin");
  }
  auto stream = util::zlib_stream::compress(pack.body.as_slice(), 1);
  if (!stream) return std::unexpected(std::move(stream.error()));
  return RecordedRoomRules{pack.manifest, std::string(mode_ini), official, util::base64::base64_encode(*stream)};
}

util::Result<BoundRoomInis> RecordedRoomRules::bind(const assets::asset_manager::AssetStore& store) const {
  // These tests come before any decoding because they bound the work: a valid manifest keeps
  // byte_length within 8 MiB, so adding one to it below cannot overflow, and 11,272,192 base64
  // characters decode to at most 8,454,144 bytes.
  if (!manifest.valid() || !valid_mode(mode) || zlib_base64.size() > kMaxRecordedText) {
    return util::fail("invalid recorded room rules");
  }
  auto stream = util::base64::base64_decode(zlib_base64);
  if (!stream) return std::unexpected(std::move(stream.error()));
  // One byte past the pinned length tells an over-long body without
  // inflating more.
  auto inflated = util::zlib_stream::inflate_capped(*stream, static_cast<std::size_t>(manifest.byte_length) + 1);
  if (!inflated) return std::unexpected(std::move(inflated.error()));
  // The zlib stream must have ended and must have used every decoded byte, so nothing can follow
  // it unnoticed.
  if (!inflated->finished || inflated->consumed != stream->size()) return util::fail("trailing compressed room rules");
  // A view into inflated, which therefore has to live until the binding call has returned.
  const std::span<const std::uint8_t> body = inflated->bytes;
  TILMARK_TRY_VOID(manifest.verify(body));
  if (!official) {
    TILMARK_TRY(const Sources sources,
                Sources::from_json(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())));
    // Only the rules, art and AI slots become gameplay roots here, so only they are tested; the
    // mode travels separately as the record's own field.
    for (std::size_t slot = 0; slot < 3; ++slot) {
      if (!root_name(sources.names[slot])) return util::fail("invalid recorded gameplay roots");
    }
    const util::ini_roots::IniRoots roots =
        store.ini_roots().with_gameplay_files(sources.names[0], sources.names[1], sources.names[2]);
    return BoundRoomInis::bind_with_roots(store, manifest, body, mode, roots);
  }
  if (official->source_sha256 != manifest.source_sha256 || official->byte_length != manifest.byte_length) {
    return util::fail("recorded official ruleset changed");
  }
  TILMARK_TRY_VOID(official->verify_download(body, mode));
  return BoundRoomInis::bind_for_room(store, manifest, body, mode, true);
}

void RecordedRoomRules::write(json::Writer& writer) const {
  writer.begin_object();
  writer.key("manifest");
  manifest.write(writer);
  writer.key("mode");
  writer.string(mode);
  if (official) {
    writer.key("official");
    official->write(writer);
  }
  writer.key("zlib_base64");
  writer.string(zlib_base64);
  writer.end_object();
}

std::string RecordedRoomRules::to_json() const {
  json::Writer writer;
  write(writer);
  return writer.take();
}

util::Result<RecordedRoomRules> RecordedRoomRules::from_value(const json::Value& value) {
  static constexpr std::array<std::string_view, 4> kNames = {"manifest", "mode", "official", "zlib_base64"};
  static constexpr std::array<bool, 4> kOptional = {false, false, true, false};
  auto fields = json::Fields::read(value, "struct RecordedRoomRules", kNames, kOptional);
  if (!fields) return std::unexpected(std::move(fields.error()));
  RecordedRoomRules record;
  // Positions follow kNames: 0 manifest, 1 mode, 2 official, 3 zlib_base64. Reordering that table
  // means changing these indices and kOptional with it.
  auto manifest = RoomIniManifest::from_value(*fields->at(0));
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  auto mode = json::read_string(*fields->at(1));
  if (!mode) return std::unexpected(std::move(mode.error()));
  // Null when the key is absent, which leaves the record without a pin.
  if (const json::Value* official = fields->at(2)) {
    auto ruleset = OfficialRuleset::from_value(*official);
    if (!ruleset) return std::unexpected(std::move(ruleset.error()));
    record.official = std::move(*ruleset);
  }
  auto text = json::read_string(*fields->at(3));
  if (!text) return std::unexpected(std::move(text.error()));
  record.manifest = std::move(*manifest);
  record.mode = std::move(*mode);
  record.zlib_base64 = std::move(*text);
  return record;
}

util::Result<RecordedRoomRules> RecordedRoomRules::from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  auto record = from_value(*value);
  if (!record) return std::unexpected(std::move(record.error()));
  return std::move(*record);
}

}  // namespace rules::room_inis
