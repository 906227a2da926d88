/*
 * Checks that the records and fields named in a PreviousLayout's tables occur in a description
 * text. described_fields first parses the text into a map from record label to field names, then
 * check looks up each table entry and appends a line for each name it cannot find. An empty result
 * means that all were found.
 */
#include "util/save_codec/layout_tables.h"

#include <map>
#include <set>

#include "util/save_codec/previous_layout.h"

namespace util::save_codec {

namespace {

// Record label (without a "#n" suffix) to the field names of its struct
// containers in the description.
std::map<std::string, std::set<std::string>, std::less<>> described_fields(std::string_view description) {
  std::map<std::string, std::set<std::string>, std::less<>> records;
  // Parsing starts after the first newline, so the first line is skipped and a text without a
  // newline gives no records.
  std::size_t line_start = description.find('\n');
  while (line_start != std::string_view::npos && line_start + 1 < description.size()) {
    const std::size_t begin = line_start + 1;
    const std::size_t end = std::min(description.find('\n', begin), description.size());
    const std::string_view line = description.substr(begin, end - begin);
    line_start = end < description.size() ? end : std::string_view::npos;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view label = line.substr(0, space);
    label = label.substr(0, label.find('#'));
    // The entry is made before the struct test, so other containers count as known labels without
    // fields. Labels that differ only after "#" share one entry holding the union of their fields.
    auto& fields = records[std::string(label)];
    const std::string_view container = line.substr(space + 1);
    if (!container.starts_with("struct{")) continue;
    // Field names stand after "{" or a "," at depth 1, before ":".
    int depth = 0;
    std::size_t name_start = std::string_view::npos;
    // Index 6 is the "{" of "struct{", which brings the depth to 1. In "struct{a:x,b:y<p,q>}" the
    // names found are a and b; the comma before q stands at depth 2 and is ignored.
    for (std::size_t i = 6; i < container.size(); ++i) {
      const char c = container[i];
      if (c == '{' || c == '(' || c == '<') {
        ++depth;
        if (depth == 1 && c == '{') name_start = i + 1;
      } else if (c == '}' || c == ')' || c == '>') {
        --depth;
      } else if (depth == 1 && c == ',') {
        name_start = i + 1;
      } else if (depth == 1 && c == ':' && name_start != std::string_view::npos) {
        fields.insert(std::string(container.substr(name_start, i - name_start)));
        name_start = std::string_view::npos;
      }
    }
  }
  return records;
}

void check(std::string_view table, std::span<const FieldList> lists,
           const std::map<std::string, std::set<std::string>, std::less<>>& records, std::vector<std::string>& out) {
  for (const FieldList& list : lists) {
    const auto record = records.find(list.struct_name);
    // A missing record is reported once, as "lacking Foo", in place of a line per field; a missing
    // field reads "lacking Foo.bar".
    if (record == records.end()) {
      out.push_back(std::string(table) + " " + std::string(list.struct_name));
      continue;
    }
    for (const std::string_view field : list.fields) {
      if (!record->second.contains(std::string(field))) {
        out.push_back(std::string(table) + " " + std::string(list.struct_name) + "." + std::string(field));
      }
    }
  }
}

}  // namespace

std::vector<std::string> previous_layout_errors(std::string_view description, const PreviousLayout& previous) {
  const auto records = described_fields(description);
  std::vector<std::string> errors;
  check("lacking", previous.lacking_fields, records, errors);
  check("removed", previous.removed_fields, records, errors);
  for (const AbsentBytes& bytes : previous.absent_bytes) {
    // The one field is viewed as a span of length 1 over the table's own entry, so nothing is
    // copied.
    const FieldList list{bytes.struct_name, std::span<const std::string_view>(&bytes.field, 1)};
    check("default bytes", std::span<const FieldList>(&list, 1), records, errors);
  }
  return errors;
}

}  // namespace util::save_codec
