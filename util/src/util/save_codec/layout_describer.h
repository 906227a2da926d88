/*
 * describe_value picks its branch by the form of T at compile time and calls itself for nested
 * values, so the layout comes back through the slot while the placeholder is filled in place.
 * Named types share one sequence: open pushes them on the tracer's stack, their content is walked,
 * the stack is popped and the result is recorded. The recursion flag travels down with the calls
 * and keeps containers from walking their elements once a type has turned up inside itself.
 * describe repeats the whole walk with one tracer until a pass changes nothing.
 */
#pragma once

// The layout describer: runs a saved type's field list without any bytes,
// writing the shape of every value into a layout slot and handing the
// field list placeholder values (one element per list, set and map, one
// variant per enum and pass). Named types (records, enums, newtypes) are
// recorded with the tracer under their type key. layout::describe<T>()
// drives the passes and returns the description text.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "util/save_codec/forms.h"
#include "util/save_codec/layout.h"

namespace util::save_codec::layout {

// Keys compare by text, so two calls for one type match even if the pointers differ. type_info
// objects have static storage, so the view can be kept in the tracer's maps after the call.
template <class T>
TypeKey type_key() {
  return typeid(T).name();
}

template <class T>
std::expected<void, Error> describe_value(Tracer& tracer, Layout& slot, bool recursion, T& placeholder);

namespace detail {

// An integer's name follows from its sign and width, not from the alias it was declared with: a
// signed 4-byte type gives "i32". The final else serves strings, the one form left among those for
// which describe_value calls this.
template <class T>
constexpr std::string_view primitive_name() {
  constexpr Form form = form_of<T>();
  if constexpr (form == Form::Bool) {
    return "bool";
  } else if constexpr (form == Form::Integer) {
    constexpr bool s = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 1)
      return s ? "i8" : "u8";
    else if constexpr (sizeof(T) == 2)
      return s ? "i16" : "u16";
    else if constexpr (sizeof(T) == 4)
      return s ? "i32" : "u32";
    else
      return s ? "i64" : "u64";
  } else if constexpr (form == Form::U128) {
    return "u128";
  } else if constexpr (form == Form::Float) {
    return std::is_same_v<T, float> ? "f32" : "f64";
  } else {
    return "str";
  }
}

// The fields of a record or struct variant, in order.
class DescribeFields {
 public:
  static constexpr VisitKind kKind = VisitKind::Describe;
  DescribeFields(Tracer& tracer, bool recursion) : tracer_(tracer), recursion_(recursion) {}

  // Once a field has failed, the later ones are skipped, so the error kept is that of the earliest
  // failing field.
  template <class F, class... O>
  void field(std::string_view name, F&& member, const O&...) {
    static_assert(!std::is_const_v<std::remove_reference_t<F>> && std::is_lvalue_reference_v<F>,
                  "a field that is read must be a modifiable member");
    if (!result_) return;
    Layout slot;
    auto r = describe_value(tracer_, slot, recursion_, member);
    // The slot is stored even when its walk failed. describe_record checks the result before it
    // takes the fields, so a partial list is not recorded.
    fields_.emplace_back(name, std::move(slot));
    if (!r) result_ = std::unexpected(std::move(r.error()).within(name));
  }

  std::expected<void, Error> result() && { return std::move(result_); }
  std::vector<std::pair<std::string_view, Layout>> take_fields() { return std::move(fields_); }

 private:
  Tracer& tracer_;
  bool recursion_;
  std::vector<std::pair<std::string_view, Layout>> fields_;
  std::expected<void, Error> result_;
};

// The positions of a tuple or fixed array, numbered from 0.
template <class T>
std::expected<void, Error> describe_positions(Tracer& tracer, std::vector<Layout>& slots, bool recursion,
                                              T& placeholder) {
  constexpr std::size_t n = std::tuple_size_v<T>;
  slots.assign(n, Layout{});
  // The fold over && stops at the first failure: if position 1 of three fails, position 2 is not
  // walked and its slot stays Unknown. With no positions the fold is empty and the default result,
  // a success, is returned.
  return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
    std::expected<void, Error> result;
    (void)((result = [&]() -> std::expected<void, Error> {
             auto r = describe_value(tracer, slots[Is], recursion, std::get<Is>(placeholder));
             if (!r) return std::unexpected(std::move(r.error()).within(Is));
             return {};
           }()) &&
           ...);
    return result;
  }(std::make_index_sequence<n>{});
}

