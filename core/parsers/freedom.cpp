#include "parsers/freedom.hpp"

namespace korvelin::parsers::freedom {

bool detect(Lines lines) {
    return any_contains(head(lines, 5), "Фридом Банк Казахстан") &&
           any_starts_with(head(lines, 10), "Выписка по текущему счету");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::freedom
