#pragma once

// A record's one field list, and the copies derived from it.
//
// The record lists every field once, as
//   template <class V> static void fields(V& v) { v.field("name", &R::name, tags...); ... }
// where the second argument is a member pointer, or a callable taking the
// record (const or not) and giving the field; std::invoke gives the field.
// The tags say how the field takes part in the record's copies and its
// saved form; a field with no tag is copied by assignment and not saved.
//
//   kParts        the field is a record with its own list; every visitor
//                 walks that list instead of the field.
//   kDeepCopy     a copy takes the value's clone() (it is not copyable, or its
//                 copy would share).
//   kNotPresented the presentation copy starts without it: it is moved out of
//                 the source while the copy is made, and back after.
//   kSaved        saved as held, under its own name.
//   SavedAs{n}    saved as held, under the name n.
//   kSavedInForm  saved in a form of its own, which the saved form's code
//                 converts to and from.

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace util::record_fields {

struct Parts {};
inline constexpr Parts kParts{};
struct DeepCopy {};
inline constexpr DeepCopy kDeepCopy{};
struct NotPresented {};
inline constexpr NotPresented kNotPresented{};
struct Saved {};
inline constexpr Saved kSaved{};
struct SavedAs {
  std::string_view name;
};
struct SavedInForm {};
inline constexpr SavedInForm kSavedInForm{};

template <class Tag, class... Tags>
inline constexpr bool kHas = (std::is_same_v<Tag, Tags> || ...);

// Saved as held (kSaved or SavedAs).
template <class... Tags>
inline constexpr bool kSavedAsHeld = kHas<Saved, Tags...> || kHas<SavedAs, Tags...>;

// Saved in any way.
template <class... Tags>
inline constexpr bool kAnySaved = kSavedAsHeld<Tags...> || kHas<SavedInForm, Tags...>;

// The name a field held as is saved under.
inline std::string_view saved_name(std::string_view name) { return name; }
template <class Tag, class... Tags>
std::string_view saved_name(std::string_view name, const Tag& tag, const Tags&... tags) {
  if constexpr (std::is_same_v<Tag, SavedAs>) {
    return tag.name;
  } else {
    return saved_name(name, tags...);
  }
}

// The field `access` names in `record`.
template <class R, class A>
decltype(auto) at(R& record, const A& access) {
  return std::invoke(access, record);
}

template <class R>
void copy_fields(const R& from, R& to);

// Copies each field of a record into another: kParts fields through their
// own list, kDeepCopy fields by clone(), the others by assignment.
template <class R>
struct Copier {
  const R& from;
  R& to;
  template <class A, class... Tags>
  void field(std::string_view, const A& access, const Tags&...) {
    const auto& source = at(from, access);
    auto& target = at(to, access);
    if constexpr (kHas<Parts, Tags...>) {
      copy_fields(source, target);
    } else if constexpr (kHas<DeepCopy, Tags...>) {
      target = source.clone();
    } else {
      target = source;
    }
  }
};

template <class R>
void copy_fields(const R& from, R& to) {
  Copier<R> copier{from, to};
  R::fields(copier);
}

template <class Tag, class R>
void move_tagged_fields(R& from, R& to);

// Moves the fields tagged `Tag` of a record into another, leaving each
// source field at its empty value.
template <class Tag, class R>
struct TaggedMover {
  R& from;
  R& to;
  template <class A, class... Tags>
  void field(std::string_view, const A& access, const Tags&...) {
    auto& source = at(from, access);
    auto& target = at(to, access);
    using T = std::remove_cvref_t<decltype(source)>;
    if constexpr (kHas<Parts, Tags...>) {
      move_tagged_fields<Tag>(source, target);
    } else if constexpr (kHas<Tag, Tags...>) {
      target = std::exchange(source, T{});
    }
  }
};

template <class Tag, class R>
void move_tagged_fields(R& from, R& to) {
  TaggedMover<Tag, R> mover{from, to};
  R::fields(mover);
}

}  // namespace util::record_fields
