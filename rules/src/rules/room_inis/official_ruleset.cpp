/*
 * Checks a pinned ruleset and yields the exact pack body it names, from local files, a cache or a
 * download. Each of these ways runs validate() first, because the later steps rely on the names,
 * lengths and digests it has checked. Slot 0's file name alone selects the expected names, and
 * pins, names and pack roots share one slot numbering. Cached and downloaded bodies both pass
 * through verify_download, which checks the whole body before parsing it and then each decoded
 * file. The JSON readers check shape only and leave the values to validate().
 */
#include "rules/room_inis/official_ruleset.h"

#include <algorithm>

#include <fmt/format.h>

#include "rules/ini_value.h"
#include "rules/retail_sources.h"
#include "util/ascii.h"
#include "util/base64.h"
#include "util/log.h"
#include "util/sha256.h"
#include "util/transfer_digest.h"

namespace rules::room_inis {
namespace {

// Names that belong together. The views point at string literals, so copies of a set stay valid
// for the whole run.
struct GameplaySet {
  std::string_view rules;
  std::string_view art;
  std::string_view ai;
};
constexpr GameplaySet kExpansionSet = {"rulesmd.ini", "artmd.ini", "aimd.ini"};
constexpr GameplaySet kBaseSet = {"rules.ini", "art.ini", "ai.ini"};

// The set slot 0's file chooses (exact names).
std::optional<GameplaySet> chosen_set(const std::optional<OfficialFile>& rules) {
  // Without a file in slot 0 there is no set: names() then fails and matches_gameplay_roots()
  // answers false. The art and AI pins are not looked at here; validate() compares them with the
  // chosen set.
  if (!rules) return std::nullopt;
  if (rules->name == kExpansionSet.rules) return kExpansionSet;
  if (rules->name == kBaseSet.rules) return kBaseSet;
  return std::nullopt;
}

bool version_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Accepts "1.2-rc", for example, and refuses "1.2_rc" for the underscore and "1.2-RC" for the
// capitals. The empty version needs its own test, because all_of is true for an empty range.
bool valid_version(std::string_view version) {
  if (version.empty() || version.size() > kMaxRulesetVersion) return false;
  // The service files bodies under the version: it must stay one name.
  if (version == "." || version == "..") return false;
  return std::all_of(version.begin(), version.end(), version_byte);
}

// Serves for the whole body and for each file alike. Zero is refused, so an empty INI cannot be
// pinned.
bool valid_length(std::uint64_t length) { return length >= 1 && length <= kMaxPackBytes; }

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The length is compared first, so bytes of another size are turned away without being hashed.
bool matches_pin(std::span<const std::uint8_t> bytes, const OfficialFile& file) {
  return bytes.size() == file.byte_length && util::sha256::sha256_hex(bytes) == file.source_sha256;
}

}  // namespace

void OfficialFile::write(json::Writer& writer) const {
  writer.begin_object();
  writer.key("name");
  writer.string(name);
  writer.key("byte_length");
  writer.unsigned_number(byte_length);
  writer.key("source_sha256");
  writer.string(source_sha256);
  writer.end_object();
}

util::Result<OfficialFile> OfficialFile::from_value(const json::Value& value) {
  // The order is that of the positional form and of the indexes given to at(): 0 is the name, 1
  // the length, 2 the digest. No field is marked optional, so at() gives no null pointer once
  // read() has succeeded.
  static constexpr std::array<std::string_view, 3> kNames = {"name", "byte_length", "source_sha256"};
  auto fields = json::Fields::read(value, "struct OfficialFile", kNames);
  if (!fields) return std::unexpected(std::move(fields.error()));
  OfficialFile file;
  auto name = json::read_string(*fields->at(0));
  if (!name) return std::unexpected(std::move(name.error()));
  auto length = json::read_u64(*fields->at(1));
  if (!length) return std::unexpected(std::move(length.error()));
  auto digest = json::read_string(*fields->at(2));
  if (!digest) return std::unexpected(std::move(digest.error()));
  file.name = std::move(*name);
  file.byte_length = *length;
  file.source_sha256 = std::move(*digest);
  return file;
}

util::Result<SlotNames> OfficialRuleset::names(std::string_view mode_ini) const {
  const auto set = chosen_set(files[0]);
  if (!set) return util::fail("invalid official gameplay INI");
  // Lower-cases the mode name too: a mode INI given as "Battle.INI" is expected as "battle.ini".
  return room_inis::names({set->rules, set->art, set->ai, mode_ini, kLangRuleName});
}

util::Result<void> OfficialRuleset::validate(std::string_view mode_ini) const {
  if (!valid_version(version)) return util::fail("invalid official ruleset");
  if (!valid_length(byte_length) || !util::transfer_digest::valid_source_sha256(source_sha256)) {
    return util::fail("invalid official ruleset");
  }
  // Fails when slot 0 is empty or names neither set, which is why the loop below reports only
  // slots 1 and 2 as missing.
  TILMARK_TRY(const SlotNames expected, names(mode_ini));
  std::uint64_t total = 0;
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const std::optional<OfficialFile>& file = files[slot];
    if (!file) {
      if (slot == 1 || slot == 2) return util::fail("missing official gameplay INI");
      continue;
    }
    const std::string& name = expected[slot];
    // The pin must equal the lower-cased expected name byte for byte. With an empty mode name, a
    // file in slot 3 is refused by ini_name. The slash test is needed because ini_name accepts
    // names inside folders.
    const bool accepted = ini_name(name) && file->name == name && name.find_first_of("/\\") == std::string::npos &&
                          valid_length(file->byte_length) &&
                          util::transfer_digest::valid_source_sha256(file->source_sha256);
    if (!accepted) return util::fail("invalid official gameplay INI");
    total += file->byte_length;
  }
  // Each length is at most kMaxPackBytes by now, so the 64-bit sum over the slots cannot wrap.
  if (total > kFileBudget) return util::fail("official gameplay INIs exceed limit");
  return {};
}

