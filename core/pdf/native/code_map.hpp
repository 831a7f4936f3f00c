#pragma once
// A map from 32-bit character codes to values, kept as disjoint ranges of codes.
// A font's widths and character map may cover billions of codes with a handful of
// entries, so a range is stored once and never expanded code by code; a later
// assignment wins over the codes it covers.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace korvelin::pdf::native {

template <class V>
class CodeMap {
public:
    // Gives every code from lo to hi (inclusive) the value; nothing when hi < lo.
    void assign(std::uint32_t lo, std::uint32_t hi, const V& value) {
        if (hi < lo) return;
        auto it = spans_.upper_bound(lo);
        if (it != spans_.begin()) {
            auto prev = std::prev(it);
            if (prev->second.hi >= lo) {
                if (prev->second.hi > hi) spans_.emplace(hi + 1, Span{prev->second.hi, prev->second.value});
                if (prev->first < lo) {
                    prev->second.hi = lo - 1;
                } else {
                    spans_.erase(prev);
                }
            }
        }
        it = spans_.lower_bound(lo);
        while (it != spans_.end() && it->first <= hi) {
            if (it->second.hi > hi) {
                Span tail{it->second.hi, std::move(it->second.value)};
                spans_.erase(it);
                spans_.emplace(hi + 1, std::move(tail));
                break;
            }
            it = spans_.erase(it);
        }
        spans_.insert_or_assign(lo, Span{hi, value});
    }

    void assign(std::uint32_t code, const V& value) { assign(code, code, value); }

    // The value of a code with the first code of its range, or nullptr.
    struct Found {
        std::uint32_t lo;
        const V* value;
    };
    Found find(std::uint32_t code) const {
        auto it = spans_.upper_bound(code);
        if (it == spans_.begin()) return {0, nullptr};
        --it;
        if (it->second.hi < code) return {0, nullptr};
        return {it->first, &it->second.value};
    }

    bool contains(std::uint32_t code) const { return find(code).value != nullptr; }
    std::size_t range_count() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }

    // Calls f(lo, hi, value) for every range in ascending order.
    template <class F>
    void for_each(F&& f) const {
        for (const auto& [lo, span] : spans_) f(lo, span.hi, span.value);
    }

private:
    struct Span {
        std::uint32_t hi;
        V value;
    };
    std::map<std::uint32_t, Span> spans_;
};

}  // namespace korvelin::pdf::native
