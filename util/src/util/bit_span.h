#pragma once

// The 64-bit words and masks that cover an inclusive range of bit positions,
// for word-sized bit sets.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace util::bit_span {

struct WordMask {
  std::size_t word = 0;
  std::uint64_t mask = 0;

  friend bool operator==(const WordMask&, const WordMask&) = default;
};

// The words from first / 64 to last / 64 with their masks: every bit set,
// except below first in the first word and above last in the last. When
// first is beyond last this is no word at all, or one word with an empty
// mask when both fall into it.
class SpanWords {
 public:
  class iterator {
   public:
    using value_type = WordMask;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    WordMask operator*() const {
      std::uint64_t mask = ~std::uint64_t{0};
      if (word_ == span_->first_word_) mask &= ~std::uint64_t{0} << (span_->first_ % 64);
      if (word_ == span_->last_word_) mask &= ~std::uint64_t{0} >> (63 - span_->last_ % 64);
      return {word_, mask};
    }
    iterator& operator++() {
      ++word_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++word_;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.word_ == b.word_; }

   private:
    friend class SpanWords;
    iterator(const SpanWords* span, std::size_t word) : span_(span), word_(word) {}
    const SpanWords* span_ = nullptr;
    std::size_t word_ = 0;
  };

  SpanWords(std::size_t first, std::size_t last)
      : first_(first), last_(last), first_word_(first / 64), last_word_(last / 64) {}

  iterator begin() const { return {this, first_word_}; }
  iterator end() const { return {this, first_word_ > last_word_ ? first_word_ : last_word_ + 1}; }

 private:
  std::size_t first_;
  std::size_t last_;
  std::size_t first_word_;
  std::size_t last_word_;
};

inline SpanWords span_words(std::size_t first, std::size_t last) { return {first, last}; }

}  // namespace util::bit_span
