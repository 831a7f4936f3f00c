#pragma once
// Errors are values: a Result holds either the value or the user's Russian message.
// Lower layers prefix their context ("база: ") with `context`; the code a failing
// library gave stays with the message, so callers tell failures apart without reading it.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvelin {

struct Error {
    std::string message;
    // The failing library's own code (the store keeps SQLite's extended result code);
    // 0 for none.
    int code = 0;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(const T& value) : v_(std::in_place_index<0>, value) {}
    Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Error> &&
                 !std::is_same_v<std::remove_cvref_t<U>, Result<T>>)
    Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const& { return std::get<1>(v_).message; }
    std::string&& error() && { return std::move(std::get<1>(v_).message); }
    const Error& failure() const& { return std::get<1>(v_); }
    Error take_error() && { return std::move(std::get<1>(v_)); }

    // Puts `prefix` before the message of a failure; a success passes unchanged.
    Result<T> context(std::string_view prefix) && {
        if (ok()) return std::move(*this);
        const Error& e = std::get<1>(v_);
        return Error{std::string(prefix) + e.message, e.code};
    }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const& { return error_.message; }
    std::string&& error() && { return std::move(error_.message); }
    const Error& failure() const& { return error_; }
    Error take_error() && { return std::move(error_); }

    Result<void> context(std::string_view prefix) && {
        if (ok()) return {};
        return Error{std::string(prefix) + error_.message, error_.code};
    }

private:
    Error error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace korvelin

#define KRV_CAT_INNER(a, b) a##b
#define KRV_CAT(a, b) KRV_CAT_INNER(a, b)

// KRV_TRY(auto x, expr): on failure returns the error from the enclosing function,
// else declares `x` with the value.
#define KRV_TRY(decl, expr)                                                  \
    auto KRV_CAT(krv_try_, __LINE__) = (expr);                               \
    if (!KRV_CAT(krv_try_, __LINE__))                                        \
        return std::move(KRV_CAT(krv_try_, __LINE__)).take_error();          \
    decl = std::move(KRV_CAT(krv_try_, __LINE__)).value()

// KRV_CHECK(expr): for a Result<void> (or any Result whose value is not needed).
#define KRV_CHECK(expr)                                                      \
    do {                                                                     \
        auto krv_check_ = (expr);                                            \
        if (!krv_check_) return std::move(krv_check_).take_error();          \
    } while (0)
