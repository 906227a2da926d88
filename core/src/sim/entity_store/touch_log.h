#pragma once

// Logs of the ids written since their consumer last took them. A log lists
// ids until it overflows (or at its start, or when told) and then stands for
// every id until its next take.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace sim::touch_log {

// What a take answers: every id, or the listed ones in noting order.
class Touched {
 public:
  struct All {
    friend bool operator==(const All&, const All&) = default;
  };
  using Ids = std::vector<std::uint64_t>;

  static Touched all() { return Touched(All{}); }
  static Touched ids(Ids ids) { return Touched(std::move(ids)); }

  bool is_all() const { return std::holds_alternative<All>(value_); }
  // The listed ids; none while the answer is All.
  const Ids* listed() const { return std::get_if<Ids>(&value_); }

  // All stays All; anything absorbing All becomes All; two lists are
  // appended, repeats kept.
  void absorb(Touched other);

  friend bool operator==(const Touched&, const Touched&) = default;

 private:
  explicit Touched(std::variant<All, Ids> value) : value_(std::move(value)) {}
  std::variant<All, Ids> value_;
};

class TouchLog {
 public:
  // Per slot: the id and epoch of the slot's last note.
  struct Mark {
    std::uint64_t id = 0;
    std::uint32_t epoch = 0;
    friend bool operator==(const Mark&, const Mark&) = default;
  };

  // Empty and all-touched at epoch 1: the first take answers All.
  TouchLog() = default;

  // Notes the id unless the log is all-touched, the note is mobile while
  // only structures count, or the id repeats the last note. Past
  // 4 * stored + 4096 held ids the log turns all-touched instead of growing.
  void note(std::uint64_t id, bool mobile, std::size_t stored);
  // As note, and also skips an id this slot already noted in this epoch.
  void note_at(std::uint64_t id, std::size_t slot, bool mobile, std::size_t stored);
  // The noted ids (All when all-touched); starts a new epoch with an empty
  // list. The structures-only mark stays.
  Touched take();

  void make_all() {
    noted_.clear();
    all_ = true;
  }
  bool is_all() const { return all_; }
  bool structures_only() const { return structures_only_; }
  void set_structures_only(bool only) { structures_only_ = only; }
  const std::vector<std::uint64_t>& noted() const { return noted_; }
  std::uint32_t epoch() const { return epoch_; }

  friend bool operator==(const TouchLog&, const TouchLog&) = default;

 private:
  // Steps 1 to 3 of a note: false when the note is dropped.
  bool admits(std::uint64_t id, bool mobile) const;
  // The overflow check; false when the log turned all-touched.
  bool has_room(std::size_t stored);

  std::vector<std::uint64_t> noted_;
  std::vector<Mark> marks_;
  std::uint32_t epoch_ = 1;
  bool all_ = true;
  bool structures_only_ = false;
};

// N logs noted together.
template <std::size_t N>
class TouchLogs {
 public:
  // Every log by rule A without a mobile flag: structures-only marks do not
  // apply.
  void note(std::uint64_t id, std::size_t stored) {
    for (TouchLog& log : logs_) log.note(id, false, stored);
  }
  void note_kind_at(std::uint64_t id, std::size_t slot, bool mobile, std::size_t stored) {
    for (TouchLog& log : logs_) log.note_at(id, slot, mobile, stored);
  }
  void make_all() {
    for (TouchLog& log : logs_) log.make_all();
  }

  TouchLog& operator[](std::size_t i) { return logs_[i]; }
  const TouchLog& operator[](std::size_t i) const { return logs_[i]; }

  friend bool operator==(const TouchLogs&, const TouchLogs&) = default;

 private:
  std::array<TouchLog, N> logs_{};
};

}  // namespace sim::touch_log
