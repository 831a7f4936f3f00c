#pragma once
// Every statement PDF the tests make, for the checks that the text layer reads them
// exactly as it always has: the nine banks' fixtures in the shapes the builder writes,
// the long benchmark statements, the fuzz corpus seeds and hand-written contents with
// the syntax and font sharing the builder never makes.
#include <string>
#include <vector>

namespace korvelin::testing {

struct NamedPdf {
    std::string name;
    std::string bytes;
};

std::vector<NamedPdf> golden_pdfs();

}  // namespace korvelin::testing
