// make-profiled-statement LAYOUT OUT.pdf [--seed N] [--rows N] [--first-day YYYY-MM-DD]
// [--tampered ROW]: a made-up bank's statement PDF for browser tests, of the layout
// head_totals, balance_column or debit_credit. Prints what it holds as JSON on standard
// output: {"account", "from", "to", "opening", "closing", "pages", "operations": [{"day",
// "amount", "description"}]}. Exit status 0 on success, 1 with a message on standard error.
#include <nlohmann/json.hpp>

#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "base/day.hpp"
#include "support/profiled_statement.hpp"

namespace {

using nlohmann::json;
using namespace korvelin;

// Takes the text only if all of it is an unsigned decimal. from_chars skips no spaces and accepts
// no sign for an unsigned type, and the check on end refuses leftovers: "12" gives 12, while
// "12a", "-1" and "" fail.
bool number_of(std::string_view text, std::size_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

// Options are gathered first, then the statement is built once from them, and the PDF and the JSON
// both come from that one object, so they describe the same operations.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "использование: make-profiled-statement LAYOUT OUT.pdf [--seed N] [--rows N] "
                     "[--first-day ГГГГ-ММ-ДД] [--tampered N]\n";
        return 2;
    }
    testing::ProfiledOptions options;
    const std::string_view layout = argv[1];
    if (layout == "head_totals") options.layout = testing::ProfiledLayout::head_totals;
    else if (layout == "balance_column") options.layout = testing::ProfiledLayout::balance_column;
    else if (layout == "debit_credit") options.layout = testing::ProfiledLayout::debit_credit;
    else {
        std::cerr << "неизвестный макет: " << layout << "\n";
        return 1;
    }
    // Flags and values are read in pairs after the two fixed arguments, hence the step of two. A
    // flag given twice keeps its later value.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        const std::string_view value = argv[i + 1];
        std::size_t n = 0;
        // Tested before the numeric parse, because number_of would refuse a date such as
        // 2024-01-31.
        if (flag == "--first-day") {
            auto day = day::parse(value, DayForm::Iso);
            if (!day) {
                std::cerr << "не дата: " << value << "\n";
                return 1;
            }
            options.first_day = *day;
        } else if (!number_of(value, n)) {
            // The value is parsed before the flag's name is compared, so "--other x" is reported
            // as a bad number and "--other 5" as an unknown flag.
            std::cerr << flag << ": не число " << value << "\n";
            return 1;
        } else if (flag == "--seed") {
            options.seed = static_cast<std::uint32_t>(n);
        } else if (flag == "--rows") {
            options.rows = n;
        } else if (flag == "--tampered") {
            options.tampered_row = n;
        } else {
            std::cerr << "неизвестный ключ: " << flag << "\n";
            return 1;
        }
    }
    const testing::ProfiledStatement statement = testing::profiled_statement(options);
    // The PDF is written before anything is printed, so a failed write leaves standard output
    // empty.
    if (auto written = testing::write_statement_pdf(statement.pdf, argv[2]); !written) {
        std::cerr << written.error() << "\n";
        return 1;
    }
    // Starts as an explicit array so that a statement with no operations prints [] and not null.
    json operations = json::array();
    for (const testing::ProfiledOperation& op : statement.operations)
        operations.push_back({{"day", day::iso(op.day)}, {"amount", op.amount}, {"description", op.description}});
    std::cout << json{{"account", statement.account}, {"from", day::iso(statement.from)}, {"to", day::iso(statement.to)},
                      {"opening", statement.opening}, {"closing", statement.closing}, {"pages", statement.pages},
                      {"operations", operations}}
                     .dump()
              << "\n";
    return 0;
}
