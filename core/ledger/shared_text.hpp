#pragma once
// An immutable text shared by every copy of the value that holds it: views copy the
// book's operations by the thousand, and a copy must not copy descriptions.
#include <compare>
#include <memory>
#include <string>
#include <string_view>

namespace korvelin::ledger {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

    std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return view().empty(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.view() <=> b.view();
    }

private:
    std::shared_ptr<const std::string> text_;
};

}  // namespace korvelin::ledger
