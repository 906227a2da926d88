#pragma once

// The open-addressing table behind util::lookup_hasher::LookupMap and
// LookupSet. Its layout and its order are functions of the keys' hash values
// and of the sequence of operations alone (no seed, no addresses, nothing
// from the standard library's containers), so peers that perform the same
// operations on the same keys hold identical tables and walk them alike.
//
// Elements live in one dense array. Inserting appends; erasing moves the last
// element into the hole. Iteration walks that array, so the order is the
// insertion order amended by those moves, whatever the hash values and the
// capacity. A bucket array beside it (a power of two long, Robin Hood linear
// probing, backward-shift deletion) holds each element's index with an 8-bit
// fingerprint and the distance from its home bucket.
//
// Growth: the element array holds 4/5 of the bucket count; inserting into a
// full table doubles the bucket count (8 at first) and rebuilds the buckets
// from the elements in array order. reserve(n) sizes the table for n elements
// at once; clear() keeps the allocation; copies keep the bucket count.
//
// Stability: none. Growth moves every element, so inserting invalidates all
// iterators, pointers and references (`m[a] = m[b]` may read a moved element:
// take a copy first). Erasing invalidates those to the erased and to the last
// element, and end(); the others stay valid. Arguments of an insertion may
// refer to elements of the table. A map's keys are const, so
// moving an element copies its key.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "util/panic.h"

namespace util::lookup_table {

// How a table of sets and a table of maps find the key in an element.
template <class K>
struct SetKey {
  using key_type = K;
  static const K& get(const K& element) { return element; }
  static bool same_mapped(const K&, const K&) { return true; }
};

template <class K, class V>
struct MapKey {
  using key_type = K;
  static const K& get(const std::pair<const K, V>& element) { return element.first; }
  static bool same_mapped(const std::pair<const K, V>& a, const std::pair<const K, V>& b) {
    return a.second == b.second;
  }
};

namespace detail {

struct Bucket {
  // 0 when empty, otherwise (distance from the home bucket + 1) << 8 | fingerprint.
  std::uint32_t dist_and_fingerprint = 0;
  std::uint32_t index = 0;
};

inline constexpr std::uint32_t kDistOne = 1u << 8;
inline constexpr std::uint32_t kFingerprintMask = kDistOne - 1;
// The longest probe run insertion accepts, about 16 million buckets; only
// millions of keys that share the high bits of their hashes pile up so.
inline constexpr std::uint32_t kMaxDistAndFingerprint = 0xFFFF'0000u;
inline constexpr unsigned kMinBucketBits = 3;
inline constexpr unsigned kMaxBucketBits = 31;

// Elements that fit in 2^bits buckets: a load of at most 4/5.
constexpr std::size_t capacity_for(unsigned bits) { return (std::size_t{1} << bits) * 4 / 5; }

// A key of another type than the table's may be looked up when the hash says
// it hashes such keys alike (is_transparent) and the equality compares them:
// a transparent one, or std::equal_to of the key type, whose meaning `==` on
// the two types keeps.
template <class Hash, class Equal, class K, class Q>
concept HeterogeneousKey =
    !std::same_as<std::remove_cvref_t<Q>, K> && requires { typename Hash::is_transparent; } && (requires {
      typename Equal::is_transparent;
    } || std::same_as<Equal, std::equal_to<K>>)&&std::is_invocable_v<const Hash&, const Q&>;

}  // namespace detail

template <class Element, class KeyOf, class Hash, class Equal>
class Table {
  static constexpr bool kSet = std::is_same_v<Element, typename KeyOf::key_type>;

  template <bool kConst>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Element;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<kConst, const Element*, Element*>;
    using reference = std::conditional_t<kConst, const Element&, Element&>;

    Iter() = default;
    template <bool kOther>
      requires(kConst && !kOther)
    Iter(const Iter<kOther>& other) : at_(other.operator->()) {}

    reference operator*() const { return *at_; }
    pointer operator->() const { return at_; }
    Iter& operator++() {
      ++at_;
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }

   private:
    friend class Table;
    explicit Iter(pointer at) : at_(at) {}
    pointer at_ = nullptr;
  };

