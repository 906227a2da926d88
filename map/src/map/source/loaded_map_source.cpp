/*
 * Turns the record of where a map came from into a JSON object tagged by a kind member and back,
 * and derives its identity and debug text. The JSON writers all go through members(), which visits
 * the active alternative and fills an insertion-ordered object. from_json_text() goes the other
 * way: it parses, finds the kind as an index, then lets read_variant() build the alternative at
 * that index. That index ties the name tables, the writer and the reader's switch together.
 */
#include "map/source/loaded_map_source.h"

#include <array>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "map/source/saved_path.h"
#include "rules/room_inis/json.h"
#include "util/overloaded.h"
#include "util/quoted.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace map::source {
namespace {

using Json = nlohmann::json;
namespace json = rules::room_inis::json;
using OrderedJson = nlohmann::ordered_json;

// The position is the contract: members() writes a name by its position, read_kind() returns it,
// and read_variant() and kVariantShapes go by it. Input may also give the kind as this number, so
// reordering would change how such input reads.
constexpr std::array<std::string_view, 5> kKindNames = {"loose", "mix", "bundled", "generated", "legacy_fallback"};
// In the order of kKindNames; from_json_text() adds the matching text as context when a variant's
// fields fail to read.
constexpr std::array<std::string_view, 5> kVariantShapes = {
    "struct variant LoadedMapSource::Loose",          "struct variant LoadedMapSource::Mix",
    "struct variant LoadedMapSource::Bundled",        "struct variant LoadedMapSource::Generated",
    "struct variant LoadedMapSource::LegacyFallback",
};
constexpr std::string_view kSeedShape = "struct GeneratedSeedSource";

std::string q(std::string_view text) { return util::quoted::debug(text); }

std::string path_debug(const std::filesystem::path& path) { return q(path.native()); }

// ---- writing ----

util::Result<std::string> text(std::string_view value, std::string_view key) {
  // dump() throws on invalid UTF-8 by default, so strings are checked before they enter the tree,
  // and the failure names the key.
  if (!util::utf8::is_valid(value)) return util::fail("`{}` contains invalid UTF-8 characters", key);
  return std::string(value);
}

// Members go out in the order they are assigned here. The cache_lease of a Loose source is not
// written: it holds an open pin file, which text cannot carry.
util::Result<OrderedJson> members(const LoadedMapSource& source) {
  OrderedJson out = OrderedJson::object();
  const auto put_identity = [&](std::uint64_t payload_len, const std::string& sha) -> util::Result<void> {
    out["payload_len"] = payload_len;
    TILMARK_TRY(out["source_sha256"], text(sha, "source_sha256"));
    return {};
  };
  return std::visit(util::overloaded::Overloaded{
                        [&](const LoadedMapSource::Loose& loose) -> util::Result<OrderedJson> {
                          out["kind"] = kKindNames[0];
                          saved_path::serialize(loose.path, out);
                          TILMARK_TRY_VOID(put_identity(loose.payload_len, loose.source_sha256));
                          // out is captured by reference, so returning it without the move would
                          // copy the tree.
                          return std::move(out);
                        },
                        [&](const LoadedMapSource::Mix& mix) -> util::Result<OrderedJson> {
                          out["kind"] = kKindNames[1];
                          TILMARK_TRY(out["logical_name"], text(mix.logical_name, "logical_name"));
                          TILMARK_TRY(out["source_archive"], text(mix.source_archive, "source_archive"));
                          out["entry_id"] = mix.entry_id;
                          TILMARK_TRY_VOID(put_identity(mix.payload_len, mix.source_sha256));
                          return std::move(out);
                        },
                        [&](const LoadedMapSource::Bundled& bundled) -> util::Result<OrderedJson> {
                          out["kind"] = kKindNames[2];
                          TILMARK_TRY(out["logical_name"], text(bundled.logical_name, "logical_name"));
                          TILMARK_TRY_VOID(put_identity(bundled.payload_len, bundled.source_sha256));
                          return std::move(out);
                        },
                        [&](const LoadedMapSource::Generated& generated) -> util::Result<OrderedJson> {
                          out["kind"] = kKindNames[3];
                          TILMARK_TRY(out["seed_name"], text(generated.seed_name, "seed_name"));
                          // Without a seed the key is left out altogether; read_variant() takes a
                          // missing key and a null alike.
                          if (const auto& seed = generated.seed_source) {
                            OrderedJson nested = OrderedJson::object();
                            // The seed has a single path member and no native_path beside it, so a
                            // path that is not valid UTF-8 fails the whole write.
                            if (!util::utf8::is_valid(seed->path.native())) {
                              return util::fail("path contains invalid UTF-8 characters");
                            }
                            nested["path"] = seed->path.native();
                            nested["payload_len"] = seed->payload_len;
                            TILMARK_TRY(nested["source_sha256"], text(seed->source_sha256, "source_sha256"));
                            out["seed_source"] = std::move(nested);
                          }
                          return std::move(out);
                        },
                        [&](const LoadedMapSource::LegacyFallback& fallback) -> util::Result<OrderedJson> {
                          out["kind"] = kKindNames[4];
                          TILMARK_TRY(out["label"], text(fallback.label, "label"));
                          return std::move(out);
                        },
                    },
                    source.value);
}

// ---- reading ----

// The members of one object by key: keys no field asks for are ignored, a
// key that is asked for and given twice is an error.
class Fields {
 public:
  explicit Fields(const json::Value& object) : object_(object) {}

