/*
 * Writes a loose map's path into JSON and reads it back without losing bytes that are not UTF-8.
 * Writing chooses between plain text and a byte array beside a readable name; reading prefers the
 * byte array when it is well formed. Names taken out of a path, and the text used when the byte
 * array is unusable, pass through the same component check, which refuses separators and names
 * that are not logical map names.
 */
#include "map/source/saved_path.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "map/logical_name.h"
#include "util/utf8.h"

namespace map::source::saved_path {
namespace {

namespace json = rules::room_inis::json;

constexpr std::string_view kNativeForm = "Unix";

// The last component as the platform's path walk gives it: empty and "."
// parts pass unseen; a root or ".." has no name.
std::optional<std::string_view> last_component(std::string_view path) {
  std::optional<std::string_view> last;
  // For "maps/./a.map/" the parts are "maps", ".", "a.map" and an empty one, so "a.map" remains.
  // When no slash is left, end becomes the size and the next start lies past it, which ends the
  // loop.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    if (!part.empty() && part != ".") last = part;
    at = end + 1;
  }
  if (last == "..") return std::nullopt;
  return last;
}

// The bytes of {"Unix": [b0, b1, ...]}, or none for any other form.
std::optional<std::string> native_bytes(const json::Value& native) {
  if (native.kind != json::Value::Kind::Object || native.members.size() != 1) return std::nullopt;
  const json::Member& member = native.members.front();
  if (member.key != kNativeForm || member.value.kind != json::Value::Kind::Array) return std::nullopt;
  std::string bytes;
  bytes.reserve(member.value.items.size());
  for (const json::Value& item : member.value.items) {
    // Each item must fit one byte; a single bad item rejects the whole array, since a partial path
    // would name another file.
    if (item.kind != json::Value::Kind::Unsigned || item.unsigned_number > 255) return std::nullopt;
    bytes.push_back(static_cast<char>(item.unsigned_number));
  }
  return bytes;
}

}  // namespace

void serialize(const std::filesystem::path& path, nlohmann::ordered_json& object) {
  const std::string& native = path.native();
  if (util::utf8::is_valid(native)) {
    object["path"] = native;
    return;
  }
  // May be empty; the exact path is in the byte array.
  object["path"] = std::string(basename(path).value_or(""));
  // Unsigned bytes are written as 0 to 255, the range native_bytes accepts; a signed char could
  // come out negative.
  std::vector<std::uint8_t> bytes(native.begin(), native.end());
  object["native_path"] = nlohmann::ordered_json::object({{kNativeForm, bytes}});
}

util::Result<std::filesystem::path> deserialize(const json::Value& path, const json::Value* native_path) {
  TILMARK_TRY(const std::string text, json::read_string(path));
  if (native_path == nullptr || native_path->is_null()) return std::filesystem::path(text);
  if (auto bytes = native_bytes(*native_path)) return std::filesystem::path(std::move(*bytes));
  // The text beside an unusable native form is only a file name, so one with a separator gives an
  // empty path.
  return std::filesystem::path(std::string(component(text).value_or("")));
}

std::optional<std::string_view> basename(const std::filesystem::path& path) {
  const auto name = last_component(path.native());
  if (!name || !util::utf8::is_valid(*name)) return std::nullopt;
  // The view borrows from the path, which must outlive it.
  return component(*name);
}

std::optional<std::string_view> component(std::string_view text) {
  if (text.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  if (!logical_name::is_logical_name(text)) return std::nullopt;
  return text;
}

}  // namespace map::source::saved_path
