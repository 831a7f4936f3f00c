#pragma once
// A text that may be absent, as std::optional<std::string> reads and writes one, in the
// room of one pointer: the text lives on the heap only when present. A record of which
// millions are held at once (a long file's operations) and whose optional texts are
// mostly absent then costs 8 bytes for each such text where std::optional costs 40.
#include <compare>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korvelin {

class OptionalText;

template <class T>
concept TextSource = std::is_constructible_v<std::string, T> && !std::same_as<std::remove_cvref_t<T>, OptionalText> &&
                     !std::same_as<std::remove_cvref_t<T>, std::nullopt_t> &&
                     !std::same_as<std::remove_cvref_t<T>, std::optional<std::string>>;

class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    template <TextSource T>
    OptionalText(T&& text) : text_(std::make_unique<std::string>(std::forward<T>(text))) {}
    OptionalText(const std::optional<std::string>& text) {
        if (text) text_ = std::make_unique<std::string>(*text);
    }
    OptionalText(std::optional<std::string>&& text) {
        if (text) text_ = std::make_unique<std::string>(std::move(*text));
    }
    OptionalText(const OptionalText& other) : OptionalText(other.as_optional()) {}
    OptionalText(OptionalText&&) noexcept = default;
    OptionalText& operator=(const OptionalText& other) {
        if (this != &other) text_ = other.text_ ? std::make_unique<std::string>(*other.text_) : nullptr;
        return *this;
    }
    OptionalText& operator=(OptionalText&&) noexcept = default;
    ~OptionalText() = default;

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // As std::optional's: only for a present text.
    const std::string& operator*() const { return *text_; }
    std::string& operator*() { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    std::string* operator->() { return text_.get(); }
    const std::string& value() const {
        if (!text_) throw std::bad_optional_access();
        return *text_;
    }
    template <class U>
    std::string value_or(U&& fallback) const {
        return text_ ? *text_ : std::string(std::forward<U>(fallback));
    }
    void reset() { text_.reset(); }
    template <class... Args>
    std::string& emplace(Args&&... args) {
        text_ = std::make_unique<std::string>(std::forward<Args>(args)...);
        return *text_;
    }

    std::optional<std::string> as_optional() const { return text_ ? std::optional<std::string>(*text_) : std::nullopt; }
    std::optional<std::string_view> view() const {
        return text_ ? std::optional<std::string_view>(*text_) : std::nullopt;
    }

    friend bool operator==(const OptionalText& a, const OptionalText& b) { return a.view() == b.view(); }
    friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) { return a.view() == b; }
    friend bool operator==(const OptionalText& a, std::string_view b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const OptionalText& a, const std::string& b) { return a.text_ && *a.text_ == b; }
    friend bool operator==(const OptionalText& a, const char* b) { return a.text_ && *a.text_ == b; }
    friend auto operator<=>(const OptionalText& a, const OptionalText& b) { return a.view() <=> b.view(); }

private:
    std::unique_ptr<std::string> text_;
};

}  // namespace korvelin
