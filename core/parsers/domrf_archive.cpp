#include "parsers/domrf_archive.hpp"

#include "parsers/domrf.hpp"

namespace korvelin::parsers::domrf_archive {

bool detect(Lines lines) {
    const Lines first = head(lines, 12);
    return any_contains(first, domrf::kBankName) && any_starts_with(first, "Лицевой счёт ");
}

Result<Statement> parse(Lines, Lines, Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::domrf_archive
