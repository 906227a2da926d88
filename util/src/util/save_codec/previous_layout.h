#pragma once

// Older saved layouts: what changed between a layout an earlier build wrote
// and the current one, the byte edits that a read under such a layout
// records, and the per-thread older-layout flag.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace util::save_codec {

// A struct name with some of its field names. All names compare as exact
// bytes.
struct FieldList {
  std::string_view struct_name;
  std::span<const std::string_view> fields;
};

// The encoded value (current layout's form) that a lacking field takes.
struct AbsentBytes {
  std::string_view struct_name;
  std::string_view field;
  std::span<const std::uint8_t> bytes;
};

// A variant the current layout added to an enum after the earlier layout.
struct AbsentVariant {
  std::string_view enum_name;
  std::string_view variant;
};

// The description of an earlier layout. It borrows its lists (the
// migration's tables), which must outlive every read that uses it.
struct PreviousLayout {
  std::span<const FieldList> lacking_fields = {};
  std::span<const AbsentBytes> absent_bytes = {};
  std::span<const FieldList> removed_fields = {};
  std::span<const AbsentVariant> absent_variants = {};

  // Records of this layout keep the entity manager caches inside the game
  // objects ("GameEntity" is listed with its removed field "bomb").
  bool uses_legacy_entity_manager_caches() const;
  // Whether the lacking or removed lists name the struct at all.
  bool names_struct(std::string_view struct_name) const;
};

// At `position` of the stored input the current layout has `bytes` (a
// lacking field's value). The bytes borrow the layout's absent bytes or
// kZeros, or, for a default that is not all zero, `owner`.
struct Insertion {
  std::uint64_t position = 0;
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const std::vector<std::uint8_t>> owner = nullptr;
};

// At `start` the stored input holds `length` bytes of a removed field.
struct Removal {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  friend bool operator==(const Removal&, const Removal&) = default;
};

// The source of a lacking field that has no absent bytes.
inline constexpr std::array<std::uint8_t, 256> kZeros{};

// Any entry of `lists` for the struct lists the field.
bool lacks(std::span<const FieldList> lists, std::string_view struct_name, std::string_view field);
bool removes(const PreviousLayout& previous, std::string_view struct_name, std::string_view field);

// The calling thread's older-layout flag: set while a save of an earlier
// layout whose records keep the legacy manager caches is read.
bool historical_layout();

// Sets the flag for its lifetime and puts back the value it found.
class HistoricalLayoutGuard {
 public:
  [[nodiscard]] static HistoricalLayoutGuard enter(bool value);
  ~HistoricalLayoutGuard();
  HistoricalLayoutGuard(const HistoricalLayoutGuard&) = delete;
  HistoricalLayoutGuard& operator=(const HistoricalLayoutGuard&) = delete;

 private:
  explicit HistoricalLayoutGuard(bool previous) : previous_(previous) {}
  bool previous_;
};

}  // namespace util::save_codec
