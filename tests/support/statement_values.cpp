/*
 * Builds parsed operations, statements and a registry in memory, reads stored operations back as
 * texts and writes raw files. The forms that take plain day numbers turn them into dates with
 * march() and hand over to the forms that take Day, so the fields are filled in one place. Money
 * enters as kopecks, and the footer totals are summed from the operations themselves. The
 * statement, the registry and the query share kCardContract, which is how rows imported from such
 * a statement are found again.
 */
#include "support/statement_values.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "store/query.hpp"

namespace korvelin::testing {

statement::ParsedOperation operation(unsigned day, std::int64_t kopecks, std::string description) {
    return operation(march(day), std::nullopt, kopecks, std::move(description));
}

statement::ParsedOperation operation(Day made, std::optional<Day> booked, std::int64_t kopecks,
                                         std::string description) {
    statement::ParsedOperation op;
    op.date = made;
    op.book_date = booked;
    op.amount = Decimal::from_kopecks(kopecks);
    op.description = std::move(description);
    return op;
}

statement::Statement statement(unsigned from, unsigned to, std::optional<unsigned> created,
                                   std::vector<statement::ParsedOperation> operations) {
    return statement(march(from), march(to), created ? std::optional<Day>(march(*created)) : std::nullopt,
                     std::move(operations));
}

statement::Statement statement(Day from, Day to, std::optional<Day> created,
                                   std::vector<statement::ParsedOperation> operations) {
    statement::Statement s;
    s.bank = "t-bank";
    s.contract = kCardContract;
    s.currency = "RUB";
    s.period_from = from;
    s.period_to = to;
    s.created = created;
    // Both totals are kept as magnitudes: -15000, 50000 and -300 give income 50000 and expense
    // 15300.
    std::int64_t income = 0;
    std::int64_t expense = 0;
    for (const auto& op : operations) {
        // The mantissa is taken as kopecks with no rescaling, so operations passed in must have
        // amounts of scale 2.
        const std::int64_t kopecks = op.amount.mantissa_i64().value();  // scale 2 from operation()
        (kopecks < 0 ? expense : income) += kopecks < 0 ? -kopecks : kopecks;
    }
    s.footer_income = Decimal::from_kopecks(income);
    s.footer_expense = Decimal::from_kopecks(expense);
    // Moved only after the loop, which still reads the operations.
    s.operations = std::move(operations);
    return s;
}

registry::Registry card_registry(const std::vector<std::string>& extra_contracts) {
    registry::Registry reg;
    reg.contracts.emplace(kCardContract, registry::RegistryContract{"t-bank", kCardContract, kCardFolder, kCardName, false});
    for (const std::string& number : extra_contracts) {
        reg.contracts.emplace(number, registry::RegistryContract{"t-bank", number, kCardFolder, kCardName, false});
    }
    return reg;
}

std::vector<std::string> stored_operations(store::Connection& db) {
    auto rows = store::query_rows<std::string, std::string>(
        db, "SELECT book_date, description FROM operation WHERE contract = ?", std::string(kCardContract));
    // A failed query throws, so it can't pass for an empty result.
    if (!rows) throw std::runtime_error(rows.error());
    std::vector<std::string> out;
    for (const auto& [day, description] : *rows) out.push_back(day + " " + description);
    // The query gives no order; with the date first, sorting the texts goes by day, then by
    // description.
    std::sort(out.begin(), out.end());
    return out;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // Replaces an existing file but creates no folders. A failed open is caught by the stream
    // check below.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("не записан " + path.string());
}

}  // namespace korvelin::testing
