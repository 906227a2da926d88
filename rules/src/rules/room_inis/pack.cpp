/*
 * Captures the INI files a room plays with into one JSON body with a digest manifest, and reads
 * both back under strict checks. RoomIniPack::capture resolves the root files slot by slot,
 * Content::capture picks the form in which each is stored, and the directive processor calls back
 * into Capture::load for includes. One Capture serves all roots, so they share its byte budget and
 * its map of includes. Sources::to_json then fixes the text and of_body hashes it, so everything
 * must be collected before that step. The from_value readers build the same records from parsed
 * JSON and stop at the first error.
 */
#include "rules/room_inis/pack.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include <fmt/format.h>

#include "rules/ini_directives.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/retail_sources.h"
#include "util/ascii.h"
#include "util/base64.h"
#include "util/log.h"
#include "util/sha256.h"
#include "util/transfer_digest.h"

namespace rules::room_inis {
namespace {

constexpr std::array<std::string_view, 6> kReservedNames = {"du2.ini",   "tilm.ini",  "du2md.ini",
                                                            "spawn.ini", "ddraw.ini", "settings.ini"};
// Only decides which error a bare string gets in Content::from_value. It must list the same tags
// that Content::write emits.
constexpr std::array<std::string_view, 4> kContentTags = {"retail", "edit", "file", "installed"};

// The empty test comes before memcmp because data() of an empty span may be null, which memcmp
// must not be given even for zero bytes.
bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A control character of the name's UTF-8 text: U+0000 to U+001F, U+007F
// and U+0080 to U+009F (two bytes, 0xC2 then 0x80 to 0x9F).
bool control_at(std::string_view text, std::size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x20 || byte == 0x7F) return true;
  // The length test keeps a lone 0xC2 at the end from reading past the text; it is not counted as
  // a control character. C2 85 is one (U+0085), C2 A9 is not.
  if (byte == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    return next >= 0x80 && next <= 0x9F;
  }
  return false;
}

// Refusing a leading dot also rules out "." and "..", so a name cannot climb to a parent folder.
// The empty test catches leading, trailing and doubled slashes, since dependency_name has already
// split the name at each slash.
bool valid_component(std::string_view component) {
  if (component.empty() || component.front() == '.') return false;
  if (component.back() == ' ' || component.back() == '.') return false;
  for (std::size_t i = 0; i < component.size(); ++i) {
    if (control_at(component, i)) return false;
    if (std::string_view("\"\\:*?<>|").find(component[i]) != std::string_view::npos) return false;
  }
  return true;
}

// Joins the type check and the digest's form, so a retail, edit or installed content read from
// JSON holds a well-formed digest.
util::Result<std::string> read_digest(const json::Value& value) {
  auto text = json::read_string(value);
  if (!text) return text;
  if (!util::transfer_digest::valid_source_sha256(*text)) {
    return util::fail("{}", json::invalid_value(json::unexpected(value), "a lower-case SHA-256 digest"));
  }
  return text;
}

// Hands the items to each() in order and stops at the first failure. Items before it have already
// been stored by then, so the caller must drop its half-filled record on an error.
template <std::size_t N, class Each>
util::Result<void> read_array(const json::Value& value, Each&& each) {
  const std::string expecting = fmt::format("an array of length {}", N);
  if (value.kind != json::Value::Kind::Array) return util::fail("{}", json::invalid_type(value, expecting));
  if (value.items.size() < N) return util::fail("{}", json::invalid_length(value.items.size(), expecting));
  if (value.items.size() > N)
    return util::fail("{}", json::invalid_length(value.items.size(), "fewer elements in array"));
  for (std::size_t i = 0; i < N; ++i) {
    if (auto r = each(i, value.items[i]); !r) return r;
  }
  return {};
}

// --- Capture ----------------------------------------------------------------

struct Capture {
  // Held by reference, so the store must outlive the Capture.
  const assets::asset_manager::AssetStore& store;
  retail_sources::ShippedInis shipped;
  // Keyed by the normalised identity, so an include reached from several roots is stored once.
  std::map<std::string, Content> includes;
  // Bytes left for the whole capture. Roots and newly found includes draw on the same sum, and it
  // is not refilled between roots.
  std::uint64_t budget = kFileBudget;
  // Per root: include bytes loaded so far and the last message recorded.
  std::uint64_t include_loads = 0;
  // The directive processor learns only that an include is missing. The reason waits here until
  // RoomIniPack::capture turns it into an error; a later failure under the same root replaces an
  // earlier one.
  std::optional<std::string> message;

