#pragma once
// Readable failure output for suggestion lists.
#include <ostream>

#include "records/pattern_suggestion.hpp"

namespace korvelin::records {

inline void PrintTo(const PatternSuggestion& s, std::ostream* out) { *out << s.pattern << " (" << s.kind << ")"; }

}  // namespace korvelin::records
