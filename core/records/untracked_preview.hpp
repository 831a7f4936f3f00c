#pragma once
// What marking an own account without statements would change: the mark preview's
// answer and how many operations would leave income and spending.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "records/fields.hpp"
#include "records/mark_preview.hpp"

namespace korvelin::records {

struct UntrackedPreview {
    std::uint64_t gain = 0;
    std::uint64_t already = 0;
    std::vector<TakenLabel> taken;
    std::vector<SampleOp> samples;
    std::uint64_t regroup = 0;  // now income or spending, would become own transfers

    static constexpr std::string_view record_name = "UntrackedPreview";
    static constexpr auto fields() {
        return std::tuple{field("gain", &UntrackedPreview::gain),       field("already", &UntrackedPreview::already),
                          field("taken", &UntrackedPreview::taken),     field("samples", &UntrackedPreview::samples),
                          field("regroup", &UntrackedPreview::regroup)};
    }
    friend bool operator==(const UntrackedPreview&, const UntrackedPreview&) = default;
};

}  // namespace korvelin::records
