#pragma once
// Texts to values for look-ups made once per stored row: open addressing over a
// power-of-two table of (hash, entry) pairs, so a look-up masks instead of dividing by
// a prime and mostly touches one slot before the entry it finds. Entries never move,
// so a pointer to one stays good while the table lives.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvelin::ledger {

template <class T>
class TextTable {
public:
    struct Entry {
        std::string text;
        T value;
    };

    T* find(std::string_view text) { return find(text, hash_of(text)); }

    // The value of `text`, made by `make()` when the table has none yet.
    template <class Make>
    T& get(std::string_view text, Make&& make) {
        const std::uint64_t hash = hash_of(text);
        if (T* found = find(text, hash)) return *found;
        return add(text, hash, make());
    }

    std::size_t size() const { return entries_.size(); }
    const std::deque<Entry>& entries() const { return entries_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t entry = 0;  // index + 1; 0 for an empty slot
    };

    static std::uint64_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

    T* find(std::string_view text, std::uint64_t hash) {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.entry == 0) return nullptr;
            if (slot.hash == hash) {
                Entry& entry = entries_[slot.entry - 1];
                if (entry.text == text) return &entry.value;
            }
        }
    }

    T& add(std::string_view text, std::uint64_t hash, T value) {
        // At most half full, so a probe meets an empty slot soon.
        if ((entries_.size() + 1) * 2 > slots_.size()) grow();
        entries_.push_back(Entry{std::string(text), std::move(value)});
        place(hash, static_cast<std::uint32_t>(entries_.size()));
        return entries_.back().value;
    }

    void place(std::uint64_t hash, std::uint32_t entry) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].entry != 0) i = (i + 1) & mask;
        slots_[i] = Slot{hash, entry};
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        for (const Slot& slot : old)
            if (slot.entry != 0) place(slot.hash, slot.entry);
    }

    std::vector<Slot> slots_;
    std::deque<Entry> entries_;
};

}  // namespace korvelin::ledger
