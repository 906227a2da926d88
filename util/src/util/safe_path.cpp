/*
 * Vets names as plain text, without looking at the disk, before they become paths; splitting and
 * joining both rely on the same component check.
 */
#include "util/safe_path.h"

namespace util::safe_path {

bool is_safe_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the < 0x20 test,
    // so the comparison uses the unsigned value.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  const bool letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  return !(name.size() >= 2 && letter && name[1] == ':');
}

// The parts are views into the caller's path and must not outlive its characters. An empty path
// gives an empty list, not nullopt.
std::optional<std::vector<std::string_view>> relative_components(std::string_view path) {
  if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) {
      if (!is_safe_component(part)) return std::nullopt;
      parts.push_back(part);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::optional<std::filesystem::path> join_component(const std::filesystem::path& folder, std::string_view name) {
  if (!is_safe_component(name)) return std::nullopt;
  return folder / name;
}

}  // namespace util::safe_path
