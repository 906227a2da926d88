#pragma once

// write_tag for a tag known when compiling: the same fold, with the tag's
// words worked out by the compiler instead of read in a loop at run time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "util/state_hasher.h"

namespace util::state_hasher {

// A tag's text as a template argument.
template <std::size_t N>
struct TagText {
  char text[N]{};
  consteval TagText(const char (&literal)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = literal[i];
  }
  static constexpr std::size_t length() { return N - 1; }
};

namespace detail {

// The tag's whole words, then its zero-padded tail word, little-endian.
template <TagText kTag>
consteval std::array<std::uint64_t, kTag.length() / 8 + 1> tag_words() {
  for (std::size_t i = 0; i < kTag.length(); ++i) {
    if (kTag.text[i] == '\0') throw "a tag holds no NUL";
  }
  std::array<std::uint64_t, kTag.length() / 8 + 1> words{};
  for (std::size_t i = 0; i < kTag.length(); ++i) {
    words[i / 8] |= std::uint64_t{static_cast<std::uint8_t>(kTag.text[i])} << (8 * (i % 8));
  }
  return words;
}

}  // namespace detail

// As write_tag(h, tag). A byte string shorter than 32 bytes folds as its
// whole words, its zero-padded tail word and its length; a longer tag goes
// through write_tag.
template <TagText kTag>
inline void write_literal_tag(StateHasher& h) {
  constexpr std::size_t kLength = kTag.length();
  if constexpr (kLength >= 32) {
    write_tag(h, std::string_view(kTag.text, kLength));
  } else {
    static constexpr auto kWords = detail::tag_words<kTag>();
    h.write_u64(kLength);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (h.write_u64(kWords[I]), ...);
    }(std::make_index_sequence<kWords.size()>{});
    h.write_u64(kLength);
  }
}

}  // namespace util::state_hasher
