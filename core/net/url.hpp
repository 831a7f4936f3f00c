#pragma once
// The parts of an address as libcurl's URL parser reads them.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace korvelin::net {

struct UrlParts {
    std::string scheme;  // lower case, as the parser writes it
    std::string host;    // as the parser writes it, without the port
    std::string path;    // without query and fragment; "/" at least
};

// Fails with the parser's own text for an address it does not take; the address itself
// never goes into the message.
Result<UrlParts> url_parts(std::string_view url);

}  // namespace korvelin::net
