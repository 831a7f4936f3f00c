#pragma once
// An immutable text shared by every copy of the value that holds it: views copy the
// book's operations by the thousand, and a copy must not copy descriptions. The count
// and the characters live in one block, one allocation per distinct text, and a handle
// is one pointer.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace korvelin::ledger {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string_view text) {
        if (text.empty()) return;
        void* memory = ::operator new(sizeof(Block) + text.size());
        block_ = new (memory) Block{text.size()};
        std::memcpy(block_->chars(), text.data(), text.size());
    }
    SharedText(const SharedText& other) noexcept : block_(other.block_) {
        if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    // Plain texts assign as a fresh shared copy, as a field once holding a string took them.
    SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
    ~SharedText() { release(); }

    std::string_view view() const { return block_ ? std::string_view(block_->chars(), block_->size) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return block_ == nullptr; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.view() <=> b.view();
    }

private:
    struct Block {
        explicit Block(std::size_t n) : size(n) {}
        std::atomic<std::size_t> refs{1};
        std::size_t size;
        char* chars() { return reinterpret_cast<char*>(this + 1); }
    };

    void release() noexcept {
        if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            block_->~Block();
            ::operator delete(block_);
        }
    }

    Block* block_ = nullptr;
};

}  // namespace korvelin::ledger
