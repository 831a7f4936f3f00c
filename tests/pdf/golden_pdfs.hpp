#pragma once
// Every statement PDF the tests make, for the checks that the text layer reads them
// exactly as it always has: the nine banks' fixtures in the shapes the builder writes,
// the long benchmark statements, the fuzz corpus seeds and hand-written contents with
// the syntax and font sharing the builder never makes.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvelin::testing {

struct NamedPdf {
    std::string name;
    std::string bytes;
};

std::vector<NamedPdf> golden_pdfs();

// Every one of them read back as text and summed up as one digest, against `expected`
// by name: a failure shows the text of each that differs and prints the table as it is
// now, to paste after a deliberate change.
void expect_golden_digests(const std::map<std::string, std::string>& expected,
                           const std::function<std::string(const NamedPdf&)>& read_back);

}  // namespace korvelin::testing
