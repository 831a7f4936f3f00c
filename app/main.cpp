#include <cstdio>

#include "base/version.hpp"

int main() {
    std::printf("%s %s\n", korvelin::kProductName, korvelin::kVersion);
    return 0;
}