// Opening a named type: the slot names it, the depth is checked, and the
// content flag says whether its content lies inside a recursive occurrence.
inline std::expected<bool, Error> open(Tracer& tracer, Layout& slot, TypeKey key, std::string_view name,
                                       bool recursion) {
  slot = Layout::named(key);
  // The test comes before the push, so 256 types can be open and one more is refused. A refusal
  // pushes nothing, which is why the callers return without popping.
  if (tracer.stack.size() >= kMaxOpenTypes) {
    std::string open_types;
    for (std::size_t i = 0; i < tracer.stack.size(); ++i) {
      if (i > 0) open_types += " > ";
      open_types += tracer.stack[i].second;
    }
    return std::unexpected(Error::recursion(std::move(open_types)));
  }
  // The search must run before the push below, or the type would find itself. For a record A
  // holding a list of A, the outer A gets false, the element A gets true, and the list inside that
  // element is left empty, which ends the descent.
  bool content = recursion;
  if (!content) {
    content = std::ranges::any_of(tracer.stack, [&](const auto& entry) { return entry.first == key; });
  }
  tracer.stack.emplace_back(key, name);
  return content;
}

template <class T>
std::expected<void, Error> describe_record(Tracer& tracer, Layout& slot, bool recursion, T& placeholder) {
  const TypeKey key = type_key<T>();
  auto content = open(tracer, slot, key, T::kSavedName, recursion);
  if (!content) return std::unexpected(std::move(content.error()));
  DescribeFields fields(tracer, *content);
  placeholder.fields(fields);
  // Popping comes before the error check, so the stack is balanced on both paths and the type no
  // longer counts as open when it is recorded.
  tracer.stack.pop_back();
  if (auto r = std::move(fields).result(); !r) return std::unexpected(std::move(r.error()).within(T::kSavedName));
  auto recorded = tracer.record(key, T::kSavedName, Container::structure(Shape::structure(fields.take_fields())));
  if (!recorded) return std::unexpected(std::move(recorded.error()).within(T::kSavedName));
  return {};
}

template <class T>
std::expected<void, Error> describe_newtype(Tracer& tracer, Layout& slot, bool recursion, T& placeholder) {
  using Form = NewtypeForm<T>;
  const TypeKey key = type_key<T>();
  auto content = open(tracer, slot, key, Form::kName, recursion);
  if (!content) return std::unexpected(std::move(content.error()));
  // The inner value is described into locals and handed over only on success, so a failed walk
  // leaves the placeholder as it was.
  Layout inner_slot;
  typename Form::Inner inner{};
  auto r = describe_value(tracer, inner_slot, *content, inner);
  tracer.stack.pop_back();
  if (!r) return std::unexpected(std::move(r.error()).within(Form::kName));
  Form::set(placeholder, std::move(inner));
  auto recorded = tracer.record(key, Form::kName, Container::structure(Shape::newtype(std::move(inner_slot))));
  if (!recorded) return std::unexpected(std::move(recorded.error()).within(Form::kName));
  return {};
}

template <class E>
std::expected<void, Error> describe_enum(Tracer& tracer, Layout& slot, bool recursion, E& placeholder) {
  using Form = EnumForm<E>;
  const TypeKey key = type_key<E>();
  auto content = open(tracer, slot, key, Form::kName, recursion);
  if (!content) return std::unexpected(std::move(content.error()));
  constexpr std::size_t count = Form::kVariants.size();
  // choose needs a count above zero, so the empty enum is turned away at compile time. The type is
  // already open here and must be popped first.
  if constexpr (count == 0) {
    tracer.stack.pop_back();
    return std::unexpected(Error::custom("an enum without variants has no value").within(Form::kName));
  } else {
    // A plain enum's variants carry no content, so the shape is always unit and the flag serves
    // only the choice of the index.
    const std::uint32_t index = tracer.choose(key, count, *content);
    placeholder = enum_from_index<E>(index);
    tracer.stack.pop_back();
    std::vector<std::string_view> variants(Form::kVariants.begin(), Form::kVariants.end());
    auto recorded = tracer.record(key, Form::kName, Container::enumeration(std::move(variants), index, Shape::unit()));
    if (!recorded) return std::unexpected(std::move(recorded.error()).within(Form::kName));
    return {};
  }
}