  // A null pointer means the key is absent, while a JSON null gives a pointer to that value. The
  // scan runs on past the first match, since only that reveals a second one.
  util::Result<const json::Value*> optional(std::string_view key) const {
    const json::Value* found = nullptr;
    for (const json::Member& member : object_.members) {
      if (member.key != key) continue;
      if (found != nullptr) return util::fail("duplicate field `{}`", key);
      found = &member.value;
    }
    return found;
  }
  util::Result<const json::Value*> required(std::string_view key) const {
    TILMARK_TRY(const json::Value* value, optional(key));
    if (value == nullptr) return util::fail("missing field `{}`", key);
    return value;
  }
  template <class Read>
  auto read(std::string_view key, Read read) const -> decltype(read(std::declval<const json::Value&>())) {
    TILMARK_TRY(const json::Value* value, required(key));
    return read(*value);
  }

 private:
  // Borrowed: the parsed value must outlive this object and the pointers it hands out.
  const json::Value& object_;
};

// Unsigned and Signed numbers sit in separate fields, so the kind is tested before the range. An
// Unsigned 2147483647 is returned; 2147483648 fails the first test and ends as an invalid value,
// not as a wrong type.
util::Result<std::int32_t> read_i32(const json::Value& value) {
  using Kind = json::Value::Kind;
  if (value.kind == Kind::Unsigned && value.unsigned_number <= std::numeric_limits<std::int32_t>::max()) {
    return static_cast<std::int32_t>(value.unsigned_number);
  }
  if (value.kind == Kind::Signed && value.signed_number >= std::numeric_limits<std::int32_t>::min()) {
    return static_cast<std::int32_t>(value.signed_number);
  }
  if (value.kind == Kind::Unsigned || value.kind == Kind::Signed) {
    return util::fail("{}", json::invalid_value(json::unexpected(value), "i32"));
  }
  return util::fail("{}", json::invalid_type(value, "i32"));
}

// Takes two forms: an array of path, payload_len and source_sha256 in that order, or an object
// with those keys. members() writes only the object.
util::Result<GeneratedSeedSource> read_seed_source(const json::Value& value) {
  GeneratedSeedSource seed;
  if (value.kind == json::Value::Kind::Array) {
    // The count must be settled before the indexing below; two or four items are refused.
    if (value.items.size() != 3) {
      return util::fail("{}", json::invalid_length(value.items.size(), fmt::format("{} with 3 elements", kSeedShape)));
    }
    TILMARK_TRY(std::string path, json::read_string(value.items[0]));
    seed.path = std::move(path);
    TILMARK_TRY(seed.payload_len, json::read_u64(value.items[1]));
    TILMARK_TRY(seed.source_sha256, json::read_string(value.items[2]));
    return seed;
  }
  if (value.kind != json::Value::Kind::Object) return util::fail("{}", json::invalid_type(value, kSeedShape));
  const Fields fields(value);
  TILMARK_TRY(std::string path, fields.read("path", json::read_string));
  seed.path = std::move(path);
  TILMARK_TRY(seed.payload_len, fields.read("payload_len", json::read_u64));
  TILMARK_TRY(seed.source_sha256, fields.read("source_sha256", json::read_string));
  return seed;
}

// Accepts a name or its position: "mix" and 1 both give index 1, while 5 is refused. The result is
// thus below the size of kKindNames, which from_json_text() relies on to index kVariantShapes.
util::Result<std::size_t> read_kind(const json::Value& kind) {
  using Kind = json::Value::Kind;
  if (kind.kind == Kind::String) {
    for (std::size_t index = 0; index < kKindNames.size(); ++index) {
      // The match is exact, so "Mix" is an unknown variant. The list in the message below is
      // spelled out by hand and has to follow kKindNames.
      if (kind.text == kKindNames[index]) return index;
    }
    return util::fail("unknown variant {}, expected one of `loose`, `mix`, `bundled`, `generated`, `legacy_fallback`",
                      q(kind.text));
  }
  if (kind.kind == Kind::Unsigned && kind.unsigned_number < kKindNames.size()) {
    return static_cast<std::size_t>(kind.unsigned_number);
  }
  if (kind.kind == Kind::Unsigned || kind.kind == Kind::Signed) {
    return util::fail("{}", json::invalid_value(json::unexpected(kind), "variant index 0 <= i < 5"));
  }
  return util::fail("{}", json::invalid_type(kind, "variant identifier"));
}

// Fields are read in a fixed order, so input with several faults reports the first in that order,
// wherever the keys stand in the text. Keys that belong to other kinds are ignored.
util::Result<LoadedMapSource::Variant> read_variant(std::size_t kind, const Fields& fields) {
  switch (kind) {
    case 0: {
      LoadedMapSource::Loose loose;
      TILMARK_TRY(const json::Value* path, fields.required("path"));
      TILMARK_TRY(const json::Value* native, fields.optional("native_path"));
      TILMARK_TRY(loose.path, saved_path::deserialize(*path, native));
      TILMARK_TRY(loose.payload_len, fields.read("payload_len", json::read_u64));
      TILMARK_TRY(loose.source_sha256, fields.read("source_sha256", json::read_string));
      return loose;
    }
    case 1: {
      LoadedMapSource::Mix mix;
      TILMARK_TRY(mix.logical_name, fields.read("logical_name", json::read_string));
      TILMARK_TRY(mix.source_archive, fields.read("source_archive", json::read_string));
      TILMARK_TRY(mix.entry_id, fields.read("entry_id", read_i32));
      TILMARK_TRY(mix.payload_len, fields.read("payload_len", json::read_u64));
      TILMARK_TRY(mix.source_sha256, fields.read("source_sha256", json::read_string));
      return mix;
    }
    case 2: {
      LoadedMapSource::Bundled bundled;
      TILMARK_TRY(bundled.logical_name, fields.read("logical_name", json::read_string));
      TILMARK_TRY(bundled.payload_len, fields.read("payload_len", json::read_u64));
      TILMARK_TRY(bundled.source_sha256, fields.read("source_sha256", json::read_string));
      return bundled;
    }
    case 3: {
      LoadedMapSource::Generated generated;
      TILMARK_TRY(generated.seed_name, fields.read("seed_name", json::read_string));
      TILMARK_TRY(const json::Value* seed, fields.optional("seed_source"));
      if (seed != nullptr && !seed->is_null()) {
        TILMARK_TRY(generated.seed_source, read_seed_source(*seed));
      }
      return generated;
    }
    // Stands for index 4, the last that read_kind() returns. A new kind without a case of its own
    // would be read as a LegacyFallback.
    default: {
      LoadedMapSource::LegacyFallback fallback;
      TILMARK_TRY(fallback.label, fields.read("label", json::read_string));
      return fallback;
    }
  }
}

}  // namespace

