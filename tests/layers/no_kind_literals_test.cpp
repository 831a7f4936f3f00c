// The kinds the code branches on are spelt in one table each; everywhere else the code
// names the enum. A string literal equal to a table's text anywhere else in core/ is a
// comparison or an assignment that went around the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "statement/op_kind.hpp"
#include "store/budget.hpp"
#include "store/invest_kinds.hpp"
#include "layers/source_text.hpp"
#include "support/temp_dir.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using testing::joined;
using testing::read_file;
namespace kinds = store::invest_kinds;
namespace budget = store::budget;

const fs::path kSource = KORVELIN_SOURCE_DIR;

// Each text of a kind table, with the file under core/ that spells it. The tables are
// walked through the enums' value arrays, so a value added to a kind is checked too.
std::map<std::string, std::string> kind_texts() {
    std::map<std::string, std::string> out;
    auto add = [&out](std::string_view text, const std::string& file) {
        if (!text.empty()) out.emplace(text, file);  // a value kept without a text
    };
    const std::string invest = "store/invest_kinds.cpp";
    for (const kinds::OperationRule& rule : kinds::operation_rules()) add(rule.text, invest);
    for (kinds::InstrumentKind kind : kinds::kInstrumentKinds) add(kinds::instrument_kind_text(kind), invest);
    for (kinds::AccountKind kind : kinds::kAccountKinds) add(kinds::account_kind_text(kind), invest);
    const std::string budget_texts = "store/budget_text.cpp";
    for (budget::BudgetRole role : budget::kBudgetRoles) add(budget::role_text(role), budget_texts);
    for (budget::BudgetMode mode : budget::kBudgetModes) add(budget::mode_text(mode), budget_texts);
    for (statement::OpKind kind : statement::kOpKinds) add(statement::op_kind_text(kind), "statement/op_kind.cpp");
    return out;
}

// Other kinds whose own table spells a word alike: the same letters, another meaning.
const std::set<std::pair<std::string, std::string>> kSpeltAlike = {
    {"category/rules.cpp", "income"},  // the category kinds
    {"budget/plan.cpp", "expense"},    // the distribution's line kinds
    {"budget/plan.cpp", "savings"},
    {"store/undo.cpp", "income"},      // the incoming kinds of a counterpart
    {"view/directory.cpp", "income"},
    {"store/paths.cpp", "share"},      // the folder ~/.local/share
    {"budget/plan.cpp", "other"},       // a line kind
    {"statement/statement.cpp", "none"},  // the reconciliation levels' own table
    {"category/rules.cpp", "refund"},   // a category kind
    {"ledger/classify.cpp", "fee"},     // the system category codes
    {"ledger/classify.cpp", "refund"},
    {"ledger/classify.cpp", "other"},
    {"ledger/classify.cpp", "interest"},
    {"tax/interest.cpp", "interest"},
    {"tax/unrated.cpp", "interest"},
    {"records/ops_page.hpp", "refund"},  // an operation's mark
    {"registry/registry.cpp", "refund"},  // the incoming kinds of a counterpart
    {"store/undo.cpp", "refund"},
};

struct Literal {
    std::string text;
    int line = 0;
};

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A wire name rather than a value: the name given to `field(`, with or without the
// object before it, or the key of a JSON object written in braces.
bool is_wire_name(const std::string& code, std::size_t quote) {
    std::size_t at = quote;
    auto skip_space_back = [&] {
        while (at > 0 && std::isspace(static_cast<unsigned char>(code[at - 1]))) --at;
    };
    skip_space_back();
    if (at > 0 && code[at - 1] == '{') return true;
    if (at > 0 && code[at - 1] == ',') {
        --at;
        skip_space_back();
        while (at > 0 && is_name_char(code[at - 1])) --at;
        skip_space_back();
    }
    return at >= 6 && code.compare(at - 6, 6, "field(") == 0;
}

int lines_between(const std::string& code, std::size_t from, std::size_t to) {
    return static_cast<int>(std::count(code.begin() + static_cast<long>(from), code.begin() + static_cast<long>(to), '\n'));
}

