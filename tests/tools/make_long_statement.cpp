// make-long-statement PAGES OUT.pdf: the invented long statement of the benchmarks.
#include <iostream>
#include <string>

#include "support/long_statement.hpp"

// Bad arguments end with status 2 and a failed write with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "использование: make-long-statement PAGES OUT.pdf\n";
        return 2;
    }
    // Stays 0 when std::stoi throws, on text with no leading number or one too large for int, so
    // the range check below refuses both.
    int pages = 0;
    try {
        pages = std::stoi(argv[1]);
    } catch (const std::exception&) {
    }
    if (pages < 1 || pages > 10000) {
        std::cerr << "число страниц от 1 до 10000: " << argv[1] << "\n";
        return 2;
    }
    if (auto written = korvelin::testing::write_statement_pdf(korvelin::testing::long_statement(pages), argv[2]);
        !written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    return 0;
}
