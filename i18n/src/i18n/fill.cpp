/*
 * Replaces {name} placeholders in one left-to-right pass. filled does the work and records whether
 * a brace pair had no matching argument; fill ignores that flag, and fill_all returns nothing when
 * it is false. placeholders tests names more strictly than filled, which looks up whatever stands
 * between the braces.
 */
#include "i18n/fill.h"

#include <algorithm>

namespace i18n {
namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Filled filled(std::string_view text, Args args) {
  Filled result{std::string(), true};
  result.text.reserve(text.size());
  std::size_t pos = 0;
  std::size_t close = 0;  // the first "}" after the last brace looked at, kept so each byte is searched once
  while (true) {
    std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) {
      result.text.append(text.substr(pos));
      break;
    }
    result.text.append(text.substr(pos, open - pos));
    // In "{{a}}" the brace at 0 finds close at 3, and the brace at 1 reuses it. npos is larger
    // than every position, so a failed search is not repeated either.
    if (close <= open) close = text.find('}', open + 1);
    // With no closing brace left, the brace is plain text and does not clear complete: "a {b"
    // counts as fully filled.
    if (close == std::string_view::npos) {
      result.text.push_back('{');
      pos = open + 1;
      continue;
    }
    std::string_view name = text.substr(open + 1, close - open - 1);
    auto arg = std::find_if(args.begin(), args.end(), [&](const Arg& a) { return a.name == name; });
    if (arg != args.end()) {
      result.text.append(arg->value);
      pos = close + 1;
    } else {
      // Rescan from just after the brace, so "{{a}}" still fills the inner one.
      result.text.push_back('{');
      // Stays false even when the rescan then fills an inner name.
      result.complete = false;
      pos = open + 1;
    }
  }
  return result;
}

std::string fill(std::string_view text, Args args) { return filled(text, args).text; }

std::optional<std::string> fill_all(std::string_view text, Args args) {
  Filled result = filled(text, args);
  if (!result.complete) return std::nullopt;
  return std::move(result.text);
}

std::vector<std::string_view> placeholders(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t close = 0;  // as in filled
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    if (close <= open) close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    // For "{{a}}" the outer candidate "{a" fails this test and only "a" is listed.
    if (!name.empty() && std::all_of(name.begin(), name.end(), is_name_char)) names.push_back(name);
  }
  return names;
}

}  // namespace i18n
