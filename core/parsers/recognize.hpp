#pragma once
// Text tests the format detectors are made of: byte for byte, no trimming, no case
// or letter folding.
#include <cstddef>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "pdf/text_line.hpp"
#include "statement/operation.hpp"

namespace korvelin::parsers {

using Lines = std::span<const pdf::TextLine>;

// The first n lines across pages (all of them when there are fewer).
Lines head(Lines lines, std::size_t n);
bool any_contains(Lines lines, std::string_view text);
bool any_is(Lines lines, std::string_view text);
bool any_starts_with(Lines lines, std::string_view text);


}  // namespace korvelin::parsers
