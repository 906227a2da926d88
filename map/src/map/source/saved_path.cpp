#include "map/source/saved_path.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "map/logical_name.h"
#include "util/utf8.h"

namespace map::source::saved_path {
namespace {

constexpr std::string_view kNativeForm = "Unix";

// The last component as the platform's path walk gives it: empty and "."
// parts pass unseen; a root or ".." has no name.
std::optional<std::string_view> last_component(std::string_view path) {
  std::optional<std::string_view> last;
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
std::optional<std::string> native_bytes(const nlohmann::json& native) {
  if (!native.is_object() || native.size() != 1 || !native.contains(kNativeForm)) return std::nullopt;
  const nlohmann::json& array = native.at(kNativeForm);
  if (!array.is_array()) return std::nullopt;
  std::string bytes;
  bytes.reserve(array.size());
  for (const nlohmann::json& item : array) {
    if (!item.is_number_integer()) return std::nullopt;
    if (item.is_number_unsigned()) {
      if (item.get<std::uint64_t>() > 255) return std::nullopt;
    } else if (item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(item.get<std::int64_t>()));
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
  object["path"] = std::string(basename(path).value_or(""));
  std::vector<std::uint8_t> bytes(native.begin(), native.end());
  object["native_path"] = nlohmann::ordered_json::object({{kNativeForm, bytes}});
}

util::Result<std::filesystem::path> deserialize(const nlohmann::json* path, const nlohmann::json* native_path) {
  if (path == nullptr) return util::fail("missing field `path`");
  if (!path->is_string()) return util::fail("invalid type: {}, expected a string", path->type_name());
  const std::string& text = path->get_ref<const std::string&>();
  if (native_path == nullptr || native_path->is_null()) return std::filesystem::path(text);
  if (auto bytes = native_bytes(*native_path)) return std::filesystem::path(std::move(*bytes));
  return std::filesystem::path(std::string(component(text).value_or("")));
}

std::optional<std::string_view> basename(const std::filesystem::path& path) {
  const auto name = last_component(path.native());
  if (!name || !util::utf8::is_valid(*name)) return std::nullopt;
  return component(*name);
}

std::optional<std::string_view> component(std::string_view text) {
  if (text.find_first_of("/\\") != std::string_view::npos) return std::nullopt;
  if (!logical_name::is_logical_name(text)) return std::nullopt;
  return text;
}

}  // namespace map::source::saved_path
