// wire-schema: prints ui/src/client/records.ts and commands.ts from the C++ records and
// the command table, checks the checked-in files against them, or writes them.
//   wire-schema <ui/src/client>            fails naming the first differing line
//   wire-schema --write <ui/src/client>    writes both files
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>

#include "budget/plan.hpp"
#include "commands/table.hpp"
#include "records/bank_entry.hpp"
#include "records/exported_books.hpp"
#include "records/update.hpp"
#include "store/budget.hpp"
#include "tools/wire_schema_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace korvelin;

// What the program sends as events, besides the answers.
using Events = std::tuple<records::UpdateProgress, records::BankStateEvent, records::ExportProgress>;

// Text fields filled from a kind table above the records: their texts come from the
// table's own text function.
void narrow(wire::Schema& schema) {
    const auto roles = wire::enum_texts<store::budget::BudgetRole>(store::budget::role_text);
    const auto modes = wire::enum_texts<store::budget::BudgetMode>(store::budget::mode_text);
    schema.narrow("BudgetAccountRow", "role", "BudgetRole", roles);
    schema.narrow("BudgetLine", "mode", "BudgetMode", modes);
    schema.narrow("BudgetLine", "kind", "LineKind", wire::enum_texts<budget::LineKind>(budget::line_kind_text));
    schema.narrow("BudgetLine", "status", "LineStatus", wire::enum_texts<budget::LineStatus>(budget::line_status_text));
    // A party's stored incoming kind has no table of its own: the registry reads "refund"
    // and takes anything else as income.
    schema.narrow("DirectoryParty", "incoming", "Incoming", {"income", "refund"});
    // Which export forms are written from the feed's query: the page sends it for those.
    std::string needs;
    for (const records::ExportFormat format : records::kExportFormats)
        needs += "  " + std::string(records::json_name(format)) + ": " + (records::needs_query(format) ? "true" : "false") + ",\n";
    schema.declare("exportNeedsQuery", "// Whether an export form is written from the feed's query.\n"
                                       "export const exportNeedsQuery: Readonly<Record<" +
                                           wire::type_of<records::ExportFormat>(schema, wire::Side::answer) +
                                           ", boolean>> = {\n" + needs + "};\n");
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool write = argc == 3 && std::string_view(argv[1]) == "--write";
    if (argc != 2 && !write) {
        std::cerr << "usage: wire-schema [--write] <ui/src/client>\n";
        return 2;
    }
    const fs::path folder = argv[argc - 1];
    const wire::Texts texts =
        wire::generate<commands::CommandRows, Events, commands::wrap::NoArgs, commands::wrap::Null>(narrow);
    if (!texts.error.empty()) {
        std::cerr << "wire-schema: " << texts.error << "\n";
        return 1;
    }
    const std::pair<std::string_view, const std::string*> files[] = {{"records.ts", &texts.records},
                                                                      {"commands.ts", &texts.commands}};
    int failed = 0;
    for (const auto& [name, text] : files) {
        const fs::path path = folder / name;
        if (write) {
            std::ofstream(path, std::ios::binary) << *text;
            continue;
        }
        if (const auto difference = wire::first_difference(read_file(path), *text)) {
            std::cerr << path.string() << " differs from the records, " << *difference << "\n";
            failed = 1;
        }
    }
    if (failed) std::cerr << "regenerate with: " << wire::kRegenerate << "\n";
    return failed;
}
