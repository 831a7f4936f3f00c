#pragma once
// What a function wrote to the stream it was given in place of standard error.
#include <cstdio>
#include <string>

namespace korvelin::testing {

template <class Write>
std::string captured_output(Write&& write) {
    std::FILE* stream = std::tmpfile();
    if (!stream) return "(no temporary file)";
    write(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, stream)) text.append(buffer, got);
    std::fclose(stream);
    return text;
}

}  // namespace korvelin::testing
