#include "parsers/rshb.hpp"

namespace korvelin::parsers::rshb {

bool detect(Lines lines) {
    return any_is(head(lines, 5), "Выписка по карточному счёту");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::rshb
