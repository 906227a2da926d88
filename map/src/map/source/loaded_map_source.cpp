#include "map/source/loaded_map_source.h"

#include <array>
#include <limits>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "map/source/saved_path.h"
#include "util/overloaded.h"
#include "util/quoted.h"
#include "util/sha256.h"
#include "util/utf8.h"

namespace map::source {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

constexpr std::array<std::string_view, 5> kKindNames = {"loose", "mix", "bundled", "generated", "legacy_fallback"};
constexpr std::array<std::string_view, 5> kVariantShapes = {
    "struct variant LoadedMapSource::Loose",          "struct variant LoadedMapSource::Mix",
    "struct variant LoadedMapSource::Bundled",        "struct variant LoadedMapSource::Generated",
    "struct variant LoadedMapSource::LegacyFallback",
};
constexpr std::string_view kSeedShape = "struct GeneratedSeedSource";

// Nesting deeper than any record needs is refused while parsing.
constexpr std::size_t kMaxDepth = 64;

std::string q(std::string_view text) { return util::quoted::debug(text); }

std::string path_debug(const std::filesystem::path& path) { return q(path.native()); }

// ---- writing ----

util::Result<std::string> text(std::string_view value, std::string_view key) {
  if (!util::utf8::is_valid(value)) return util::fail("`{}` contains invalid UTF-8 characters", key);
  return std::string(value);
}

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
                          if (const auto& seed = generated.seed_source) {
                            OrderedJson nested = OrderedJson::object();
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

// A JSON value tree that also remembers which keys of the outer object and
// of the objects directly inside it were given more than once ("/kind",
// "/seed_source/path"). Keys deeper down may repeat freely; the last wins.
class Builder final : public nlohmann::json_sax<Json> {
 public:
  Json root;
  std::set<std::string> duplicates;
  std::string error;

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
  bool string(string_t& value) override { return put(Json(std::move(value))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& key) override {
    Frame& frame = frames_.back();
    if (frame.tracked && frame.value->contains(key)) duplicates.insert(frame.path + "/" + key);
    frame.key = std::move(key);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& problem) override {
    error = problem.what();
    return false;
  }

 private:
  struct Frame {
    Json* value;
    bool tracked;      // an object whose repeated keys are remembered
    std::string path;  // of a tracked object
    std::string key;   // the key of the next member
  };

  Json* place(Json value) {
    if (frames_.empty()) {
      root = std::move(value);
      return &root;
    }
    Frame& frame = frames_.back();
    if (frame.value->is_array()) {
      frame.value->push_back(std::move(value));
      return &frame.value->back();
    }
    Json& slot = (*frame.value)[frame.key];
    slot = std::move(value);
    return &slot;
  }
  bool put(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json value) {
    if (frames_.size() >= kMaxDepth) {
      error = "JSON nesting is too deep";
      return false;
    }
    const bool is_object = value.is_object();
    std::string path;
    bool tracked = false;
    if (is_object && frames_.empty()) {
      tracked = true;
    } else if (is_object && frames_.size() == 1 && frames_.back().value->is_object()) {
      tracked = true;
      path = "/" + frames_.back().key;
    }
    Json* placed = place(std::move(value));
    frames_.push_back(Frame{placed, tracked, std::move(path), {}});
    return true;
  }
  bool close() {
    frames_.pop_back();
    return true;
  }

  std::vector<Frame> frames_;
};

std::string unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::string:
      return fmt::format("string {}", q(value.get_ref<const std::string&>()));
    case Json::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

util::Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return util::fail("invalid type: {}, expected a string", unexpected(value));
  return value.get<std::string>();
}

util::Result<std::uint64_t> read_u64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    if (value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
    return util::fail("invalid value: {}, expected u64", unexpected(value));
  }
  return util::fail("invalid type: {}, expected u64", unexpected(value));
}

util::Result<std::int32_t> read_i32(const Json& value) {
  if (!value.is_number_integer()) return util::fail("invalid type: {}, expected i32", unexpected(value));
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_number_unsigned() ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(kMax)
                                 : value.get<std::int64_t>() < kMin || value.get<std::int64_t>() > kMax) {
    return util::fail("invalid value: {}, expected i32", unexpected(value));
  }
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// The members of one object, read by key; `path` names it for the repeated
// keys of the builder.
class Fields {
 public:
  Fields(const Json& object, const std::set<std::string>& duplicates, std::string path)
      : object_(object), duplicates_(duplicates), path_(std::move(path)) {}

  util::Result<const Json*> optional(std::string_view key) const {
    if (duplicates_.contains(fmt::format("{}/{}", path_, key))) return util::fail("duplicate field `{}`", key);
    const auto found = object_.find(key);
    return found == object_.end() ? nullptr : &*found;
  }
  util::Result<const Json*> required(std::string_view key) const {
    TILMARK_TRY(const Json* value, optional(key));
    if (value == nullptr) return util::fail("missing field `{}`", key);
    return value;
  }
  template <class Read>
  auto read(std::string_view key, Read read) const -> decltype(read(std::declval<const Json&>())) {
    TILMARK_TRY(const Json* value, required(key));
    return read(*value);
  }

