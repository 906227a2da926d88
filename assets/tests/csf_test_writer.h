/*
 * Builds table bytes for the tests: `table` writes a header and then has `add_label` append each
 * label with its strings. The counts in the header are only what the caller passes, so tests can
 * make them disagree with the records.
 */
#pragma once

// Test-side CSF writer: a header, then label records with their strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace csf_test {

using Bytes = std::vector<std::uint8_t>;

struct String {
  // Both constructors convert implicitly, so that tests can write nested braces such as {"A",
  // {{u"a"}}}.
  String(std::u16string t, std::optional<std::string> e = std::nullopt)
      : text(std::move(t)), extra(std::move(e)) {}  // NOLINT
  String(const char16_t* t) : text(t) {}            // NOLINT(google-explicit-constructor)

  std::u16string text;
  std::optional<std::string> extra;  // written as a "WRTS" record
};

struct Label {
  std::string name;  // ISO 8859-1 bytes
  std::vector<String> strings;
};

inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void put_tag(Bytes& out, std::string_view tag) { out.insert(out.end(), tag.begin(), tag.end()); }

// The result is 24 bytes long, with the language in the last four.
inline Bytes header(std::uint32_t version, std::uint32_t language, std::uint32_t labels = 1,
                    std::uint32_t strings = 1) {
  Bytes out;
  put_tag(out, " FSC");
  put_u32(out, version);
  put_u32(out, labels);
  put_u32(out, strings);
  put_u32(out, 0);
  put_u32(out, language);
  return out;
}

inline void add_label(Bytes& out, const Label& label) {
  put_tag(out, " LBL");
  put_u32(out, static_cast<std::uint32_t>(label.strings.size()));
  put_u32(out, static_cast<std::uint32_t>(label.name.size()));
  out.insert(out.end(), label.name.begin(), label.name.end());
  for (const String& s : label.strings) {
    put_tag(out, s.extra ? "WRTS" : " RTS");
    // The length counts UTF-16 units, not bytes: "bbbb" gives 4 and takes 8 bytes.
    put_u32(out, static_cast<std::uint32_t>(s.text.size()));
    for (char16_t u : s.text) {
      out.push_back(static_cast<std::uint8_t>(~u));
      out.push_back(static_cast<std::uint8_t>(~(u >> 8)));
    }
    // Unlike the text, the extra bytes are stored without inversion, and their length is in bytes.
    if (s.extra) {
      put_u32(out, static_cast<std::uint32_t>(s.extra->size()));
      out.insert(out.end(), s.extra->begin(), s.extra->end());
    }
  }
}

inline Bytes table(std::uint32_t version, std::uint32_t language, const std::vector<Label>& labels) {
  // Passes the real label count but leaves the string count at 1, whatever the labels hold.
  Bytes out = header(version, language, static_cast<std::uint32_t>(labels.size()));
  for (const Label& l : labels) add_label(out, l);
  return out;
}

}  // namespace csf_test
