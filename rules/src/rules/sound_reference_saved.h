#pragma once

// The saved form of a sound reference: the enum "SoundReference" whose
// variant Name holds the text and whose variant Index holds the position.
// A record that saves a reference (a trigger action's sound, the objects'
// custom sounds) includes this header.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "rules/sound_ini.h"
#include "util/save_codec/forms.h"

namespace rules::sound_reference_saved {

// The payloads, each saved as its one value.
struct Name {
  std::string text;
};
struct Index {
  std::int32_t position = 0;
};

using Saved = std::variant<Name, Index>;

inline Saved to_saved(const sound_ini::SoundReference& reference) {
  if (const auto* name = std::get_if<std::string>(&reference.value)) return Name{*name};
  return Index{std::get<std::int32_t>(reference.value)};
}

inline sound_ini::SoundReference from_saved(Saved&& saved) {
  if (auto* name = std::get_if<Name>(&saved)) return sound_ini::SoundReference::by_name(std::move(name->text));
  return sound_ini::SoundReference::by_index(std::get<Index>(saved).position);
}

}  // namespace rules::sound_reference_saved

template <>
struct util::save_codec::ProxyForm<rules::sound_reference_saved::Name> {
  using Proxy = std::string;
  static const std::string& to_proxy(const rules::sound_reference_saved::Name& name) { return name.text; }
  static void from_proxy(rules::sound_reference_saved::Name& name, std::string&& text) { name.text = std::move(text); }
};

template <>
struct util::save_codec::ProxyForm<rules::sound_reference_saved::Index> {
  using Proxy = std::int32_t;
  static std::int32_t to_proxy(const rules::sound_reference_saved::Index& index) { return index.position; }
  static void from_proxy(rules::sound_reference_saved::Index& index, std::int32_t&& position) {
    index.position = position;
  }
};

template <>
struct util::save_codec::VariantForm<rules::sound_reference_saved::Saved> {
  static constexpr std::string_view kName = "SoundReference";
  static constexpr std::array<VariantInfo, 2> kVariants = {
      {{"Name", VariantKind::Newtype}, {"Index", VariantKind::Newtype}}};
};

template <>
struct util::save_codec::ProxyForm<rules::sound_ini::SoundReference> {
  using Proxy = rules::sound_reference_saved::Saved;
  static Proxy to_proxy(const rules::sound_ini::SoundReference& reference) {
    return rules::sound_reference_saved::to_saved(reference);
  }
  static void from_proxy(rules::sound_ini::SoundReference& reference, Proxy&& saved) {
    reference = rules::sound_reference_saved::from_saved(std::move(saved));
  }
};