bool OfficialRuleset::matches_gameplay_roots(const util::ini_roots::IniRoots& roots) const {
  const auto set = chosen_set(files[0]);
  if (!set) return false;
  return util::ascii::equals_ignore_case(roots.rules, set->rules) &&
         util::ascii::equals_ignore_case(roots.art, set->art) && util::ascii::equals_ignore_case(roots.ai, set->ai);
}

util::Result<std::optional<RoomIniPack>> OfficialRuleset::local_pack(const assets::asset_manager::AssetStore& store,
                                                                     std::string_view mode_ini) const {
  TILMARK_TRY_VOID(validate(mode_ini));
  TILMARK_TRY(SlotNames expected, names(mode_ini));
  Sources sources;
  sources.names = std::move(expected);
  retail_sources::ShippedInis shipped(store);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const std::optional<OfficialFile>& file = files[slot];
    if (!file) continue;
    std::optional<std::span<const std::uint8_t>> bytes;
    // A shipped copy that misses its pin is no error: bytes stays empty and the store's copy gets
    // its turn.
    if (const auto copy = shipped.shipped(file->name); copy && matches_pin(copy->bytes, *file)) bytes = copy->bytes;
    if (!bytes) {
      auto resolved = store.resolve_file_with_limit(file->name, static_cast<std::size_t>(file->byte_length));
      // An absent file, a failed read and a file over the pinned length all give the same empty
      // result, not an error.
      if (!resolved || !*resolved) return std::optional<RoomIniPack>();
      const std::span<const std::uint8_t> found = (*resolved)->entry().bytes;
      if (!matches_pin(found, *file)) return std::optional<RoomIniPack>();
      bytes = found;
    }
    // Stored whole even where a shipped copy exists: verify_download accepts no other form, and
    // the pinned digest covers this exact text.
    sources.roots[slot] = Content{Content::File{util::base64::base64_encode(*bytes)}};
  }
  std::string body = sources.to_json();
  const std::span<const std::uint8_t> body_bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  // The files have matched their pins by now, so a mismatch here means that the JSON text around
  // them differs from the pinned body. Unlike a missing file, that is returned as an error.
  TILMARK_TRY_VOID(manifest().verify(body_bytes));
  return std::optional<RoomIniPack>(
      RoomIniPack{manifest(), assets::shared_bytes::SharedBytes::from_vector({body_bytes.begin(), body_bytes.end()})});
}

util::Result<RoomIniPack> OfficialRuleset::verify_download(std::span<const std::uint8_t> body,
                                                           std::string_view mode_ini) const {
  TILMARK_TRY_VOID(validate(mode_ini));
  TILMARK_TRY(const SlotNames expected, names(mode_ini));
  // Checked on the raw bytes before parsing, so the JSON reader is given only a body that has the
  // pinned length and digest.
  TILMARK_TRY_VOID(manifest().verify(body));
  TILMARK_TRY(const Sources sources, Sources::from_json(as_text(body)));
  if (sources.version != 1 || sources.names != expected || sources.mod_rules || !sources.includes.empty()) {
    return util::fail("unexpected official rules sources");
  }
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const std::optional<OfficialFile>& file = files[slot];
    const std::optional<Content>& root = sources.roots[slot];
    // A slot must be empty on both sides or filled on both. A pin without a root and a root
    // without a pin both fail below.
    if (!file && !root) continue;
    // Null for an empty root and also for a retail, edit or installed one, so only whole files are
    // accepted.
    const Content::File* whole = root ? std::get_if<Content::File>(&root->value) : nullptr;
    if (!file || whole == nullptr) return util::fail("unexpected official INI");
    auto decoded = util::base64::base64_decode(whole->base64);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    if (!matches_pin(*decoded, *file)) return util::fail("official INI verification failed");
  }
  return RoomIniPack{manifest(), assets::shared_bytes::SharedBytes::from_vector({body.begin(), body.end()})};
}