  explicit Capture(const assets::asset_manager::AssetStore& s) : store(s), shipped(s) {}

  // An empty result makes Content::capture store the file whole, as there is nothing to compare it
  // with.
  std::optional<std::span<const std::uint8_t>> shipped_bytes(std::string_view name) {
    auto copy = shipped.shipped(name);
    if (!copy) return std::nullopt;
    return copy->bytes;
  }

  ini_directives::IncludeOutcome load(std::string_view name) {
    using ini_directives::IncludeOutcome;
    const std::string identity = ini_directives::include_identity(name);
    // Tests the normalised identity and not the directive's own text, because the identity is what
    // gets looked up and stored.
    if (!dependency_name(identity)) {
      message = "unsupported gameplay include name";
      return IncludeOutcome::missing();
    }
    // Guards the subtraction, which would wrap if the count were above the budget. With a budget
    // of 100 and 70 bytes loaded, the next include may hold 30; from 100 on the limit is 0.
    const std::uint64_t allowance = include_loads > kFileBudget ? 0 : kFileBudget - include_loads;
    auto resolved = store.resolve_file_with_limit(identity, static_cast<std::size_t>(allowance));
    if (!resolved) {
      // Only a file over the allowance exceeds it; other failures are reads
      // that went wrong.
      message = resolved.error().is<assets::AssetError::ReadLimitExceeded>()
                    ? std::string("included room INI exceeds limit")
                    : fmt::format("cannot read included room INI {}: {}", identity, resolved.error().message());
      return IncludeOutcome::missing();
    }
    // An include that does not exist sets no message, so the capture goes on without it. The
    // failures that do set one end the capture once the root is expanded.
    if (!*resolved) return IncludeOutcome::missing();
    const std::span<const std::uint8_t> bytes = (*resolved)->entry().bytes;
    // Counted before the test for known includes, so a file included again and again still uses up
    // the root's allowance. The sum stops at UINT64_MAX instead of wrapping.
    include_loads = bytes.size() > UINT64_MAX - include_loads ? UINT64_MAX : include_loads + bytes.size();
    auto copy = [&] {
      return IncludeOutcome::bytes(assets::shared_bytes::SharedBytes::from_vector({bytes.begin(), bytes.end()}));
    };
    // A known include is handed out again without a second entry or a second charge to the budget.
    // This comes before the count test, so it still works when the map is full.
    if (includes.contains(identity)) return copy();
    if (includes.size() >= kMaxIncludes) {
      message = "too many room INI includes";
      return IncludeOutcome::missing();
    }
    if (bytes.size() > budget) {
      message = "room INIs too large";
      return IncludeOutcome::missing();
    }
    budget -= bytes.size();
    // A name ending in ".ini" has its content described in the pack. Any other include is recorded
    // by digest alone, so the pack does not carry its bytes, though its size has been charged to
    // the budget as well.
    Content content = ini_name(identity) ? Content::capture(bytes, shipped_bytes(identity))
                                         : Content{Content::Installed{util::sha256::sha256_hex(bytes)}};
    util::log::info(kLogTarget, "Captured included room INI {} ({} bytes) from {}", identity, bytes.size(),
                    (*resolved)->entry().source);
    includes.emplace(identity, std::move(content));
    return copy();
  }
};

}  // namespace

// --- Names --------------------------------------------------------------------

bool dependency_name(std::string_view name) {
  if (name.size() > kMaxNameBytes) return false;
  std::string_view last;
  std::size_t start = 0;
  // For "a/b.ini" the first pass takes "a" and moves start to 2; the second finds no further slash
  // and takes "b.ini". A trailing slash leaves an empty last component, which is refused.
  for (;;) {
    const std::size_t cut = name.find('/', start);
    const std::string_view component = name.substr(start, cut == std::string_view::npos ? cut : cut - start);
    if (!valid_component(component)) return false;
    last = component;
    if (cut == std::string_view::npos) break;
    start = cut + 1;
  }
  // Only the last component is compared, so "x/spawn.ini" is refused as well as "spawn.ini".
  return std::find(kReservedNames.begin(), kReservedNames.end(), last) == kReservedNames.end();
}

