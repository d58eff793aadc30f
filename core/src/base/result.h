/*
 * A function returns a plain value or fail(error), and either one converts to its Result. The
 * caller tests ok() before it touches value() or error(), since both assert the state they need.
 * The void form keeps just an optional error, so an empty one means success.
 */
#pragma once
// Errors as values: a Result holds either the value of a successful operation or its error.

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "io_error.h"

namespace kes {

template <class E> struct Unexpected { E error; };

template <class E> Unexpected<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E = IoError> class [[nodiscard]] Result {
public:
    // Building by index rather than by type keeps the two states apart even when T and E are the
    // same type.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class G> Result(Unexpected<G> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // With asserts compiled out, std::get throws std::bad_variant_access when the Result holds the
    // error.
    T& value() & { return assert(ok()), std::get<0>(v_); }
    const T& value() const& { return assert(ok()), std::get<0>(v_); }
    T&& value() && { return assert(ok()), std::get<0>(std::move(v_)); }
    const E& error() const { return assert(!ok()), std::get<1>(v_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    T value_or(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    std::variant<T, E> v_;
};

template <class E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    template <class G> Result(Unexpected<G> e) : error_(std::move(e.error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return assert(error_), *error_; }

private:
    std::optional<E> error_;
};

} // namespace kes
