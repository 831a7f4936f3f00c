#pragma once
// Text that holds a secret (the broker token): its buffer is wiped when the text is
// dropped, replaced or moved from, so no copy of ours lingers in freed memory.
#include <string>
#include <string_view>

namespace korvelin {

// Zeroes the whole buffer of `text` (its capacity, not only its length) and empties it.
void wipe(std::string& text);

class SecretText {
public:
    SecretText() = default;
    // Takes the buffer of `text`; the caller's string is left empty.
    explicit SecretText(std::string&& text);
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    std::string_view view() const { return text_; }
    const char* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }

private:
    std::string text_;
};

}  // namespace korvelin