template <class V>
std::expected<void, Error> describe_variant(Tracer& tracer, Layout& slot, bool recursion, V& placeholder) {
  using Form = VariantForm<V>;
  static constexpr auto names = readable_variant_names<V>();
  const TypeKey key = type_key<V>();
  auto content = open(tracer, slot, key, Form::kName, recursion);
  if (!content) return std::unexpected(std::move(content.error()));
  if constexpr (names.empty()) {
    tracer.stack.pop_back();
    return std::unexpected(Error::custom("an enum without variants has no value").within(Form::kName));
  } else {
    const std::uint32_t index = tracer.choose(key, names.size(), *content);
    Shape shape;
    // The index is known only at run time, while the alternative's type needs a constant.
    // with_index bridges the two by passing the index as a type whose value the lambda can use at
    // compile time.
    auto r = with_index<names.size()>(index, [&](auto constant) -> std::expected<void, Error> {
      constexpr std::size_t i = decltype(constant)::value;
      constexpr VariantInfo info = Form::kVariants[i];
      // The alternative is put in place before its content is walked, so the walk writes straight
      // into the placeholder, which ends up holding the chosen variant.
      auto& alternative = placeholder.template emplace<i>();
      if constexpr (info.kind == VariantKind::Unit) {
        shape = Shape::unit();
        return {};
      } else if constexpr (info.kind == VariantKind::Newtype) {
        Layout inner;
        // The shape is set whether or not this walk succeeded; the error branch after the call
        // returns before a failed shape could be recorded.
        auto described = describe_value(tracer, inner, *content, alternative);
        shape = Shape::newtype(std::move(inner));
        return described;
      } else if constexpr (info.kind == VariantKind::Tuple) {
        std::vector<Layout> items;
        auto described = describe_positions(tracer, items, *content, alternative);
        shape = Shape::tuple(std::move(items));
        return described;
      } else {
        DescribeFields fields(tracer, *content);
        alternative.fields(fields);
        shape = Shape::structure(fields.take_fields());
        return std::move(fields).result();
      }
    });
    // Steps are added from the inside out because within puts each one in front: the finished path
    // runs type, variant, then field or position.
    if (!r) {
      auto error = std::move(r.error()).within(names[index]);
      tracer.stack.pop_back();
      return std::unexpected(std::move(error).within(Form::kName));
    }
    tracer.stack.pop_back();
    std::vector<std::string_view> variants(names.begin(), names.end());
    auto recorded =
        tracer.record(key, Form::kName, Container::enumeration(std::move(variants), index, std::move(shape)));
    if (!recorded) return std::unexpected(std::move(recorded.error()).within(Form::kName));
    return {};
  }
}

}  // namespace detail

