/*
 * Turns a RulePolicy into JSON text and back through the json helpers; the reader returns its
 * failures as errors in the Result.
 */
#include "rules/rule_policy.h"

#include "rules/room_inis/json.h"

namespace rules::rule_policy {

namespace json = room_inis::json;

std::string to_json(const RulePolicy& policy) {
  json::Writer writer;
  writer.begin_object();
  writer.key("flags");
  writer.unsigned_number(policy.flags);
  writer.end_object();
  return writer.take();
}

util::Result<RulePolicy> from_json(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(value.error());
  // Points into `value`, so the parsed tree must stay alive until read_u64 has run. Null also
  // means that no `flags` member has been seen yet, which is how a second one is caught.
  const json::Value* flags = nullptr;
  if (value->kind == json::Value::Kind::Object) {
    for (const json::Member& member : value->members) {
      if (member.key != "flags") continue;
      if (flags != nullptr) return util::fail("duplicate field `flags`");
      flags = &member.value;
    }
    if (flags == nullptr) return util::fail("missing field `flags`");
  } else if (value->kind == json::Value::Kind::Array) {
    // `[5]` is accepted, while `[]` and `[5, 6]` fail with the length error.
    if (value->items.size() != 1) {
      return util::fail("{}", json::invalid_length(value->items.size(), "struct RulePolicy with 1 element"));
    }
    flags = &value->items[0];
  } else {
    return util::fail("{}", json::invalid_type(*value, "struct RulePolicy"));
  }
  auto number = json::read_u64(*flags);
  if (!number) return std::unexpected(number.error());
  return RulePolicy{*number};
}

}  // namespace rules::rule_policy
