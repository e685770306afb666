// A value or an error, for operations whose failure the caller must decide
// about. Small on purpose: the project is C++20, which lacks std::expected.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tessel {

// Marks a value as an error, so that Expected can tell the two apart even when T and E are the
// same type.
template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// Holds the value at index 0 of the variant or the error at index 1. For a void T, std::monostate
// stands in for the value.
template <class T, class E>
class Expected {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  Expected()
    requires std::is_void_v<T>
      : state_(std::in_place_index<0>) {}
  // The last condition leaves copies and moves of an Expected to their own constructors.
  template <class U = Stored>
    requires(!std::is_void_v<T> && std::is_constructible_v<Stored, U &&> &&
             !std::is_same_v<std::remove_cvref_t<U>, Expected>)
  Expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  // G may differ from E as long as E can be constructed from it.
  template <class G>
  Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  // Asking for the side that is not held throws std::bad_variant_access, here and in error(), so
  // test has_value() first.
  Stored& value() & { return std::get<0>(state_); }
  const Stored& value() const& { return std::get<0>(state_); }
  Stored&& value() && { return std::get<0>(std::move(state_)); }
  Stored& operator*() & { return value(); }
  const Stored& operator*() const& { return value(); }
  Stored&& operator*() && { return std::move(*this).value(); }
  Stored* operator->() { return &value(); }
  const Stored* operator->() const { return &value(); }

  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<Stored, E> state_;
};

}  // namespace tessel