// The string literals of a C++ source, outside comments and include lines; a raw string
// counts as its content.
std::vector<Literal> literals_of(const std::string& code) {
    std::vector<Literal> out;
    int line = 1;
    std::size_t i = 0;
    auto at_line_start = [&](std::size_t pos) {
        while (pos > 0 && (code[pos - 1] == ' ' || code[pos - 1] == '\t')) --pos;
        return pos == 0 || code[pos - 1] == '\n';
    };
    while (i < code.size()) {
        const char c = code[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            while (i < code.size() && code[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            const std::size_t end = code.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? code.size() : end + 2;
            line += lines_between(code, i, stop);
            i = stop;
        } else if (c == '#' && at_line_start(i) && code.compare(i, 8, "#include") == 0) {
            while (i < code.size() && code[i] != '\n') ++i;
        } else if (c == '\'') {
            ++i;
            while (i < code.size() && code[i] != '\'' && code[i] != '\n') i += code[i] == '\\' ? 2 : 1;
            if (i < code.size() && code[i] == '\'') ++i;
        } else if (c == 'R' && i + 1 < code.size() && code[i + 1] == '"' && (i == 0 || !is_name_char(code[i - 1]))) {
            const std::size_t open = code.find('(', i + 2);
            if (open == std::string::npos) break;
            std::string close(1, ')');
            close.append(code, i + 2, open - i - 2).push_back('"');
            const std::size_t end = code.find(close, open + 1);
            const std::size_t stop = end == std::string::npos ? code.size() : end;
            const bool wire = is_wire_name(code, i);
            if (!wire) out.push_back({code.substr(open + 1, stop - open - 1), line});
            line += lines_between(code, i, stop);
            i = end == std::string::npos ? code.size() : end + close.size();
        } else if (c == '"') {
            const std::size_t start = i;
            std::string text;
            ++i;
            while (i < code.size() && code[i] != '"' && code[i] != '\n') {
                if (code[i] == '\\' && i + 1 < code.size()) text += code[i++];
                text += code[i++];
            }
            if (i < code.size() && code[i] == '"') ++i;
            if (!is_wire_name(code, start)) out.push_back({std::move(text), line});
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < code.size() && (is_name_char(code[i]) || code[i] == '\'' || code[i] == '.')) ++i;  // 400'000
        } else if (is_name_char(c)) {
            while (i < code.size() && is_name_char(code[i])) ++i;  // a name may end in R
        } else {
            ++i;
        }
    }
    return out;
}

// "path:line: "text" is spelt in its table, table file", one per literal, in path order.
std::vector<std::string> kind_literal_faults(const fs::path& root) {
    const std::map<std::string, std::string> texts = kind_texts();
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / "core")) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> faults;
    for (const fs::path& file : files) {
        const std::string path = fs::relative(file, root / "core").generic_string();
        for (const Literal& literal : literals_of(read_file(file))) {
            const auto table = texts.find(literal.text);
            if (table == texts.end() || table->second == path || kSpeltAlike.contains({path, literal.text})) continue;
            faults.push_back("core/" + path + ":" + std::to_string(literal.line) + ": \"" + literal.text +
                             "\" is a kind spelt in core/" + table->second);
        }
    }
    return faults;
}

TEST(NoKindLiterals, CoreNamesEveryKindThroughItsTable) {
    const std::vector<std::string> faults = kind_literal_faults(kSource);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(NoKindLiterals, PlantedLiteralsAreCaughtWithFileAndLine) {
    struct Planted {
        const char* what;
        std::string path;  // under core/
        std::string text;
        std::vector<std::string> faults;
    };
    const std::vector<Planted> cases = {
        {"an operation type compared",
         "invest/trades.cpp",
         "#include \"invest/trades.hpp\"\n\nbool paid(std::string_view kind) {\n    return kind == \"BUY\";\n}\n",
         {"core/invest/trades.cpp:4: \"BUY\" is a kind spelt in core/store/invest_kinds.cpp"}},
        {"an instrument kind and an account kind on one line",
         "view/invest_view.cpp",
         "bool f(const P& p) { return p.kind == \"bond\" || p.account == \"ИИС\"; }\n",
         {"core/view/invest_view.cpp:1: \"bond\" is a kind spelt in core/store/invest_kinds.cpp",
          "core/view/invest_view.cpp:1: \"ИИС\" is a kind spelt in core/store/invest_kinds.cpp"}},
        {"a budget role assigned, after a block comment over lines",
         "budget/distribution.cpp",
         "/* a role\n   \"none\" in a comment is no code */\nvoid f(Row& row) { row.role = \"none\"; }\n",
         {"core/budget/distribution.cpp:3: \"none\" is a kind spelt in core/store/budget_text.cpp"}},
        {"a raw string whose content is a kind",
         "tax/year.cpp",
         "const char* kRole = R\"(expense)\";\n",
         {"core/tax/year.cpp:1: \"expense\" is a kind spelt in core/store/budget_text.cpp"}},
        {"a table's text in another table's file",
         "store/budget_text.cpp",
         "auto kind = \"etf\";\n",
         {"core/store/budget_text.cpp:1: \"etf\" is a kind spelt in core/store/invest_kinds.cpp"}},
        {"an operation kind assigned",
         "parsers/sber.cpp",
         "void f(ParsedOperation& op) {\n    op.kind_text = \"sbp_in\";\n}\n",
         {"core/parsers/sber.cpp:2: \"sbp_in\" is a kind spelt in core/statement/op_kind.cpp"}},
        {"an operation kind compared in the ledger",
         "ledger/balance.cpp",
         "bool sweep(std::string_view kind) { return kind == \"sweep_to_deposit\"; }\n",
         {"core/ledger/balance.cpp:1: \"sweep_to_deposit\" is a kind spelt in core/statement/op_kind.cpp"}},
        {"a word spelt alike in a file not listed for it",
         "category/edit.cpp",
         "bool f(std::string_view k) { return k == \"income\"; }\n",
         {"core/category/edit.cpp:1: \"income\" is a kind spelt in core/store/budget_text.cpp"}},
        {"wire names, comments, includes and longer texts pass",
         "records/sample.hpp",
         "#include \"currency\"\n// \"bond\"\nauto a = field(\"currency\", &R::currency);\n"
         "auto b = read(field(item, \"share\"));\njson c = {{\"limit\", 10}};\nauto d = \"BUY \";\nchar e = '\"';\n",
         {}},
    };
    for (const Planted& planted : cases) {
        testing::TempDir tree;
        const fs::path file = tree.path() / "core" / planted.path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << planted.text;
        EXPECT_EQ(kind_literal_faults(tree.path()), planted.faults) << planted.what;
    }
}

}  // namespace
}  // namespace korvelin
