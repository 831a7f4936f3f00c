// The texts kept for the whole run, and the bundles of one-row texts.
#include "ledger/shared_text.hpp"

#include <sys/mman.h>

#include <mutex>
#include <unordered_set>

namespace korvelin::ledger {
namespace {

struct Lasting {
    std::mutex mutex;
    // Views into the blocks themselves, which are never freed.
    std::unordered_set<std::string_view> texts;
};

Lasting& lasting_texts() {
    static auto* texts = new Lasting;  // never destroyed: handles may outlive static destructors
    return *texts;
}

// Slabs of bundles, aligned to their size and asked for on huge pages: a book's one-row
// texts (a fingerprint on every operation) come to megabytes, which would otherwise be
// faulted in 4 KiB at a time. Bundles are cut from a slab in turn; the room not cut yet
// is never touched.
constexpr std::size_t kSlabSize = std::size_t{2} << 20;

}  // namespace

// A slab goes when the last of its bundles has gone and its bundler cuts no more.
struct SharedText::Slab {
    std::atomic<std::size_t> holds{1};  // its bundles still held, and its bundler's while it cuts
    char* base = nullptr;

    static Slab* make() {
        void* mapped = ::mmap(nullptr, 2 * kSlabSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        const auto from = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (from + kSlabSize - 1) & ~(kSlabSize - 1);
        if (aligned > from) ::munmap(mapped, aligned - from);
        const std::uintptr_t tail = aligned + kSlabSize;
        if (from + 2 * kSlabSize > tail) ::munmap(reinterpret_cast<void*>(tail), from + 2 * kSlabSize - tail);
        ::madvise(reinterpret_cast<void*>(aligned), kSlabSize, MADV_HUGEPAGE);
        return new Slab{.base = reinterpret_cast<char*>(aligned)};
    }
    void release() noexcept {
        if (holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        ::munmap(base, kSlabSize);
        delete this;
    }
};

SharedText SharedText::lasting(std::string_view text) {
    SharedText out;
    if (text.empty()) return out;
    Lasting& lasting = lasting_texts();
    std::lock_guard lock(lasting.mutex);
    auto found = lasting.texts.find(text);
    if (found == lasting.texts.end())
        found = lasting.texts.insert(std::string_view(make_block(text)->chars(), text.size())).first;
    // The characters start right after their block's header.
    out.bits_ = reinterpret_cast<std::uintptr_t>(reinterpret_cast<const Block*>(found->data()) - 1) | kLasting;
    return out;
}

void SharedText::free_bundle(Bundle* bundle) noexcept {
    Slab* slab = bundle->slab;
    bundle->~Bundle();
    if (slab)
        slab->release();
    else
        ::operator delete(bundle, std::align_val_t{kBundleSize});
}

SharedText::Bundler::~Bundler() {
    if (open_ && open_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_bundle(open_);
    if (slab_) slab_->release();
}

SharedText::Bundle* SharedText::Bundler::next_bundle() {
    static_assert(kSlabSize % kBundleSize == 0);
    if (!slab_ || slab_used_ == kSlabSize) {
        if (slab_) slab_->release();
        slab_ = Slab::make();
        slab_used_ = 0;
    }
    // Without a slab, a bundle of its own.
    if (!slab_) return new (::operator new(kBundleSize, std::align_val_t{kBundleSize})) Bundle{};
    char* at = slab_->base + slab_used_;
    slab_used_ += kBundleSize;
    slab_->holds.fetch_add(1, std::memory_order_relaxed);
    return new (at) Bundle{.slab = slab_};
}

SharedText SharedText::Bundler::add(std::string_view text) {
    if (text.empty()) return SharedText();
    // Blocks stay aligned as a block's count needs.
    const std::size_t need = (sizeof(Block) + text.size() + alignof(Block) - 1) & ~(alignof(Block) - 1);
    constexpr std::size_t kFirst = (sizeof(Bundle) + alignof(Block) - 1) & ~(alignof(Block) - 1);
    if (kFirst + need > kBundleSize) return SharedText(text);
    if (!open_ || used_ + need > kBundleSize) {
        // The bundler's own share keeps the open bundle while it fills.
        if (open_ && open_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_bundle(open_);
        open_ = next_bundle();
        used_ = kFirst;
    }
    char* at = reinterpret_cast<char*>(open_) + used_;
    used_ += need;
    Block* b = new (at) Block{text.size()};
    std::memcpy(b->chars(), text.data(), text.size());
    open_->refs.fetch_add(1, std::memory_order_relaxed);
    SharedText out;
    out.bits_ = reinterpret_cast<std::uintptr_t>(b) | kBundled;
    return out;
}

}  // namespace korvelin::ledger
