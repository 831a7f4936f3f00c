// extract-lines FILE.pdf: the text layer's lines, one a row as "page<TAB>y<TAB>x<TAB>text",
// for scripts and for looking at a statement by hand. Exit status 1 with the message on
// standard error when the file cannot be read.
#include <cstdio>
#include <iostream>
#include <string>

#include "pdf/native/extract.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "использование: extract-lines FILE.pdf\n";
        return 2;
    }
    auto lines = korvelin::pdf::native::extract_lines(argv[1]);
    if (!lines) {
        std::cerr << lines.error() << "\n";
        return 1;
    }
    std::string out;
    for (const auto& line : *lines) {
        out += std::to_string(line.page) + '\t' + std::to_string(line.y) + '\t' + std::to_string(line.x) + '\t' +
               line.text + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