template <class T>
std::expected<void, Error> describe_value(Tracer& tracer, Layout& slot, bool recursion, T& placeholder) {
  constexpr Form form = form_of<T>();
  static_assert(form != Form::None, "this type has no saved form; give it a field list or a form trait");
  static_assert(form != Form::Span, "a borrowed run is written only; read it into a std::vector");
  // The slot receives the proxy's layout, so T itself is not recorded as a named type. A
  // conversion that is refused fails the description even though the layout is already known.
  if constexpr (form == Form::Proxy) {
    typename ProxyForm<T>::Proxy proxy{};
    if (auto r = describe_value(tracer, slot, recursion, proxy); !r) return r;
    if (auto refused = proxy_into(placeholder, std::move(proxy)))
      return std::unexpected(Error::custom(std::move(*refused)));
    return {};
  } else if constexpr (form == Form::Newtype) {
    return detail::describe_newtype(tracer, slot, recursion, placeholder);
  } else if constexpr (form == Form::Record) {
    return detail::describe_record(tracer, slot, recursion, placeholder);
  } else if constexpr (form == Form::Enum) {
    return detail::describe_enum(tracer, slot, recursion, placeholder);
  } else if constexpr (form == Form::Variant) {
    return detail::describe_variant(tracer, slot, recursion, placeholder);
  } else if constexpr (form == Form::Bool || form == Form::Integer || form == Form::U128 || form == Form::Float ||
                       form == Form::String) {
    slot = Layout::primitive(detail::primitive_name<T>());
    placeholder = T{};
    return {};
  } else if constexpr (form == Form::Optional || form == Form::Box) {
    // Under recursion the inner layout stays Unknown and the placeholder is emptied, which is what
    // stops a type that owns itself through a pointer. The outer occurrence, walked without the
    // flag, supplies the inner layout. Optionals and boxes give the same layout, so exchanging one
    // for the other leaves the slot alike.
    Layout inner;
    std::expected<void, Error> result;
    if (!recursion) {
      if constexpr (form == Form::Optional) {
        placeholder.emplace();
      } else {
        placeholder = std::make_unique<typename T::element_type>();
      }
      result = describe_value(tracer, inner, false, *placeholder);
    } else {
      placeholder.reset();
    }
    slot = Layout::option(std::move(inner));
    return result;
  } else if constexpr (form == Form::Sequence || form == Form::Set) {
    Layout element;
    std::expected<void, Error> result;
    // Default contents are cleared first, so the field list sees exactly one element after a
    // successful walk and none under recursion.
    placeholder.clear();
    if (!recursion) {
      typename T::value_type value{};
      result = describe_value(tracer, element, false, value);
      if (!result) {
        result = std::unexpected(std::move(result.error()).within("[]"));
      } else if constexpr (form == Form::Sequence) {
        placeholder.push_back(std::move(value));
      } else {
        placeholder.insert(std::move(value));
      }
    }
    slot = Layout::seq(std::move(element));
    return result;
  } else if constexpr (form == Form::OrderedMap || form == Form::HashMap) {
    Layout key_slot;
    Layout value_slot;
    std::expected<void, Error> result;
    placeholder.clear();
    if (!recursion) {
      typename T::key_type key{};
      typename T::mapped_type value{};
      // The key is walked first, and if it fails the value is not walked. Both slots still go into
      // the map layout, with Unknown for the part not reached.
      if (auto r = describe_value(tracer, key_slot, false, key); !r) {
        result = std::unexpected(std::move(r.error()).within("{key}"));
      } else if (auto v = describe_value(tracer, value_slot, false, value); !v) {
        result = std::unexpected(std::move(v.error()).within("{value}"));
      } else {
        placeholder.insert_or_assign(std::move(key), std::move(value));
      }
    }
    slot = Layout::map(std::move(key_slot), std::move(value_slot));
    return result;
  } else if constexpr (form == Form::Array || form == Form::Tuple) {
    // A fixed array or tuple cannot be left empty, so the flag is passed on unchanged and the
    // containers among its items do the stopping.
    std::vector<Layout> items;
    auto result = detail::describe_positions(tracer, items, recursion, placeholder);
    slot = Layout::tuple(std::move(items));
    return result;
  }
}

// The layout description of T (usually a record) and every saved type it
// reaches.
template <class T>
std::expected<std::string, Error> describe() {
  auto flag = Describing::enter();
  Tracer tracer;
  Layout root;
  // The tracer keeps its records from pass to pass, while the placeholder is built anew so that
  // values from one pass cannot influence the next. The plan must be made before the walk, and
  // changed must be cleared before it, since the test below asks about this pass alone.
  for (std::size_t pass = 0; pass < kMaxPasses; ++pass) {
    tracer.plan_pass();
    tracer.changed = false;
    T placeholder{};
    if (auto r = describe_value(tracer, root, false, placeholder); !r) return std::unexpected(std::move(r.error()));
    if (!tracer.changed) return tracer.finish(root);
  }
  // Reached only when each of the allowed passes still changed something; the error names the
  // types in the last pass's plan.
  return std::unexpected(Error::unexplored(names([&] {
    std::vector<std::string_view> planned;
    for (TypeKey key : tracer.plan) planned.push_back(tracer.nodes.at(key).name);
    return planned;
  }())));
}

}  // namespace util::save_codec::layout
