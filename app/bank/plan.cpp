/*
 * Works out from the store which statements to order from a bank. latest_statements gives one row
 * per contract; plan passes over contracts the registry lacks or has archived, reads the agreement
 * number of the others from the filed PDF, and turns each into a job or a line in `skipped`.
 * known_numbers walks the same rows without the registry and just gathers the numbers. Both reach
 * the files through statement_number, whose answers are kept between calls.
 */
#include "bank/plan.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "bank/agreement_numbers.hpp"
#include "notation/day.hpp"
#include "parsers/format.hpp"
#include "store/query.hpp"
#include "store/registry.hpp"
#include "store/schema.hpp"

namespace korvelin::bank::plan {

Result<BankPlan> load(const context::Context& context, const BankSite& site, agreement::KeptNumbers& kept) {
    KRV_TRY(store::Connection db, context::open_read(context));
    KRV_TRY(const registry::Registry registry, store::registry::load(db));
    return plan(db, registry, site.id, context::today(context),
                StatementFiles{.data_root = context.data.root, .read = context.read_pdf, .kept = kept});
}

Result<BankPlan> plan(store::Connection& db, const registry::Registry& registry, std::string_view bank, Day today,
                      const StatementFiles& files) {
    KRV_TRY(const std::vector<LatestStatement> rows, latest_statements(db, bank));
    BankPlan planned;
    for (const LatestStatement& row : rows) {
        const auto entry = registry.contracts.find(row.contract);
        // These contracts appear in neither list, while the cases below leave a text saying why.
        if (entry == registry.contracts.end() || entry->second.archived) continue;
        const std::string& label = entry->second.name;
        if (!row.file_path) {
            planned.skipped.push_back(::fmt::format("{}: нет файла последней выписки", label));
            continue;
        }
        // The answer has two layers: a failed result means the file could not be used, an empty
        // optional that it was read but holds no number. Either one skips this contract and lets
        // the others go on.
        Result<std::optional<std::string>> number = statement_number(files, row);
        if (!number) {
            planned.skipped.push_back(::fmt::format("{}: последняя выписка не прочитана ({})", label, number.error()));
            continue;
        }
        if (!*number) {
            planned.skipped.push_back(::fmt::format("{}: в выписке нет номера договора", label));
            continue;
        }
        // A stored day that can't be parsed fails the whole plan, unlike an unreadable file.
        KRV_TRY(const Day covered_to, notation::parse_day(row.covered_to));
        // The smaller day keeps `from` from passing `to`. With today 8 May, cover up to 1 May
        // orders 1 to 8 May, the last covered day included again; cover up to 10 May orders 8 May
        // alone.
        planned.jobs.push_back(FetchJob{.account = row.account,
                                        .name = label,
                                        .from = notation::day_text(std::min(today, covered_to)),
                                        .to = notation::day_text(today),
                                        .number = **number});
    }
    return planned;
}

Result<std::vector<LatestStatement>> latest_statements(store::Connection& db, std::string_view bank) {
    // The database's own text goes on as it is.
    return store::query_all(db, kLatestStatements, read_latest_row, bank);
}

Result<LatestStatement> read_latest_row(const store::Statement& row) {
    // The types must follow the column order of kLatestStatements. The extra parentheses keep the
    // commas between them from splitting the macro's argument.
    KRV_TRY(auto columns, (store::read_columns<std::string, std::string, std::string, std::optional<std::string>,
                                               std::int64_t, std::string>(row)));
    auto& [contract, account, covered_to, file_path, id, file_sha256] = columns;
    return LatestStatement{std::move(contract), std::move(account), std::move(covered_to), std::move(file_path), id,
                           std::move(file_sha256)};
}

Result<std::optional<std::string>> statement_number(const StatementFiles& files, const LatestStatement& row) {
    if (!row.file_path) return fail("нет файла выписки");
    const std::filesystem::path file = files.data_root / *row.file_path;
    // The row's id and hash together are the key, so a row that records another hash gets an entry
    // of its own. The parser below runs only when no number is kept for the file as it is now.
    return agreement::kept_number(
        files.kept, file, {row.id, row.file_sha256}, [&](std::string_view bytes) -> Result<std::optional<std::string>> {
            KRV_TRY(const statement::Statement statement, parsers::parse_pdf_bytes(bytes, file, files.read));
            // An empty title becomes none, so that no job is ordered under an empty number and
            // none enters the known set.
            if (!statement.account_title || statement.account_title->empty()) return std::optional<std::string>();
            return statement.account_title;
        });
}

Result<std::set<std::string>> known_numbers(store::Connection& db, std::string_view bank, const StatementFiles& files) {
    KRV_TRY(const std::vector<LatestStatement> rows, latest_statements(db, bank));
    return collect_known_numbers(rows, files);
}

std::set<std::string> collect_known_numbers(const std::vector<LatestStatement>& rows, const StatementFiles& files) {
    std::set<std::string> numbers;
    for (const LatestStatement& row : rows) {
        if (!row.file_path) continue;
        Result<std::optional<std::string>> number = statement_number(files, row);
        // Failures and missing numbers are passed over silently here; one bad file must not hide
        // the numbers of the others.
        if (number && *number) numbers.insert(**number);
    }
    return numbers;
}

std::optional<FetchJob> find_job(const std::vector<FetchJob>& jobs, std::string_view account) {
    // Several contracts may share a folder. The plan's jobs keep the rows' order, by folder and
    // then statement id, so the one with the lowest id is found. The caller gets a copy whose days
    // it may change.
    for (const FetchJob& job : jobs)
        if (job.account == account) return job;
    return std::nullopt;
}

}  // namespace korvelin::bank::plan