// Takes length and digest from the same bytes the caller passes, so the record describes them even
// if the file at path changes later. The file is not opened here; an empty span gives length 0 and
// the digest of no bytes.
GeneratedSeedSource GeneratedSeedSource::from_consumed_bytes(std::filesystem::path path,
                                                             std::span<const std::uint8_t> bytes) {
  return GeneratedSeedSource{std::move(path), bytes.size(), util::sha256::sha256_hex(bytes)};
}

// Generated and LegacyFallback are left out; a new alternative counts as not authored until it is
// listed here.
bool LoadedMapSource::is_authored() const {
  return std::holds_alternative<Loose>(value) || std::holds_alternative<Mix>(value) ||
         std::holds_alternative<Bundled>(value);
}

// For a Generated source this is the length and digest of the seed, not of the map made from it;
// without a recorded seed there is none. The lambdas spell out their return type because visit
// needs the same one from each.
std::optional<PhysicalIdentity> LoadedMapSource::physical_identity() const {
  return std::visit(util::overloaded::Overloaded{
                        [](const Loose& s) -> std::optional<PhysicalIdentity> {
                          return PhysicalIdentity{s.payload_len, s.source_sha256};
                        },
                        [](const Mix& s) -> std::optional<PhysicalIdentity> {
                          return PhysicalIdentity{s.payload_len, s.source_sha256};
                        },
                        [](const Bundled& s) -> std::optional<PhysicalIdentity> {
                          return PhysicalIdentity{s.payload_len, s.source_sha256};
                        },
                        [](const Generated& s) -> std::optional<PhysicalIdentity> {
                          if (!s.seed_source) return std::nullopt;
                          return PhysicalIdentity{s.seed_source->payload_len, s.seed_source->source_sha256};
                        },
                        [](const LegacyFallback&) -> std::optional<PhysicalIdentity> { return std::nullopt; },
                    },
                    value);
}

