#pragma once

// Compiling a large record's codec once. The codec's per-type functions
// (byte writer and reader, their sizes, the JSON writer and reader, the
// layout describer) are declared here, so that a record's header can
// declare them as instantiated elsewhere:
//
//   TILMARK_SAVE_CODEC_EXTERN(ns::Record);      // in a header, at global scope
//   TILMARK_SAVE_CODEC_WRITE(ns::Record);       // each in a .cpp of its own
//   TILMARK_SAVE_CODEC_READ(ns::Record);        // that includes save_codec.h
//   TILMARK_SAVE_CODEC_JSON_WRITE(ns::Record);
//   TILMARK_SAVE_CODEC_JSON_READ(ns::Record);
//   TILMARK_SAVE_CODEC_LAYOUT(ns::Record);
//
// A translation unit that sees the extern declarations stops at the record:
// containers and records that hold it call the one compiled copy. Every
// translation unit that saves the record must see the same form traits.

#include <cstddef>
#include <expected>

// The functions' result types must be complete.
#include "util/save_codec/error.h"
#include "util/save_codec/json_value.h"
#include "util/save_codec/layout.h"

namespace util::save_codec {

class Serializer;
class Deserializer;

namespace detail {
struct WriteCursor;
struct ReadCursor;
template <class T>
bool write(Serializer& s, const T& value);
template <class T>
bool write_direct(WriteCursor& c, const T& value);
template <class T>
std::size_t encoded_size(const T& value);
template <class T>
bool read(Deserializer& d, T& value);
template <class T>
bool read_direct(ReadCursor& c, T& value);
template <class T>
std::size_t least_encoded_size();
}  // namespace detail

namespace json_detail {
template <class T>
std::expected<Json, Error> write(const T& value);
template <class T>
std::expected<void, JsonError> read(const Json& json, T& value, std::size_t depth);
}  // namespace json_detail

namespace layout {
template <class T>
std::expected<void, Error> describe_value(Tracer& tracer, Layout& slot, bool recursion, T& placeholder);
}  // namespace layout

}  // namespace util::save_codec

// One list of the functions per family, for declarations (`extern
// template`) and definitions (`template`). Results come after the name: a
// qualified name right after a type name would be read as a member of it.
#define TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(prefix, T)                                                                \
  prefix auto ::util::save_codec::detail::write<T>(::util::save_codec::Serializer&, const T&)->bool;                 \
  prefix auto ::util::save_codec::detail::write_direct<T>(::util::save_codec::detail::WriteCursor&, const T&)->bool; \
  prefix auto ::util::save_codec::detail::encoded_size<T>(const T&)->std::size_t

#define TILMARK_SAVE_CODEC_READ_FUNCTIONS(prefix, T)                                                         \
  prefix auto ::util::save_codec::detail::read<T>(::util::save_codec::Deserializer&, T&)->bool;              \
  prefix auto ::util::save_codec::detail::read_direct<T>(::util::save_codec::detail::ReadCursor&, T&)->bool; \
  prefix auto ::util::save_codec::detail::least_encoded_size<T>()->std::size_t

#define TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(prefix, T)        \
  prefix auto ::util::save_codec::json_detail::write<T>(const T&) \
      ->std::expected<::util::save_codec::Json, ::util::save_codec::Error>

#define TILMARK_SAVE_CODEC_JSON_READ_FUNCTIONS(prefix, T)                                                \
  prefix auto ::util::save_codec::json_detail::read<T>(const ::util::save_codec::Json&, T&, std::size_t) \
      ->std::expected<void, ::util::save_codec::JsonError>

#define TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(prefix, T)                                                     \
  prefix auto ::util::save_codec::layout::describe_value<T>(::util::save_codec::layout::Tracer&,           \
                                                            ::util::save_codec::layout::Layout&, bool, T&) \
      ->std::expected<void, ::util::save_codec::layout::Error>

#define TILMARK_SAVE_CODEC_EXTERN(T)                           \
  TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(extern template, T);      \
  TILMARK_SAVE_CODEC_READ_FUNCTIONS(extern template, T);       \
  TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(extern template, T); \
  TILMARK_SAVE_CODEC_JSON_READ_FUNCTIONS(extern template, T);  \
  TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(extern template, T)

#define TILMARK_SAVE_CODEC_WRITE(T) TILMARK_SAVE_CODEC_WRITE_FUNCTIONS(template, T)
#define TILMARK_SAVE_CODEC_READ(T) TILMARK_SAVE_CODEC_READ_FUNCTIONS(template, T)
#define TILMARK_SAVE_CODEC_JSON_WRITE(T) TILMARK_SAVE_CODEC_JSON_WRITE_FUNCTIONS(template, T)
#define TILMARK_SAVE_CODEC_JSON_READ(T) TILMARK_SAVE_CODEC_JSON_READ_FUNCTIONS(template, T)
#define TILMARK_SAVE_CODEC_LAYOUT(T) TILMARK_SAVE_CODEC_LAYOUT_FUNCTIONS(template, T)
