// The texts kept for the whole run, and the bundles of one-row texts.
#include "ledger/shared_text.hpp"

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

}  // namespace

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
    bundle->~Bundle();
    ::operator delete(bundle, std::align_val_t{kBundleSize});
}

SharedText::Bundler::~Bundler() {
    if (open_ && open_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_bundle(open_);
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
        open_ = new (::operator new(kBundleSize, std::align_val_t{kBundleSize})) Bundle{};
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
