#include "base/secret_text.hpp"

#include <string.h>

#include <utility>

namespace korvelin {

void wipe(std::string& text) {
    // The buffer holds capacity() characters and the terminating NUL.
    explicit_bzero(text.data(), text.capacity() + 1);
    text.clear();
}

SecretText::SecretText(std::string&& text) {
    // A short text lives inside the string itself and is copied, not taken, on a move.
    text_.reserve(text.size());
    text_.assign(text);
    wipe(text);
}

SecretText::SecretText(SecretText&& other) noexcept : SecretText(std::move(other.text_)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        wipe(text_);
        text_.reserve(other.text_.size());
        text_.assign(other.text_);
        wipe(other.text_);
    }
    return *this;
}

SecretText::~SecretText() { wipe(text_); }

}  // namespace korvelin
