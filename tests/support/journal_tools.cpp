/*
 * Turns a test ledger into journal text and feeds such text to the command-line tools. Each run
 * writes the text to a file in a fresh temp folder and returns the exit code with both output
 * streams, so runs share nothing.
 */
#include "support/journal_tools.hpp"

#include "base/version.hpp"
#include "exports/journal.hpp"
#include "support/must.hpp"
#include "support/statement_values.hpp"

namespace korvelin::testing {
namespace {

ToolRun run_tool(const char* program, const std::string& journal, const std::vector<std::string>& arguments) {
    TempDir dir;
    const std::filesystem::path file = dir / "books.journal";
    write_file(file, journal);
    std::vector<std::string> args = {"-f", file.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // hledger reads its file in the locale's encoding: the journal is UTF-8.
    std::vector<std::string> environment = environment_without({"LANG", "LC_ALL", "LC_CTYPE"});
    environment.push_back("LANG=C.UTF-8");
    const Finished finished = run_program(program, environment, {}, args);
    return ToolRun{finished.exit_code, finished.standard_output, finished.standard_error};
}

}  // namespace

std::string journal_of(TestLedger& ledger, view::Display display) {
    // The flush comes first, so that the book and the balances are both read after it.
    ledger.flush();
    const ledger::Book book = ledger.book();
    const auto statements = must(exports::journal::read_balances(ledger.db()));
    std::string text;
    // A fixed day keeps the text the same whenever the test runs.
    must(exports::journal::write(book, statements, {.version = kVersion, .day = day::from_ymd(2025, 1, 15)}, display,
                                 [&](std::string_view piece) -> Status {
                                     text += piece;
                                     return {};
                                 },
                                 {}));
    return text;
}

ToolRun hledger(const std::string& journal, const std::vector<std::string>& arguments) {
    return run_tool("/usr/bin/hledger", journal, arguments);
}

ToolRun ledger_tool(const std::string& journal, const std::vector<std::string>& arguments) {
    return run_tool("/usr/bin/ledger", journal, arguments);
}

// Both tools run even when the first one finds errors.
BothTools check_with_both(const std::string& journal) {
    return {hledger(journal, {"check", "--strict"}), ledger_tool(journal, {"--pedantic", "bal"})};
}

}  // namespace korvelin::testing
