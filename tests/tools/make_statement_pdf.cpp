// make-statement-pdf LAYOUT.json OUT.pdf: the test statement builder for scripts and
// browser tests. Exit status 0 on success, 1 with a message on standard error.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/statement_pdf.hpp"

int main(int argc, char** argv) {
    using namespace korvelin;
    if (argc != 3) {
        std::cerr << "использование: make-statement-pdf LAYOUT.json OUT.pdf\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
        std::cerr << "описание PDF не читается: " << argv[1] << "\n";
        return 1;
    }
    auto doc = testing::statement_pdf_from_json(text);
    if (!doc) {
        std::cerr << argv[1] << ": " << doc.error() << "\n";
        return 1;
    }
    if (auto written = testing::write_statement_pdf(*doc, argv[2]); !written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    return 0;
}
