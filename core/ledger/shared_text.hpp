#pragma once
// An immutable text shared by every copy of the value that holds it: views copy the
// book's operations by the thousand, and a copy must not copy descriptions. The count
// and the characters live in one block, one allocation per distinct text, and a handle
// is one pointer. Two other kinds of block serve the book load: a lasting text is never
// freed and its handles are not counted; a bundled text shares one allocation and one
// count with many others.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace korvelin::ledger {

class SharedText {
    struct Block;
    struct Bundle;
    struct Slab;

public:
    SharedText() = default;
    explicit SharedText(std::string_view text) {
        if (text.empty()) return;
        bits_ = reinterpret_cast<std::uintptr_t>(make_block(text));
    }
    SharedText(const SharedText& other) noexcept : bits_(other.bits_) {
        if (auto* refs = count()) refs->fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(bits_, other.bits_);
        return *this;
    }
    // Plain texts assign as a fresh shared copy, as a field once holding a string took them.
    SharedText& operator=(std::string_view text) { return *this = SharedText(text); }
    ~SharedText() { release(); }

    // The one copy of `text` kept for the rest of the run. Its handles carry no count, so
    // copying and dropping one touches no memory: for texts the book repeats on row after
    // row (accounts, descriptions, parties), of which a run meets a bounded number.
    static SharedText lasting(std::string_view text);

    // Texts of which every row has its own (fingerprints, document numbers), packed many
    // to an allocation that goes with the last handle to any of them: no allocation and
    // no freeing per text.
    class Bundler {
    public:
        Bundler() = default;
        Bundler(const Bundler&) = delete;
        Bundler& operator=(const Bundler&) = delete;
        ~Bundler();
        SharedText add(std::string_view text);

    private:
        Bundle* next_bundle();

        Bundle* open_ = nullptr;
        std::size_t used_ = 0;
        Slab* slab_ = nullptr;  // the bundles are cut from
        std::size_t slab_used_ = 0;
    };

    std::string_view view() const {
        const Block* b = block();
        return b ? std::string_view(b->chars(), b->size) : std::string_view();
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return bits_ == 0; }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.view() == b.view(); }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) {
        return a.view() <=> b.view();
    }

private:
    struct Block {
        explicit Block(std::size_t n) : size(n) {}
        std::atomic<std::size_t> refs{1};  // unused in lasting and bundled blocks
        std::size_t size;
        char* chars() { return reinterpret_cast<char*>(this + 1); }
        const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
    };
    // A bundle is aligned to its own size, so a block inside it finds the bundle's count
    // by clearing the low bits of its address.
    static constexpr std::size_t kBundleSize = 64 * 1024;
    struct Bundle {
        std::atomic<std::size_t> refs{1};
        Slab* slab = nullptr;  // the slab it was cut from; none for one allocated alone
    };

    // The low bits of a handle say the block's kind; blocks are aligned, so they are free.
    static constexpr std::uintptr_t kLasting = 1;
    static constexpr std::uintptr_t kBundled = 2;
    static constexpr std::uintptr_t kKindBits = kLasting | kBundled;

    static Block* make_block(std::string_view text) {
        void* memory = ::operator new(sizeof(Block) + text.size());
        Block* b = new (memory) Block{text.size()};
        std::memcpy(b->chars(), text.data(), text.size());
        return b;
    }
    static Bundle* bundle_of(std::uintptr_t bits) {
        return reinterpret_cast<Bundle*>(bits & ~static_cast<std::uintptr_t>(kBundleSize - 1));
    }
    static void free_bundle(Bundle* bundle) noexcept;

    Block* block() const { return reinterpret_cast<Block*>(bits_ & ~kKindBits); }
    // The count this handle holds a share of; null for none and for a lasting text.
    std::atomic<std::size_t>* count() const {
        if (bits_ == 0 || (bits_ & kLasting)) return nullptr;
        if (bits_ & kBundled) return &bundle_of(bits_)->refs;
        return &block()->refs;
    }

    void release() noexcept {
        auto* refs = count();
        if (!refs || refs->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        if (bits_ & kBundled) {
            free_bundle(bundle_of(bits_));
        } else {
            block()->~Block();
            ::operator delete(block());
        }
    }

    std::uintptr_t bits_ = 0;
};

}  // namespace korvelin::ledger
