#pragma once

// An open-addressing table from names to small ids. The names live with the
// caller (a section's slots, a file's sections); the table keeps each id with
// a 32-bit hash of its name (name_hash.h gives it), so growing and removing
// never look at names.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/panic.h"

namespace rules::ini_parser::detail {

class NameTable {
 public:
  std::uint32_t size() const { return count_; }

  void clear() {
    cells_.clear();
    count_ = 0;
  }

  // The id whose name (as name_of(id) gives it) equals `name`.
  template <class NameOf>
  std::optional<std::uint32_t> find(std::string_view name, std::uint32_t hash, const NameOf& name_of) const {
    if (count_ == 0) return std::nullopt;
    const std::size_t mask = cells_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Cell& cell = cells_[i];
      if (cell.id_plus_one == 0) return std::nullopt;
      if (cell.hash == hash && name_of(cell.id_plus_one - 1) == name) return cell.id_plus_one - 1;
    }
  }

  // Adds an id whose name is not in the table yet.
  void insert(std::uint32_t id, std::uint32_t hash) {
    if ((count_ + 1) * 2 > cells_.size()) grow();
    place(Cell{id + 1, hash});
    ++count_;
  }

  // Removes the cell of `id` (a name with `hash`), shifting later cells of
  // its run back so that no lookup breaks.
  void erase(std::uint32_t id, std::uint32_t hash) {
    if (count_ == 0) return;
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
      if (cells_[i].id_plus_one == 0) return;
      if (cells_[i].id_plus_one == id + 1) break;
    }
    std::size_t hole = i;
    for (std::size_t j = (hole + 1) & mask; cells_[j].id_plus_one != 0; j = (j + 1) & mask) {
      const std::size_t home = cells_[j].hash & mask;
      // The cell may move into the hole when its home does not lie in the
      // (cyclic) range just after the hole up to it.
      const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (!stays) {
        cells_[hole] = cells_[j];
        hole = j;
      }
    }
    cells_[hole] = Cell{};
    --count_;
  }

  void reserve(std::size_t names) {
    std::size_t wanted = 8;
    while (wanted < names * 2) wanted *= 2;
    if (wanted > cells_.size()) rehash(wanted);
  }

 private:
  struct Cell {
    std::uint32_t id_plus_one = 0;
    std::uint32_t hash = 0;
  };

  void place(Cell cell) {
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = cell.hash & mask;
    while (cells_[i].id_plus_one != 0) i = (i + 1) & mask;
    cells_[i] = cell;
  }

  void grow() { rehash(cells_.empty() ? 16 : cells_.size() * 2); }

  void rehash(std::size_t size) {
    std::vector<Cell> old = std::move(cells_);
    cells_.assign(size, Cell{});
    for (const Cell& cell : old) {
      if (cell.id_plus_one != 0) place(cell);
    }
  }

  std::vector<Cell> cells_;
  std::uint32_t count_ = 0;
};

}  // namespace rules::ini_parser::detail
