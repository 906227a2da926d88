#pragma once

// Byte words and exact-bytes checks for the tests of saved forms.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace saved_test {

// Words of hex digit pairs: "01 00 'ab" gives the bytes 01 00 and the
// letters ab; "z8" gives eight zero bytes.
inline std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (word[0] == 'z') {
      out.insert(out.end(), std::stoul(std::string(word.substr(1))), 0);
    } else if (word[0] == '\'') {
      out.insert(out.end(), word.begin() + 1, word.end());
    } else if (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
               std::isxdigit(static_cast<unsigned char>(word[1]))) {
      out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(word), nullptr, 16)));
    } else {
      ADD_FAILURE() << "not a byte word: " << word;
    }
    at = end;
  }
  return out;
}

// The value writes exactly these bytes, and they read back to the value and
// write again to themselves.
template <class T>
void expect_saved(const T& value, const std::vector<std::uint8_t>& expected) {
  EXPECT_EQ(bytes_of(value), expected);
  auto read = util::save_codec::deserialize<T>(expected);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  EXPECT_TRUE(read->value == value);
  EXPECT_EQ(bytes_of(read->value), expected);
}

template <class T>
std::string refusal(const std::vector<std::uint8_t>& bytes) {
  auto read = util::save_codec::deserialize<T>(bytes);
  return read ? std::string("read") : read.error().message();
}

}  // namespace saved_test