// Doubled braces in the formats print as single ones. Names, digests and paths are quoted through
// q(), numbers are printed bare. Unlike the JSON, this shows the cache lease of a Loose source.
std::string LoadedMapSource::debug_text() const {
  return std::visit(
      util::overloaded::Overloaded{
          [](const Loose& s) {
            return fmt::format("Loose {{ path: {}, payload_len: {}, source_sha256: {}, cache_lease: {} }}",
                               path_debug(s.path), s.payload_len, q(s.source_sha256), s.cache_lease.debug_text());
          },
          [](const Mix& s) {
            return fmt::format(
                "Mix {{ logical_name: {}, source_archive: {}, entry_id: {}, payload_len: {}, source_sha256: {} }}",
                q(s.logical_name), q(s.source_archive), s.entry_id, s.payload_len, q(s.source_sha256));
          },
          [](const Bundled& s) {
            return fmt::format("Bundled {{ logical_name: {}, payload_len: {}, source_sha256: {} }}", q(s.logical_name),
                               s.payload_len, q(s.source_sha256));
          },
          [](const Generated& s) {
            std::string seed = "None";
            if (s.seed_source) {
              seed = fmt::format("Some(GeneratedSeedSource {{ path: {}, payload_len: {}, source_sha256: {} }})",
                                 path_debug(s.seed_source->path), s.seed_source->payload_len,
                                 q(s.seed_source->source_sha256));
            }
            return fmt::format("Generated {{ seed_name: {}, seed_source: {} }}", q(s.seed_name), seed);
          },
          [](const LegacyFallback& s) { return fmt::format("LegacyFallback {{ label: {} }}", q(s.label)); },
      },
      value);
}

// members() finishes before object is touched, so a failure leaves object as it was.
util::Result<void> write_json_members(const LoadedMapSource& source, nlohmann::ordered_json& object) {
  TILMARK_TRY(OrderedJson written, members(source));
  // A key already in object is overwritten and its other keys stay; new keys are appended in the
  // order written.
  for (auto& [key, value] : written.items()) object[key] = std::move(value);
  return {};
}

util::Result<std::string> to_json_text(const LoadedMapSource& source) {
  TILMARK_TRY(const OrderedJson written, members(source));
  return written.dump();
}

util::Result<nlohmann::json> to_json_value(const LoadedMapSource& source) {
  TILMARK_TRY(const OrderedJson written, members(source));
  // The same members; the value tree keeps its keys sorted.
  return Json::parse(written.dump());
}

// The kind is looked up by key, so it need not come first in the text.
util::Result<LoadedMapSource> from_json_text(std::string_view text) {
  TILMARK_TRY(const json::Value root, json::parse(text));
  if (root.kind != json::Value::Kind::Object) {
    return util::fail("{}", json::invalid_type(root, "internally tagged enum LoadedMapSource"));
  }
  const Fields fields(root);
  TILMARK_TRY(const std::size_t kind, fields.read("kind", read_kind));
  auto variant = read_variant(kind, fields);
  // Only failures past the kind know their variant: a Mix without entry_id reports the missing
  // field with "struct variant LoadedMapSource::Mix" as context.
  if (!variant) return std::unexpected(std::move(variant.error()).context(std::string(kVariantShapes[kind])));
  return LoadedMapSource{std::move(*variant)};
}

}  // namespace map::source