 public:
  using key_type = typename KeyOf::key_type;
  using value_type = Element;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using hasher = Hash;
  using key_equal = Equal;
  using reference = value_type&;
  using const_reference = const value_type&;
  // A set's elements are its keys and stay read-only.
  using iterator = Iter<kSet>;
  using const_iterator = Iter<true>;

  template <class Q>
  static constexpr bool kLooksUpBy = detail::HeterogeneousKey<Hash, Equal, key_type, Q>;

  Table() = default;
  Table(std::initializer_list<value_type> values) { insert(values); }
  template <std::input_iterator I, std::sentinel_for<I> S>
  Table(I first, S last) {
    insert(std::move(first), std::move(last));
  }
  // The copy keeps the bucket count and the order.
  Table(const Table& other) : Table() { copy_from(other); }
  Table(Table&& other) noexcept : hash_(other.hash_), equal_(other.equal_) { take(other); }
  Table& operator=(const Table& other) {
    if (this != &other) {
      Table copy(other);
      swap(copy);
    }
    return *this;
  }
  Table& operator=(Table&& other) noexcept {
    if (this != &other) {
      release();
      hash_ = other.hash_;
      equal_ = other.equal_;
      take(other);
    }
    return *this;
  }
  ~Table() { release(); }

  iterator begin() { return iterator(elements_); }
  iterator end() { return iterator(elements_ + size_); }
  const_iterator begin() const { return const_iterator(elements_); }
  const_iterator end() const { return const_iterator(elements_ + size_); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // 0 until the first insertion or reservation.
  size_type bucket_count() const { return buckets_ == nullptr ? 0 : mask_ + 1; }

  // Destroys the elements and keeps the allocation.
  void clear() {
    std::destroy_n(elements_, size_);
    size_ = 0;
    if (buckets_ != nullptr) std::fill_n(buckets_, mask_ + 1, detail::Bucket{});
  }

  // Room for `count` elements without growth; never shrinks.
  void reserve(size_type count) {
    if (count <= capacity_) return;
    unsigned bits = std::max(detail::kMinBucketBits, bucket_bits());
    while (detail::capacity_for(bits) < count) {
      if (++bits > detail::kMaxBucketBits) util::invariant_failed("a lookup table holds at most 2^31 * 4/5 elements");
    }
    resize_to(bits);
  }

  iterator find(const key_type& key) { return iterator_at(find_bucket(key)); }
  const_iterator find(const key_type& key) const { return const_iterator_at(find_bucket(key)); }
  template <class Q>
    requires kLooksUpBy<Q>
  iterator find(const Q& key) {
    return iterator_at(find_bucket(key));
  }
  template <class Q>
    requires kLooksUpBy<Q>
  const_iterator find(const Q& key) const {
    return const_iterator_at(find_bucket(key));
  }

  bool contains(const key_type& key) const { return find_bucket(key) != kNone; }
  template <class Q>
    requires kLooksUpBy<Q>
  bool contains(const Q& key) const {
    return find_bucket(key) != kNone;
  }
  size_type count(const key_type& key) const { return contains(key) ? 1 : 0; }
  template <class Q>
    requires kLooksUpBy<Q>
  size_type count(const Q& key) const {
    return contains(key) ? 1 : 0;
  }

  std::pair<iterator, bool> insert(const value_type& value) { return emplace_keyed(KeyOf::get(value), value); }
  std::pair<iterator, bool> insert(value_type&& value) { return emplace_keyed(KeyOf::get(value), std::move(value)); }
  template <std::input_iterator I, std::sentinel_for<I> S>
  void insert(I first, S last) {
    for (; first != last; ++first) emplace(*first);
  }
  void insert(std::initializer_list<value_type> values) {
    for (const value_type& value : values) insert(value);
  }

  // Builds the element, then keeps it only when its key is new.
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    if (size_ < capacity_) {
      Element* added = std::construct_at(elements_ + size_, std::forward<Args>(args)...);
      const std::uint64_t hash = hash_of(KeyOf::get(*added));
      const Probe probe = search(KeyOf::get(*added), hash);
      if (probe.found != kNone) {
        std::destroy_at(added);
        return {iterator(elements_ + probe.found), false};
      }
      place(probe, size_);
      ++size_;
      return {iterator(added), true};
    }
    Element element(std::forward<Args>(args)...);
    return emplace_keyed(KeyOf::get(element), std::move(element));
  }

