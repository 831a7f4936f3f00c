#pragma once
// The journal of a test ledger as text, and the two tools that must read it: hledger and
// ledger, run as the user runs them on a file in a temp folder, in a UTF-8 locale.
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/anon.hpp"

namespace korvelin::testing {

// The whole journal of the ledger's book and statements, as the export writes it.
std::string journal_of(TestLedger& ledger, view::Display display = view::Display::plain);

// One run of a tool on `journal`, written to a file of its own.
struct ToolRun {
    int exit_code = -1;
    std::string output;
    std::string error;
    bool clean() const { return exit_code == 0 && error.empty(); }
};
ToolRun hledger(const std::string& journal, const std::vector<std::string>& arguments);
ToolRun ledger_tool(const std::string& journal, const std::vector<std::string>& arguments);

// `hledger check --strict` (parsing, balanced transactions, every assertion, every
// account and commodity declared) and `ledger --pedantic bal` (every account, commodity
// and tag declared).
struct BothTools {
    ToolRun hledger_check;
    ToolRun ledger_bal;
};
BothTools check_with_both(const std::string& journal);

}  // namespace korvelin::testing
