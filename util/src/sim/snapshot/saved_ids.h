#pragma once

// The saved-id walk: a pass over a saved record tree, in the fields, order
// and names of its saved form, that checks every interned id (a newtype
// struct named "InternedId" around a u32) against the number of names in
// the save's own name table. It writes nothing and changes nothing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "util/save_codec/forms.h"

namespace sim::snapshot::saved_ids {

class SavedIdError {
 public:
  enum class Kind { Unknown, Unwritable };

  // `owner` and `field` are the records' static saved names.
  static SavedIdError unknown(std::string_view owner, std::string_view field, std::uint32_t id) {
    return SavedIdError(Kind::Unknown, owner, field, id, {});
  }
  static SavedIdError unwritable(std::string text) {
    return SavedIdError(Kind::Unwritable, {}, {}, 0, std::make_shared<const std::string>(std::move(text)));
  }

  Kind kind() const { return kind_; }
  std::string_view owner() const { return owner_; }
  std::string_view field() const { return field_; }
  std::uint32_t id() const { return id_; }
  // The refusing record's message (Unwritable only).
  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  std::string message() const;
  std::string debug() const;
  friend bool operator==(const SavedIdError& a, const SavedIdError& b) {
    return a.kind_ == b.kind_ && a.owner_ == b.owner_ && a.field_ == b.field_ && a.id_ == b.id_ && a.text() == b.text();
  }

 private:
  SavedIdError(Kind kind, std::string_view owner, std::string_view field, std::uint32_t id,
               std::shared_ptr<const std::string> text)
      : kind_(kind), owner_(owner), field_(field), id_(id), text_(std::move(text)) {}
  Kind kind_;
  std::string_view owner_;
  std::string_view field_;
  std::uint32_t id_;
  std::shared_ptr<const std::string> text_;
};

using Result = std::expected<void, SavedIdError>;

// One walk over one root record. `owner` is the innermost struct being
// walked (for a struct variant: its enum), `field` the field being walked.
class Walk {
 public:
  explicit Walk(std::size_t name_count) : name_count_(name_count) {}

  std::string_view owner() const { return owner_; }
  std::string_view field() const { return field_; }

  // Walks one value under the current owner and field.
  template <class T>
  Result value(const T& v);

 private:
  // Puts back the names it found when it closes.
  class Scope {
   public:
    explicit Scope(Walk& walk) : walk_(walk), outer_owner_(walk.owner_), outer_field_(walk.field_) {}
    void close() {
      walk_.owner_ = outer_owner_;
      walk_.field_ = outer_field_;
    }

   private:
    Walk& walk_;
    std::string_view outer_owner_;
    std::string_view outer_field_;
  };

  class Fields {
   public:
    static constexpr util::save_codec::VisitKind kKind = util::save_codec::VisitKind::Walk;
    explicit Fields(Walk& walk) : walk_(walk) {}
    template <class F, class... O>
    void field(std::string_view name, F&& value, const O&...) {
      if (error_) return;
      walk_.field_ = name;
      if (auto r = walk_.value(value); !r) error_.emplace(std::move(r.error()));
    }
    Result result() && {
      if (error_) return std::unexpected(std::move(*error_));
      return {};
    }

   private:
    Walk& walk_;
    std::optional<SavedIdError> error_;
  };

  template <class T>
  Result struct_fields(std::string_view owner, const T& v) {
    Scope scope(*this);
    owner_ = owner;
    Fields fields(*this);
    util::save_codec::visit_fields(v, fields);
    if (auto r = std::move(fields).result(); !r) return r;
    scope.close();
    return {};
  }

  template <class Range>
  Result elements(const Range& range) {
    Scope scope(*this);
    for (const auto& element : range) {
      if (auto r = value(element); !r) return r;
    }
    scope.close();
    return {};
  }

  template <class V>
  Result variant(const V& v);

  std::string_view owner_;
  std::string_view field_;
  std::size_t name_count_;
  bool interned_next_ = false;
};

inline constexpr std::string_view kInternedIdName = "InternedId";

template <class T>
Result Walk::value(const T& v) {
  using util::save_codec::Form;
  constexpr Form form = util::save_codec::form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  if constexpr (form == Form::Proxy) {
    return value(util::save_codec::ProxyForm<T>::to_proxy(v));
  } else if constexpr (form == Form::Newtype) {
    using Newtype = util::save_codec::NewtypeForm<T>;
    interned_next_ = std::string_view(Newtype::kName) == kInternedIdName;
    return value(Newtype::get(v));
  } else if constexpr (form == Form::Record) {
    return struct_fields(T::kSavedName, v);
  } else if constexpr (form == Form::Variant) {
    return variant(v);
  } else if constexpr (form == Form::Integer) {
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      const bool interned = interned_next_;
      interned_next_ = false;
      if (interned && v >= name_count_) return std::unexpected(SavedIdError::unknown(owner_, field_, v));
    }
    return {};
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    if (!v) return {};
    return value(*v);
  } else if constexpr (form == Form::Sequence || form == Form::Span || form == Form::Set || form == Form::Array) {
    return elements(v);
  } else if constexpr (form == Form::Tuple) {
    Scope scope(*this);
    Result result;
    std::apply([&](const auto&... parts) { (void)((result = value(parts)) && ...); }, v);
    if (!result) return result;
    scope.close();
    return {};
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    Scope scope(*this);
    for (const auto& [key, mapped] : v) {
      if (auto r = value(key); !r) return r;
      if (auto r = value(mapped); !r) return r;
    }
    scope.close();
    return {};
  } else {
    // Booleans, other integers, floats, texts and enums without payloads.
    return {};
  }
}

template <class V>
Result Walk::variant(const V& v) {
  using namespace util::save_codec;
  using Form = VariantForm<V>;
  return with_index<std::variant_size_v<V>>(v.index(), [&](auto constant) -> Result {
    constexpr std::size_t i = decltype(constant)::value;
    constexpr VariantInfo info = Form::kVariants[i];
    const auto& alternative = std::get<i>(v);
    if constexpr (info.kind == VariantKind::Unwritable) {
      return std::unexpected(SavedIdError::unwritable("the enum variant " + std::string(Form::kName) +
                                                      "::" + std::string(info.name) + " cannot be serialized"));
    } else if constexpr (info.kind == VariantKind::Unit) {
      return {};
    } else if constexpr (info.kind == VariantKind::Struct) {
      return struct_fields(Form::kName, alternative);
    } else {
      return value(alternative);
    }
  });
}

// Walks a root record against a name table of `name_count` names.
template <class T>
Result walk(const T& root, std::size_t name_count) {
  Walk walk(name_count);
  return walk.value(root);
}

}  // namespace sim::snapshot::saved_ids
