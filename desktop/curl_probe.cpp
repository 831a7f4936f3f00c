// korvelin-curl-probe: built, never installed. The program loads libcurl by name when it
// first goes online (core/net/curl_library.cpp), so no linker records it; this program
// links it, and the package's dependencies are computed from both (scripts/package.sh).
#include <curl/curl.h>

int main() { return curl_version() != nullptr ? 0 : 1; }
