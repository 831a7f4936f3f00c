#pragma once
// What writing a mark would change in the book: the answer of `mark_preview`.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"

namespace korvelin::records {

// Operations the pattern matches that stay with another party, or with none.
struct TakenLabel {
    std::string label;  // the party's label, or "без стороны"
    std::uint64_t count = 0;

    static constexpr std::string_view record_name = "TakenLabel";
    static constexpr auto fields() {
        return std::tuple{field("label", &TakenLabel::label), field("count", &TakenLabel::count)};
    }
    friend bool operator==(const TakenLabel&, const TakenLabel&) = default;
};

// One operation shown as an example; the untracked preview shows the same rows.
struct SampleOp {
    std::int64_t id = 0;
    std::string date;      // the operation's own day, "YYYY-MM-DD"
    std::string title;
    std::string kind;      // "" when the row has none
    std::string amount;    // money text, signed, in the account's currency
    std::string currency;

    static constexpr std::string_view record_name = "SampleOp";
    static constexpr auto fields() {
        return std::tuple{field("id", &SampleOp::id),         day_field("date", &SampleOp::date),
                          field("title", &SampleOp::title),   field("kind", &SampleOp::kind),
                          money_field("amount", &SampleOp::amount), field("currency", &SampleOp::currency)};
    }
    friend bool operator==(const SampleOp&, const SampleOp&) = default;
};

struct MarkPreview {
    std::uint64_t gain = 0;     // would get the label and do not carry it now
    std::uint64_t already = 0;  // carry the label now
    std::vector<TakenLabel> taken;
    std::vector<SampleOp> samples;  // at most six gained operations, newest first

    static constexpr std::string_view record_name = "MarkPreview";
    static constexpr auto fields() {
        return std::tuple{field("gain", &MarkPreview::gain), field("already", &MarkPreview::already),
                          field("taken", &MarkPreview::taken), field("samples", &MarkPreview::samples)};
    }
    friend bool operator==(const MarkPreview&, const MarkPreview&) = default;
};

}  // namespace korvelin::records
