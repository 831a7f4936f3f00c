#include "parsers/domrf.hpp"

#include "parsers/domrf_archive.hpp"

namespace korvelin::parsers::domrf {

bool detect(Lines lines) {
    return any_contains(head(lines, 3), kBankName) && !domrf_archive::detect(lines);
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::domrf