// The ending is matched in lower case only. A bare ".ini" passes the first two tests but fails in
// dependency_name for its leading dot.
bool ini_name(std::string_view name) { return name.size() >= 4 && name.ends_with(".ini") && dependency_name(name); }

bool root_name(std::string_view name) { return ini_name(name) && name.find('/') == std::string_view::npos; }

// An empty name stays empty, which RoomIniPack::capture takes to mean that there is no mode INI.
SlotNames names(const std::array<std::string_view, kSlotCount>& given) {
  SlotNames out;
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    out[i] = util::ascii::lowercase(given[i]);
  }
  return out;
}

SlotNames slot_names(const util::ini_roots::IniRoots& roots, std::string_view mode_ini) {
  return names({roots.rules, roots.art, roots.ai, mode_ini, kLangRuleName});
}

// --- Manifest -----------------------------------------------------------------

RoomIniManifest RoomIniManifest::of(std::span<const std::uint8_t> body) {
  return RoomIniManifest{util::sha256::sha256_hex(body), body.size()};
}

bool RoomIniManifest::valid() const {
  return byte_length >= 1 && byte_length <= kMaxPackBytes && util::transfer_digest::valid_source_sha256(source_sha256);
}

util::Result<void> RoomIniManifest::verify(std::span<const std::uint8_t> body) const {
  // Ordered by cost: the body is hashed only when the manifest is well formed and the length
  // agrees. All three failures share one message.
  if (!valid() || body.size() != byte_length || util::sha256::sha256_hex(body) != source_sha256) {
    return util::fail("room INI pack differs from the advertised file");
  }
  return {};
}

void RoomIniManifest::write(json::Writer& writer) const {
  writer.begin_object();
  writer.key("source_sha256");
  writer.string(source_sha256);
  writer.key("byte_length");
  writer.unsigned_number(byte_length);
  writer.end_object();
}

std::string RoomIniManifest::to_json() const {
  json::Writer writer;
  write(writer);
  return writer.take();
}

util::Result<void> RoomIniManifest::write_json(std::ostream& out) const {
  const std::string text = to_json();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed before the test, so that an error which shows only when buffered bytes are written out
  // is caught too.
  out.flush();
  if (!out) return util::fail("cannot write the room INI manifest");
  return {};
}

util::Result<RoomIniManifest> RoomIniManifest::from_value(const json::Value& value) {
  static constexpr std::array<std::string_view, 2> kNames = {"source_sha256", "byte_length"};
  auto fields = json::Fields::read(value, "struct RoomIniManifest", kNames);
  if (!fields) return std::unexpected(std::move(fields.error()));
  RoomIniManifest manifest;
  // Taken as plain text. A manifest fresh from JSON may thus be invalid until valid() or verify()
  // has looked at it.
  auto digest = json::read_string(*fields->at(0));
  if (!digest) return std::unexpected(std::move(digest.error()));
  auto length = json::read_u64(*fields->at(1));
  if (!length) return std::unexpected(std::move(length.error()));
  manifest.source_sha256 = std::move(*digest);
  manifest.byte_length = *length;
  return manifest;
}

util::Result<RoomIniManifest> RoomIniManifest::from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value.error()));
  auto manifest = from_value(*value);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  return std::move(*manifest);
}

util::Result<RoomIniManifest> RoomIniManifest::read_json(std::istream& in) {
  // Asks for one byte more than the limit: a manifest of exactly the limit passes, and a longer
  // one is noticed without reading the rest of the stream.
  std::string text(kManifestTextLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A stream shorter than the buffer sets the eof and fail bits, which is the normal case here, so
  // only the bad bit counts as an error. gcount then gives the true length.
  if (in.bad()) return util::fail("cannot read the room INI manifest");
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kManifestTextLimit) return util::fail("room INI manifest exceeds {} bytes", kManifestTextLimit);
  return from_json(text);
}

// --- Contents -----------------------------------------------------------------

