/*
 * Tests one environment variable; the null of an unset one counts as off.
 */
#include "commands/display.hpp"

#include <cstdlib>
#include <string_view>

namespace korvelin::commands {

bool anonymised_display() {
    const char* value = std::getenv("KORVELIN_ANON");
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace korvelin::commands