 private:
  const Json& object_;
  const std::set<std::string>& duplicates_;
  std::string path_;
};

util::Result<GeneratedSeedSource> read_seed_source(const Json& value, const std::set<std::string>& duplicates) {
  GeneratedSeedSource seed;
  if (value.is_array()) {
    if (value.size() != 3)
      return util::fail("invalid length {}, expected {} with 3 elements", value.size(), kSeedShape);
    TILMARK_TRY(std::string path, read_text(value[0]));
    seed.path = std::move(path);
    TILMARK_TRY(seed.payload_len, read_u64(value[1]));
    TILMARK_TRY(seed.source_sha256, read_text(value[2]));
    return seed;
  }
  if (!value.is_object()) return util::fail("invalid type: {}, expected {}", unexpected(value), kSeedShape);
  const Fields fields(value, duplicates, "/seed_source");
  TILMARK_TRY(std::string path, fields.read("path", read_text));
  seed.path = std::move(path);
  TILMARK_TRY(seed.payload_len, fields.read("payload_len", read_u64));
  TILMARK_TRY(seed.source_sha256, fields.read("source_sha256", read_text));
  return seed;
}

util::Result<std::size_t> read_kind(const Json& kind) {
  if (kind.is_string()) {
    const std::string& name = kind.get_ref<const std::string&>();
    for (std::size_t index = 0; index < kKindNames.size(); ++index) {
      if (name == kKindNames[index]) return index;
    }
    return util::fail("unknown variant {}, expected one of `loose`, `mix`, `bundled`, `generated`, `legacy_fallback`",
                      q(name));
  }
  if (kind.is_number_unsigned() && kind.get<std::uint64_t>() < kKindNames.size()) {
    return static_cast<std::size_t>(kind.get<std::uint64_t>());
  }
  if (kind.is_number_integer()) {
    return util::fail("invalid value: {}, expected variant index 0 <= i < 5", unexpected(kind));
  }
  return util::fail("invalid type: {}, expected variant identifier", unexpected(kind));
}

util::Result<LoadedMapSource::Variant> read_variant(std::size_t kind, const Fields& fields,
                                                    const std::set<std::string>& duplicates) {
  switch (kind) {
    case 0: {
      LoadedMapSource::Loose loose;
      TILMARK_TRY(const Json* path, fields.required("path"));
      TILMARK_TRY(const Json* native, fields.optional("native_path"));
      TILMARK_TRY(loose.path, saved_path::deserialize(path, native));
      TILMARK_TRY(loose.payload_len, fields.read("payload_len", read_u64));
      TILMARK_TRY(loose.source_sha256, fields.read("source_sha256", read_text));
      return loose;
    }
    case 1: {
      LoadedMapSource::Mix mix;
      TILMARK_TRY(mix.logical_name, fields.read("logical_name", read_text));
      TILMARK_TRY(mix.source_archive, fields.read("source_archive", read_text));
      TILMARK_TRY(mix.entry_id, fields.read("entry_id", read_i32));
      TILMARK_TRY(mix.payload_len, fields.read("payload_len", read_u64));
      TILMARK_TRY(mix.source_sha256, fields.read("source_sha256", read_text));
      return mix;
    }
    case 2: {
      LoadedMapSource::Bundled bundled;
      TILMARK_TRY(bundled.logical_name, fields.read("logical_name", read_text));
      TILMARK_TRY(bundled.payload_len, fields.read("payload_len", read_u64));
      TILMARK_TRY(bundled.source_sha256, fields.read("source_sha256", read_text));
      return bundled;
    }
    case 3: {
      LoadedMapSource::Generated generated;
      TILMARK_TRY(generated.seed_name, fields.read("seed_name", read_text));
      TILMARK_TRY(const Json* seed, fields.optional("seed_source"));
      if (seed != nullptr && !seed->is_null()) {
        TILMARK_TRY(generated.seed_source, read_seed_source(*seed, duplicates));
      }
      return generated;
    }
    default: {
      LoadedMapSource::LegacyFallback fallback;
      TILMARK_TRY(fallback.label, fields.read("label", read_text));
      return fallback;
    }
  }
}

}  // namespace

GeneratedSeedSource GeneratedSeedSource::from_consumed_bytes(std::filesystem::path path,
                                                             std::span<const std::uint8_t> bytes) {
  return GeneratedSeedSource{std::move(path), bytes.size(), util::sha256::sha256_hex(bytes)};
}

bool LoadedMapSource::is_authored() const {
  return std::holds_alternative<Loose>(value) || std::holds_alternative<Mix>(value) ||
         std::holds_alternative<Bundled>(value);
}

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

util::Result<void> write_json_members(const LoadedMapSource& source, nlohmann::ordered_json& object) {
  TILMARK_TRY(OrderedJson written, members(source));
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

util::Result<LoadedMapSource> from_json_text(std::string_view text) {
  Builder builder;
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const nlohmann::json::exception& problem) {
    return util::fail("{}", problem.what());
  }
  if (!parsed) return util::fail("{}", builder.error);
  const Json& root = builder.root;
  if (!root.is_object()) {
    return util::fail("invalid type: {}, expected internally tagged enum LoadedMapSource", unexpected(root));
  }
  const Fields fields(root, builder.duplicates, "");
  TILMARK_TRY(const std::size_t kind, fields.read("kind", read_kind));
  auto variant = read_variant(kind, fields, builder.duplicates);
  if (!variant) return std::unexpected(std::move(variant.error()).context(std::string(kVariantShapes[kind])));
  return LoadedMapSource{std::move(*variant)};
}

}  // namespace map::source