Content Content::capture(std::span<const std::uint8_t> file, std::optional<std::span<const std::uint8_t>> shipped) {
  if (!shipped) return Content{File{util::base64::base64_encode(file)}};
  if (same_bytes(file, *shipped)) return Content{Retail{util::sha256::sha256_hex(*shipped)}};
  const std::size_t common = std::min(file.size(), shipped->size());
  std::size_t prefix = 0;
  while (prefix < common && file[prefix] == (*shipped)[prefix]) ++prefix;
  std::size_t suffix = 0;
  // The bound keeps prefix and suffix from overlapping in the shorter file. Shipped "aa" against
  // file "aaa" gives prefix 2 and suffix 0, which leaves the one extra "a" as data.
  while (suffix < common - prefix && file[file.size() - 1 - suffix] == (*shipped)[shipped->size() - 1 - suffix]) {
    ++suffix;
  }
  // With this few bytes in common the file is stored whole, without reference to the shipped copy.
  if (prefix + suffix <= kShortestEdit) return Content{File{util::base64::base64_encode(file)}};
  // Describes the file as the first prefix bytes of the base, the data, and the last suffix bytes
  // of the base. Leaving the threshold aside, "abXd" over "abcd" gives prefix 2, suffix 1 and data
  // "X" before encoding. The data is empty when the file merely lacks some bytes, as "abd" does.
  return Content{Edit{util::sha256::sha256_hex(*shipped), prefix, suffix,
                      util::base64::base64_encode(file.subspan(prefix, file.size() - prefix - suffix))}};
}

void Content::write(json::Writer& writer) const {
  writer.begin_object();
  std::visit(
      [&](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Retail>) {
          writer.key("retail");
          writer.string(form.sha256);
        } else if constexpr (std::is_same_v<Form, Edit>) {
          writer.key("edit");
          writer.begin_object();
          writer.key("base");
          writer.string(form.base);
          writer.key("prefix");
          writer.unsigned_number(form.prefix);
          writer.key("suffix");
          writer.unsigned_number(form.suffix);
          writer.key("data");
          writer.string(form.data);
          writer.end_object();
        } else if constexpr (std::is_same_v<Form, File>) {
          writer.key("file");
          writer.string(form.base64);
        } else {
          // Reached by elimination, so a new form needs its own branch above or it would be
          // written under this tag.
          writer.key("installed");
          writer.string(form.sha256);
        }
      },
      value);
  writer.end_object();
}

util::Result<Content> Content::from_value(const json::Value& value) {
  auto unknown = [](std::string_view tag) {
    return fmt::format("unknown variant `{}`, expected one of `retail`, `edit`, `file`, `installed`", tag);
  };
  // Each form carries a payload, so a bare string is refused whatever it says. The tag only
  // selects the message.
  if (value.kind == json::Value::Kind::String) {
    const auto known = std::find(kContentTags.begin(), kContentTags.end(), value.text);
    if (known == kContentTags.end()) return util::fail("{}", unknown(value.text));
    return util::fail("invalid type: unit variant, expected {}",
                      value.text == "edit" ? "struct variant" : "newtype variant");
  }
  if (value.kind != json::Value::Kind::Object) return util::fail("{}", json::invalid_type(value, "variant identifier"));
  // Repeated keys are kept as separate members, so an object that gives "file" twice is refused
  // here too.
  if (value.members.size() != 1) return util::fail("{}", json::invalid_value("map", "map with a single key"));
  const std::string& tag = value.members[0].key;
  const json::Value& payload = value.members[0].value;
  if (tag == "retail") {
    auto digest = read_digest(payload);
    if (!digest) return std::unexpected(std::move(digest.error()));
    return Content{Retail{std::move(*digest)}};
  }
  if (tag == "edit") {
    static constexpr std::array<std::string_view, 4> kNames = {"base", "prefix", "suffix", "data"};
    auto fields = json::Fields::read(payload, "struct variant Content::Edit", kNames);
    if (!fields) return std::unexpected(std::move(fields.error()));
    Edit edit;
    auto base = read_digest(*fields->at(0));
    if (!base) return std::unexpected(std::move(base.error()));
    auto prefix = json::read_u64(*fields->at(1));
    if (!prefix) return std::unexpected(std::move(prefix.error()));
    auto suffix = json::read_u64(*fields->at(2));
    if (!suffix) return std::unexpected(std::move(suffix.error()));
    auto data = json::read_string(*fields->at(3));
    if (!data) return std::unexpected(std::move(data.error()));
    edit.base = std::move(*base);
    edit.prefix = *prefix;
    edit.suffix = *suffix;
    edit.data = std::move(*data);
    return Content{std::move(edit)};
  }
  if (tag == "file") {
    auto text = json::read_string(payload);
    if (!text) return std::unexpected(std::move(text.error()));
    return Content{File{std::move(*text)}};
  }
  if (tag == "installed") {
    auto digest = read_digest(payload);
    if (!digest) return std::unexpected(std::move(digest.error()));
    return Content{Installed{std::move(*digest)}};
  }
  return util::fail("{}", unknown(tag));
}