  // Moves the last element into the erased one's place and returns an
  // iterator to that place, so a forward walk that continues from the result
  // visits every remaining element once.
  iterator erase(const_iterator position) {
    const std::size_t index = static_cast<std::size_t>(position.operator->() - elements_);
    erase_bucket(bucket_naming(index, index));
    return iterator(elements_ + index);
  }
  size_type erase(const key_type& key) { return erase_found(find_bucket(key)); }
  template <class Q>
    requires(kLooksUpBy<Q> && !std::is_convertible_v<const Q&, const_iterator>)
  size_type erase(const Q& key) {
    return erase_found(find_bucket(key));
  }

  void swap(Table& other) noexcept {
    using std::swap;
    swap(hash_, other.hash_);
    swap(equal_, other.equal_);
    swap(buckets_, other.buckets_);
    swap(elements_, other.elements_);
    swap(size_, other.size_);
    swap(capacity_, other.capacity_);
    swap(mask_, other.mask_);
    swap(shift_, other.shift_);
  }
  friend void swap(Table& a, Table& b) noexcept { a.swap(b); }

  // Same elements, whatever their order.
  friend bool operator==(const Table& a, const Table& b) {
    if (a.size_ != b.size_) return false;
    for (const Element& element : a) {
      const std::size_t at = b.find_bucket(KeyOf::get(element));
      if (at == kNone || !KeyOf::same_mapped(b.elements_[b.buckets_[at].index], element)) return false;
    }
    return true;
  }

