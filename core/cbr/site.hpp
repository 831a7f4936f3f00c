#pragma once
// Where the central bank's documents are fetched from. Tests point it at a loopback
// fake; the host named in messages is always the real one.
#include <string>

namespace korvelin::cbr {

// The label that begins the site's failure texts.
inline constexpr const char* kSiteLabel = "www.cbr.ru";

struct Site {
    std::string base = "https://www.cbr.ru";  // scheme and host, no trailing slash
    std::string extra_ca_file;                // tests: a CA trusted besides the system's
};

}  // namespace korvelin::cbr
