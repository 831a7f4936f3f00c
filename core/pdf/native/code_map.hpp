#pragma once
// A map from 32-bit character codes to values, kept as disjoint ranges of codes.
// A font's widths and character map may cover billions of codes with a handful of
// entries, so a range is stored once and never expanded code by code; a later
// assignment wins over the codes it covers.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

namespace korvelin::pdf::native {

template <class V>
class CodeMap {
public:
    // Gives every code from lo to hi (inclusive) the value; nothing when hi < lo.
    void assign(std::uint32_t lo, std::uint32_t hi, const V& value) {
        if (hi < lo) return;
        frozen_ = false;
        flat_.clear();
        dense_.clear();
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
        if (!dense_.empty()) {
            if (code < dense_lo_ || code - dense_lo_ >= dense_.size()) return {0, nullptr};
            const std::uint32_t at = dense_[code - dense_lo_];
            if (at == 0) return {0, nullptr};
            return {flat_[at - 1].lo, &flat_[at - 1].value};
        }
        if (frozen_) {
            auto it = std::upper_bound(flat_.begin(), flat_.end(), code,
                                       [](std::uint32_t c, const FlatSpan& span) { return c < span.lo; });
            if (it == flat_.begin()) return {0, nullptr};
            --it;
            if (it->hi < code) return {0, nullptr};
            return {it->lo, &it->value};
        }
        auto it = spans_.upper_bound(code);
        if (it == spans_.begin()) return {0, nullptr};
        --it;
        if (it->second.hi < code) return {0, nullptr};
        return {it->first, &it->second.value};
    }

    // Once built: lookups then search one array instead of walking the tree (a font's
    // map is read for every glyph shown), or, when all its codes lie close together as
    // in a subset font, index it by the code. Another assignment thaws it.
    void freeze() {
        flat_.clear();
        dense_.clear();
        flat_.reserve(spans_.size());
        for (const auto& [lo, span] : spans_) flat_.push_back(FlatSpan{lo, span.hi, span.value});
        frozen_ = true;
        if (flat_.empty() || flat_.back().hi - flat_.front().lo >= kDenseCodes) return;
        dense_lo_ = flat_.front().lo;
        dense_.assign(flat_.back().hi - dense_lo_ + 1, 0);
        for (std::size_t i = 0; i < flat_.size(); ++i) {
            for (std::uint32_t code = flat_[i].lo;; ++code) {
                dense_[code - dense_lo_] = static_cast<std::uint32_t>(i + 1);
                if (code == flat_[i].hi) break;
            }
        }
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
    // Codes a map indexed by the code may span: 16 KiB of index at most.
    static constexpr std::uint32_t kDenseCodes = 4096;

    struct Span {
        std::uint32_t hi;
        V value;
    };
    std::map<std::uint32_t, Span> spans_;
    struct FlatSpan {
        std::uint32_t lo;
        std::uint32_t hi;
        V value;
    };
    std::vector<FlatSpan> flat_;  // the spans in order, while frozen
    // While frozen, when the codes lie close: for each code from dense_lo_, the place of
    // its span in flat_ plus one, or 0 for none.
    std::vector<std::uint32_t> dense_;
    std::uint32_t dense_lo_ = 0;
    bool frozen_ = false;
};

}  // namespace korvelin::pdf::native
