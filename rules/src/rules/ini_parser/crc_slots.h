#pragma once

// An open-addressing table keyed by 32-bit name CRCs. Text chooses its names,
// and CRCs are easy to steer, so the probe start is a strong mix of the CRC
// with a seed drawn once per process: no text can pile its CRCs into one
// probe run. Nothing observable depends on the seed; the table only answers
// whether a CRC is present and what it holds.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace rules::ini_parser::detail {

// The process's seed for CRC tables, drawn on first use.
std::uint64_t crc_table_seed();

// A bijective 64-bit mix (the finaliser of SplitMix64) of the CRC and seed.
constexpr std::uint64_t mix_crc(std::int32_t crc, std::uint64_t seed) {
  std::uint64_t z = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(crc)) ^ seed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

template <class Value>
class CrcSlots {
 public:
  CrcSlots() : seed_(crc_table_seed()) {}

  std::size_t size() const { return count_; }
  // Cells looked at by every lookup so far (the table's work).
  std::uint64_t probes() const { return probes_; }

  void reserve(std::size_t count) {
    std::size_t wanted = 16;
    while (wanted < count * 2) wanted *= 2;
    if (wanted > cells_.size()) rehash(wanted);
  }

  const Value* find(std::int32_t crc) const {
    if (cells_.empty()) return nullptr;
    const Cell& cell = cells_[locate(crc)];
    return cell.used ? &cell.value : nullptr;
  }

  // The value under `crc`, and whether it was added (with `value`) now.
  std::pair<Value*, bool> try_emplace(std::int32_t crc, const Value& value) {
    if ((count_ + 1) * 2 > cells_.size()) rehash(cells_.empty() ? 16 : cells_.size() * 2);
    Cell& cell = cells_[locate(crc)];
    if (cell.used) return {&cell.value, false};
    cell = Cell{crc, true, value};
    ++count_;
    return {&cell.value, true};
  }

  void clear() {
    cells_ = {};
    count_ = 0;
  }

 private:
  struct Cell {
    std::int32_t crc = 0;
    bool used = false;
    Value value{};
  };

  // The cell holding `crc`, or the free cell where it belongs.
  std::size_t locate(std::int32_t crc) const {
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = static_cast<std::size_t>(mix_crc(crc, seed_)) & mask;
    ++probes_;
    while (cells_[i].used && cells_[i].crc != crc) {
      i = (i + 1) & mask;
      ++probes_;
    }
    return i;
  }

  void rehash(std::size_t size) {
    std::vector<Cell> old = std::move(cells_);
    cells_.assign(size, Cell{});
    for (const Cell& cell : old) {
      if (cell.used) cells_[locate(cell.crc)] = cell;
    }
  }

  std::vector<Cell> cells_;
  std::size_t count_ = 0;
  mutable std::uint64_t probes_ = 0;
  std::uint64_t seed_;
};

}  // namespace rules::ini_parser::detail
