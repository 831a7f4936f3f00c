#pragma once
// Invented statement descriptions shared by tests and the seeded world: each one
// exercises titles, classification, anonymisation, marks or completeness.
#include <span>
#include <string_view>

namespace korvelin::testing {

struct SampleDescription {
    std::string_view text;
    std::string_view kind;  // operation kind as stored, "" for none
    bool income;            // money comes in
    std::string_view shows;  // what the text is for
};

std::span<const SampleDescription> sample_descriptions();

}  // namespace korvelin::testing
