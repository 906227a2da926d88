#pragma once

// Audio index and bag files for tests: index records in either layout and a
// bag built sound by sound with the records that point into it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One index record; `name` is written as raw bytes, zero-padded to 16.
struct Record {
  std::string name;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  std::uint32_t rate = 22050;
  std::uint32_t flags = 0;
  std::uint32_t chunk = 0;  // written only in 36-byte records
};

// Writes an index: the two leading header words, the record count (the
// records' own unless given) and the records in the given layout.
inline Bytes write_idx(std::uint32_t word0, std::uint32_t word1, const std::vector<Record>& records,
                       std::size_t record_size, std::optional<std::uint32_t> count = std::nullopt) {
  Bytes out;
  put_u32(out, word0);
  put_u32(out, word1);
  put_u32(out, count.value_or(static_cast<std::uint32_t>(records.size())));
  for (const Record& r : records) {
    Bytes name(r.name.begin(), r.name.end());
    name.resize(16, 0);
    out.insert(out.end(), name.begin(), name.end());
    put_u32(out, r.offset);
    put_u32(out, r.size);
    put_u32(out, r.rate);
    put_u32(out, r.flags);
    if (record_size == 36) put_u32(out, r.chunk);
  }
  return out;
}

inline Bytes retail_idx(const std::vector<Record>& records, std::size_t record_size) {
  return write_idx(0, record_size == 32 ? 1 : 2, records, record_size);
}

// An index read in the extension's mode: the first word picks the layout.
inline Bytes onyx_idx(const std::vector<Record>& records, std::size_t record_size) {
  return write_idx(record_size == 32 ? 1 : 0, 0, records, record_size);
}

// A bag built sound by sound, with the records that point into it.
struct PairWriter {
  Bytes bag;
  std::vector<Record> records;

  PairWriter& add(std::string name, const Bytes& payload, std::uint32_t flags = 0, std::uint32_t chunk = 0,
                  std::uint32_t rate = 22050) {
    records.push_back({std::move(name), static_cast<std::uint32_t>(bag.size()),
                       static_cast<std::uint32_t>(payload.size()), rate, flags, chunk});
    bag.insert(bag.end(), payload.begin(), payload.end());
    return *this;
  }
};

}  // namespace audio_test