 protected:
  // Inserts the element built from `args` unless `key` is present; `args` are
  // untouched then. `key` must be the key those arguments build, and `args`
  // may refer to elements of this table.
  template <class Q, class... Args>
  std::pair<iterator, bool> emplace_keyed(const Q& key, Args&&... args) {
    const std::uint64_t hash = hash_of(key);
    if (buckets_ != nullptr) {
      const Probe probe = search(key, hash);
      if (probe.found != kNone) return {iterator(elements_ + probe.found), false};
      if (size_ < capacity_) {
        Element* added = std::construct_at(elements_ + size_, std::forward<Args>(args)...);
        place(probe, size_);
        ++size_;
        return {iterator(added), true};
      }
    }
    Element* added = grow_with(std::forward<Args>(args)...);
    place(insertion_point(hash), size_);
    ++size_;
    return {iterator(added), true};
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  struct Probe {
    std::uint32_t dist_and_fingerprint;
    std::size_t bucket;
    std::size_t found = kNone;  // the element's index when the key is present
  };

  template <class Q>
  std::uint64_t hash_of(const Q& key) const {
    return static_cast<std::uint64_t>(hash_(key));
  }

  template <class Q>
  bool matches(const key_type& stored, const Q& key) const {
    if constexpr (std::is_same_v<Equal, std::equal_to<key_type>> && !std::is_same_v<Q, key_type>) {
      return stored == key;
    } else {
      return equal_(stored, key);
    }
  }

  unsigned bucket_bits() const { return buckets_ == nullptr ? 0 : 64 - shift_; }

  // The lookup hasher ends in a multiplication, so the high bits of a hash
  // are its best mixed: they pick the home bucket, and the 8 bits below them
  // the fingerprint (rebuilt with the buckets when the table grows).
  Probe home(std::uint64_t hash) const {
    return {detail::kDistOne | (static_cast<std::uint32_t>(hash >> (shift_ - 8)) & detail::kFingerprintMask),
            static_cast<std::size_t>(hash >> shift_)};
  }
  void advance(Probe& probe, std::size_t steps = 1) const {
    probe.dist_and_fingerprint += static_cast<std::uint32_t>(steps) * detail::kDistOne;
    probe.bucket = (probe.bucket + steps) & mask_;
  }

  // The key's bucket, or kNone.
  template <class Q>
  std::size_t find_bucket(const Q& key) const {
    if (size_ == 0) return kNone;
    const Probe probe = search(key, hash_of(key));
    return probe.found == kNone ? kNone : probe.bucket;
  }

  // Where the key is (`found` set), or else the bucket a new key takes. Runs
  // are ordered by (distance, fingerprint), so the probe passes buckets that
  // hold a greater pair, compares keys where the pair is its own, and stops
  // at a lesser one. Needs the buckets allocated.
  template <class Q>
  Probe search(const Q& key, std::uint64_t hash) const {
    Probe probe = home(hash);
    for (;;) {
      const detail::Bucket& bucket = buckets_[probe.bucket];
      if (bucket.dist_and_fingerprint == probe.dist_and_fingerprint) {
        if (matches(KeyOf::get(elements_[bucket.index]), key)) {
          probe.found = bucket.index;
          return probe;
        }
      } else if (bucket.dist_and_fingerprint < probe.dist_and_fingerprint) {
        return probe;
      }
      advance(probe);
    }
  }

  // The bucket a key known to be absent takes.
  Probe insertion_point(std::uint64_t hash) const {
    Probe probe = home(hash);
    while (probe.dist_and_fingerprint <= buckets_[probe.bucket].dist_and_fingerprint) advance(probe);
    return probe;
  }

  // Puts the element's bucket at the probe's place and shifts the rest of the
  // run up by one.
  void place(const Probe& probe, std::size_t index) {
    detail::Bucket carried{probe.dist_and_fingerprint, static_cast<std::uint32_t>(index)};
    std::size_t at = probe.bucket;
    for (;;) {
      if (carried.dist_and_fingerprint >= detail::kMaxDistAndFingerprint) {
        util::invariant_failed("a lookup table's probe run grew past 16 million buckets");
      }
      detail::Bucket& bucket = buckets_[at];
      if (bucket.dist_and_fingerprint == 0) {
        bucket = carried;
        return;
      }
      std::swap(carried, bucket);
      carried.dist_and_fingerprint += detail::kDistOne;
      at = (at + 1) & mask_;
    }
  }

  // The bucket that names `named` for the element now at `index`; the two
  // differ while an erasure moves the last element.
  std::size_t bucket_naming(std::size_t index, std::size_t named) const {
    Probe probe = home(hash_of(KeyOf::get(elements_[index])));
    while (buckets_[probe.bucket].index != named ||
           buckets_[probe.bucket].dist_and_fingerprint != probe.dist_and_fingerprint) {
      advance(probe);
    }
    return probe.bucket;
  }

  size_type erase_found(std::size_t bucket) {
    if (bucket == kNone) return 0;
    erase_bucket(bucket);
    return 1;
  }

  void erase_bucket(std::size_t at) {
    const std::size_t index = buckets_[at].index;
    // Backward shift: pull the rest of the run one bucket nearer home.
    for (std::size_t next = (at + 1) & mask_; buckets_[next].dist_and_fingerprint >= 2 * detail::kDistOne;
         next = (next + 1) & mask_) {
      buckets_[at] = {buckets_[next].dist_and_fingerprint - detail::kDistOne, buckets_[next].index};
      at = next;
    }
    buckets_[at] = detail::Bucket{};

    const std::size_t last = size_ - 1;
    std::destroy_at(elements_ + index);
    if (index != last) {
      relocate(elements_ + last, elements_ + index);
      buckets_[bucket_naming(index, last)].index = static_cast<std::uint32_t>(index);
    }
    --size_;
  }

  iterator iterator_at(std::size_t bucket) {
    return bucket == kNone ? end() : iterator(elements_ + buckets_[bucket].index);
  }
  const_iterator const_iterator_at(std::size_t bucket) const {
    return bucket == kNone ? end() : const_iterator(elements_ + buckets_[bucket].index);
  }

  static void relocate(Element* from, Element* to) {
    std::construct_at(to, std::move(*from));
    std::destroy_at(from);
  }

  static detail::Bucket* allocate_buckets(unsigned bits) {
    const std::size_t count = std::size_t{1} << bits;
    detail::Bucket* buckets = std::allocator<detail::Bucket>{}.allocate(count);
    std::uninitialized_fill_n(buckets, count, detail::Bucket{});
    return buckets;
  }
  void free_arrays() {
    if (buckets_ != nullptr) std::allocator<detail::Bucket>{}.deallocate(buckets_, mask_ + 1);
    if (elements_ != nullptr) std::allocator<Element>{}.deallocate(elements_, capacity_);
    buckets_ = nullptr;
    elements_ = nullptr;
  }

  // Moves the elements in order into arrays of 2^bits buckets.
  void resize_to(unsigned bits) {
    const std::size_t capacity = detail::capacity_for(bits);
    Element* elements = std::allocator<Element>{}.allocate(capacity);
    for (std::size_t i = 0; i < size_; ++i) relocate(elements_ + i, elements + i);
    adopt(bits, elements, capacity);
  }

  // Grows to the next bucket count, building the new element at index size_
  // before the old ones move, so `args` may refer to them.
  template <class... Args>
  Element* grow_with(Args&&... args) {
    const unsigned bits = buckets_ == nullptr ? detail::kMinBucketBits : bucket_bits() + 1;
    if (bits > detail::kMaxBucketBits) util::invariant_failed("a lookup table holds at most 2^31 * 4/5 elements");
    const std::size_t capacity = detail::capacity_for(bits);
    Element* elements = std::allocator<Element>{}.allocate(capacity);
    struct Guard {
      Element* elements;
      std::size_t capacity;
      ~Guard() {
        if (elements != nullptr) std::allocator<Element>{}.deallocate(elements, capacity);
      }
    } guard{elements, capacity};
    std::construct_at(elements + size_, std::forward<Args>(args)...);
    guard.elements = nullptr;
    for (std::size_t i = 0; i < size_; ++i) relocate(elements_ + i, elements + i);
    adopt(bits, elements, capacity);
    return elements_ + size_;
  }

  // Takes the moved-to element array, frees the old arrays and rebuilds the
  // buckets from the elements in array order.
  void adopt(unsigned bits, Element* elements, std::size_t capacity) {
    free_arrays();
    elements_ = elements;
    capacity_ = capacity;
    buckets_ = allocate_buckets(bits);
    mask_ = (std::size_t{1} << bits) - 1;
    shift_ = 64 - bits;
    for (std::size_t i = 0; i < size_; ++i) place(insertion_point(hash_of(KeyOf::get(elements_[i]))), i);
  }

  void copy_from(const Table& other) {
    hash_ = other.hash_;
    equal_ = other.equal_;
    if (other.buckets_ == nullptr) return;
    const unsigned bits = other.bucket_bits();
    buckets_ = std::allocator<detail::Bucket>{}.allocate(other.mask_ + 1);
    std::uninitialized_copy_n(other.buckets_, other.mask_ + 1, buckets_);
    mask_ = other.mask_;
    shift_ = 64 - bits;
    elements_ = std::allocator<Element>{}.allocate(other.capacity_);
    capacity_ = other.capacity_;
    // One at a time, so a throwing copy leaves a table the destructor undoes.
    for (; size_ < other.size_; ++size_) std::construct_at(elements_ + size_, other.elements_[size_]);
  }

  void take(Table& other) noexcept {
    buckets_ = std::exchange(other.buckets_, nullptr);
    elements_ = std::exchange(other.elements_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mask_ = std::exchange(other.mask_, 0);
    shift_ = std::exchange(other.shift_, 64);
  }

  void release() {
    std::destroy_n(elements_, size_);
    size_ = 0;
    free_arrays();
    capacity_ = 0;
    mask_ = 0;
    shift_ = 64;
  }

  [[no_unique_address]] Hash hash_{};
  [[no_unique_address]] Equal equal_{};
  detail::Bucket* buckets_ = nullptr;
  Element* elements_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // elements before growth
  std::size_t mask_ = 0;      // bucket count - 1
  unsigned shift_ = 64;       // 64 - log2(bucket count)
};

}  // namespace util::lookup_table