std::optional<RoomIniPack> OfficialRuleset::cached_pack(const OfficialRulesetCacheStore& cache,
                                                        const std::filesystem::path& folder,
                                                        std::string_view mode_ini) const {
  // The digest names the cache entry: only a valid ruleset may reach the cache.
  if (!validate(mode_ini)) return std::nullopt;
  auto bytes = cache.read_bytes(folder, source_sha256, byte_length);
  if (!bytes) return std::nullopt;
  // The cache promises no more than the length, so its bytes pass the same checks as a download. A
  // failure counts as a miss.
  auto pack = verify_download(*bytes, mode_ini);
  if (!pack) return std::nullopt;
  return std::move(*pack);
}

util::Result<RoomIniPack> OfficialRuleset::verify_and_cache_download(
    const OfficialRulesetCacheStore& cache, std::span<const std::uint8_t> body, std::string_view mode_ini,
    const std::optional<std::filesystem::path>& folder) const {
  TILMARK_TRY(RoomIniPack pack, verify_download(body, mode_ini));
  if (folder) {
    // Reached only after verify_download has succeeded. The digest used as key is the one
    // cached_pack asks for.
    if (auto stored = cache.store_verified_bytes(*folder, source_sha256, pack.body.as_slice()); !stored) {
      util::log::debug(kLogTarget, "Could not cache official gameplay INIs: {}", stored.error().message());
    }
  }
  return pack;
}

void OfficialRuleset::write(json::Writer& writer) const {
  writer.begin_object();
  writer.key("version");
  writer.string(version);
  writer.key("source_sha256");
  writer.string(source_sha256);
  writer.key("byte_length");
  writer.unsigned_number(byte_length);
  writer.key("files");
  writer.begin_array();
  for (const auto& file : files) {
    if (file) {
      file->write(writer);
    } else {
      // Null holds the place of an empty slot, so the files after it keep their positions.
      // from_value turns it back into an empty slot.
      writer.null();
    }
  }
  writer.end_array();
  writer.end_object();
}

std::string OfficialRuleset::to_json() const {
  json::Writer writer;
  write(writer);
  return writer.take();
}

util::Result<OfficialRuleset> OfficialRuleset::from_value(const json::Value& value) {
  static constexpr std::array<std::string_view, 4> kNames = {"version", "source_sha256", "byte_length", "files"};
  auto fields = json::Fields::read(value, "struct OfficialRuleset", kNames);
  if (!fields) return std::unexpected(std::move(fields.error()));
  OfficialRuleset ruleset;
  auto version = json::read_string(*fields->at(0));
  if (!version) return std::unexpected(std::move(version.error()));
  auto digest = json::read_string(*fields->at(1));
  if (!digest) return std::unexpected(std::move(digest.error()));
  auto length = json::read_u64(*fields->at(2));
  if (!length) return std::unexpected(std::move(length.error()));
  ruleset.version = std::move(*version);
  ruleset.source_sha256 = std::move(*digest);
  ruleset.byte_length = *length;
  const json::Value& files = *fields->at(3);
  const std::string expecting = fmt::format("an array of length {}", kSlotCount);
  if (files.kind != json::Value::Kind::Array) return util::fail("{}", json::invalid_type(files, expecting));
  // Too few and too many items get different texts: 4 items give "invalid length 4, expected an
  // array of length 5", while 6 items get "fewer elements in array" as the expectation.
  if (files.items.size() < kSlotCount) return util::fail("{}", json::invalid_length(files.items.size(), expecting));
  if (files.items.size() > kSlotCount) {
    return util::fail("{}", json::invalid_length(files.items.size(), "fewer elements in array"));
  }
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (files.items[slot].is_null()) continue;
    auto file = OfficialFile::from_value(files.items[slot]);
    if (!file) return std::unexpected(std::move(file.error()));
    ruleset.files[slot] = std::move(*file);
  }
  return ruleset;
}

util::Result<OfficialRuleset> OfficialRuleset::from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  auto ruleset = from_value(*value);
  if (!ruleset) return std::unexpected(std::move(ruleset.error()));
  return std::move(*ruleset);
}

}  // namespace rules::room_inis