// --- Pack body ------------------------------------------------------------------

std::string Sources::to_json() const {
  json::Writer writer;
  writer.begin_object();
  writer.key("version");
  writer.unsigned_number(version);
  writer.key("names");
  writer.begin_array();
  for (const std::string& name : names) writer.string(name);
  writer.end_array();
  writer.key("roots");
  writer.begin_array();
  for (const auto& root : roots) {
    if (root) {
      root->write(writer);
    } else {
      writer.null();
    }
  }
  writer.end_array();
  writer.key("includes");
  writer.begin_object();
  // The map is walked in key order, so the order in which includes were found does not alter the
  // body.
  for (const auto& [identity, content] : includes) {
    writer.key(identity);
    content.write(writer);
  }
  writer.end_object();
  writer.key("mod_rules");
  writer.boolean(mod_rules);
  writer.end_object();
  return writer.take();
}

util::Result<Sources> Sources::from_value(const json::Value& value) {
  static constexpr std::array<std::string_view, 5> kNames = {"version", "names", "roots", "includes", "mod_rules"};
  auto fields = json::Fields::read(value, "struct Sources", kNames);
  if (!fields) return std::unexpected(std::move(fields.error()));
  Sources sources;
  // Any number that fits a byte is accepted here. Which versions are acceptable is left to the
  // caller; OfficialRuleset::verify_download insists on 1.
  auto version = json::read_u8(*fields->at(0));
  if (!version) return std::unexpected(std::move(version.error()));
  sources.version = *version;
  auto read_names = read_array<kSlotCount>(*fields->at(1), [&](std::size_t i, const json::Value& item) {
    auto text = json::read_string(item);
    if (!text) return util::Result<void>(std::unexpected(std::move(text.error())));
    sources.names[i] = std::move(*text);
    return util::Result<void>();
  });
  if (!read_names) return std::unexpected(std::move(read_names.error()));
  auto read_roots = read_array<kSlotCount>(*fields->at(2), [&](std::size_t i, const json::Value& item) {
    // Leaves the root unset, the reverse of the null that to_json writes for an empty slot.
    if (item.is_null()) return util::Result<void>();
    auto content = Content::from_value(item);
    if (!content) return util::Result<void>(std::unexpected(std::move(content.error())));
    sources.roots[i] = std::move(*content);
    return util::Result<void>();
  });
  if (!read_roots) return std::unexpected(std::move(read_roots.error()));
  const json::Value& includes = *fields->at(3);
  if (includes.kind != json::Value::Kind::Object) {
    return util::fail("{}", json::invalid_type(includes, "bounded gameplay INI includes"));
  }
  // The JSON reader keeps repeated keys, so the contains test can see a second entry of the same
  // name. The size is tested before each insert, so exactly kMaxIncludes entries still pass.
  for (const json::Member& member : includes.members) {
    // Keys must name files inside the game's namespace in their normalised
    // form, each once.
    if (sources.includes.size() >= kMaxIncludes || !dependency_name(member.key) ||
        ini_directives::include_identity(member.key) != member.key || sources.includes.contains(member.key)) {
      return util::fail("invalid or duplicate room INI include");
    }
    auto content = Content::from_value(member.value);
    if (!content) return std::unexpected(std::move(content.error()));
    sources.includes.emplace(member.key, std::move(*content));
  }
  auto mod_rules = json::read_bool(*fields->at(4));
  if (!mod_rules) return std::unexpected(std::move(mod_rules.error()));
  sources.mod_rules = *mod_rules;
  return sources;
}

util::Result<Sources> Sources::from_json(std::string_view body) {
  auto value = json::parse(body);
  if (!value) return std::unexpected(std::move(value.error()));
  auto sources = from_value(*value);
  if (!sources) return std::unexpected(std::move(sources.error()));
  return std::move(*sources);
}

