#include "parsers/ozon.hpp"

namespace korvelin::parsers::ozon {

bool detect(Lines lines) {
    return any_contains(head(lines, 12), "«ОЗОН Банк»") && any_is(head(lines, 12), "Справка о движении средств");
}

Result<Statement> parse(Lines) { return format_not_supported(); }

}  // namespace korvelin::parsers::ozon
