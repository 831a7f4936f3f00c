#include "parsers/alfa.hpp"

namespace korvelin::parsers::alfa {

bool detect(Lines lines) {
    return any_is(head(lines, 5), "Выписка по счету") && any_contains(lines, "АЛЬФА-БАНК");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::alfa