// --- Capture ------------------------------------------------------------------

RoomIniPack RoomIniPack::of_body(std::string body) {
  RoomIniPack pack;
  pack.body = assets::shared_bytes::SharedBytes::from_vector({body.begin(), body.end()});
  // Hashed from the stored bytes, so the body must be set first; manifest and body then describe
  // the same data.
  pack.manifest = RoomIniManifest::of(pack.body.as_slice());
  return pack;
}

util::Result<RoomIniPack> RoomIniPack::capture(const assets::asset_manager::AssetStore& store,
                                               std::string_view mode_ini, bool seats_computers) {
  const onyx_switch::OnyxWay way(onyx_switch::OnyxWay::mode_of(store.onyx_applies()));
  const util::ini_roots::IniRoots& roots = store.ini_roots();
  Capture capture(store);
  Sources sources;
  sources.names = slot_names(roots, mode_ini);
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const std::string& name = sources.names[slot];
    // An empty mode name must be skipped before root_name, which would refuse it and fail the
    // capture. Slot 4 counts only when the store has a mod folder.
    if (slot == 3 && name.empty()) continue;
    if (slot == 4 && !store.mod_folder()) continue;
    if (!root_name(name)) return util::fail("unsupported gameplay INI name");
    std::span<const std::uint8_t> bytes;
    std::string source;
    std::optional<std::span<const std::uint8_t>> ai_copy;
    // The AI slot may take the shipped copy in place of the store's. If there is no shipped copy,
    // the normal lookup below still runs.
    if (slot == 2 && retail_sources::match_ai_file(store, true, seats_computers)) ai_copy = capture.shipped_bytes(name);
    if (ai_copy) {
      bytes = *ai_copy;
      source = "shipped";
    } else {
      // Limited by the full budget and not by what is left of it; the remainder is tested below,
      // where an overrun gets its own message.
      auto resolved = store.resolve_file_with_limit(name, static_cast<std::size_t>(kFileBudget));
      if (!resolved) return std::unexpected(util::Error(resolved.error()));
      if (!*resolved) {
        // The rules, art and AI files must exist. A missing mode INI or "langrule.ini" just leaves
        // its root empty.
        if (slot <= 2) return util::fail("missing gameplay INI {}", name);
        continue;
      }
      bytes = (*resolved)->entry().bytes;
      source = std::string((*resolved)->entry().source);
    }
    if (bytes.size() > capture.budget) return util::fail("room INIs too large");
    capture.budget -= bytes.size();
    sources.roots[slot] = Content::capture(bytes, capture.shipped_bytes(name));
    util::log::info(kLogTarget, "Captured room INI {} ({} bytes) from {}", name, bytes.size(), source);
    // With the onyx way off, includes are not followed and the root alone is recorded.
    if (!onyx_switch::onyx_way()) continue;
    auto parsed = ini_parser::IniFile::from_bytes(bytes);
    if (!parsed) return std::unexpected(util::Error(parsed.error()));
    // Each root starts with the full include allowance, while the budget and the include map carry
    // on from root to root.
    capture.include_loads = 0;
    capture.message.reset();
    // Run for its calls to load(), which collect the includes. The expanded INI is not used, and
    // the root stays recorded as its original bytes.
    auto expanded = ini_directives::process_directives(
        std::move(*parsed), name, [&capture](std::string_view include) { return capture.load(include); },
        ini_directives::DirectiveOptions::production());
    if (!expanded) return std::unexpected(expanded.error().to_error());
    // Expansion can succeed although an include failed, because load() reports the failure only as
    // a missing file. Without this test the pack would silently lack that include.
    if (capture.message) return util::fail("{}", *capture.message);
  }
  // Moved out only after the last root, since load() looks up known includes in this map.
  sources.includes = std::move(capture.includes);
  const util::ini_roots::IniRoots in_force = retail_sources::gameplay_roots_in_force(store);
  sources.mod_rules = store.mod_supplies(in_force.rules);
  std::string body = sources.to_json();
  // Measured on the finished JSON, where base64 turns each 3 bytes into 4 characters, so the file
  // sizes alone do not tell whether the pack fits.
  if (body.size() > kMaxPackBytes) return util::fail("room INI pack exceeds 8 MiB");
  return of_body(std::move(body));
}

}  // namespace rules::room_inis
