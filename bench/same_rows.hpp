#pragma once
// The same rows of one account written as each kind of bank file a profile or the file
// itself maps: a CSV, a spreadsheet and an OFX statement, so that benchmarks can set the
// kinds side by side. Oldest row first; names and numbers are made up.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/ofx_builder.hpp"
#include "support/xlsx_builder.hpp"

namespace korvelin::bench {

inline constexpr const char* kSameRowsAccount = "40817810800000066666";

struct SameRow {
    std::string day;  // YYYY-MM-DD
    std::string amount;
    std::string text;
};

// `count` rows over 2024: a day, an amount and a description.
inline std::vector<SameRow> same_rows(int count) {
    std::vector<SameRow> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int day_of_year = static_cast<int>(static_cast<long long>(i) * 365 / count);
        const auto day = std::chrono::sys_days(std::chrono::year(2024) / 1 / 1) + std::chrono::days(day_of_year);
        const std::chrono::year_month_day ymd(day);
        const int kopecks = (i * 7919) % 1'000'000 + 1;
        out.push_back({fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                                   static_cast<unsigned>(ymd.day())),
                       fmt::format("{}{}.{:02}", i % 5 == 0 ? "" : "-", kopecks / 100, kopecks % 100),
                       fmt::format("Покупка в магазине № {}", i % 3000)});
    }
    return out;
}

// A UTF-8 CSV with a header «Дата;Сумма;Описание», dotted days and comma decimals.
inline std::string same_rows_csv(const std::vector<SameRow>& rows) {
    std::string text = "Дата;Сумма;Описание\r\n";
    text.reserve(rows.size() * 48);
    for (const SameRow& r : rows) {
        std::string amount = r.amount;
        amount[amount.find('.')] = ',';
        text += fmt::format("{}.{}.{};{};{}\r\n", r.day.substr(8, 2), r.day.substr(5, 2), r.day.substr(0, 4), amount, r.text);
    }
    return text;
}

// One sheet «Выписка» with the same header: date cells, numbers and shared texts.
inline std::string same_rows_xlsx(const std::vector<SameRow>& rows) {
    testing::SheetRows sheet{"Выписка", {{testing::shared_cell("Дата"), testing::shared_cell("Сумма"), testing::shared_cell("Описание")}}};
    sheet.rows.reserve(rows.size() + 1);
    for (const SameRow& r : rows)
        sheet.rows.push_back({testing::date_cell(testing::date_serial(r.day)), testing::number_cell(r.amount),
                              testing::shared_cell(r.text)});
    return testing::xlsx_bytes({sheet});
}

// An OFX 2 statement of the account in UTF-8, each row an operation with its own FITID
// and the description as its name; no closing balance, as the other two print none.
inline std::string same_rows_ofx(const std::vector<SameRow>& rows) {
    testing::OfxSpec spec;
    spec.version = 2;
    spec.charset = "UTF-8";
    spec.account = kSameRowsAccount;
    spec.start = "20240101";
    spec.end = "20241231";
    spec.server_time = "20250101120000[+3:MSK]";
    spec.operations.reserve(rows.size());
    int id = 0;
    for (const SameRow& r : rows) {
        std::string posted = r.day;
        std::erase(posted, '-');
        spec.operations.push_back({posted, r.amount, fmt::format("{}", ++id), r.text, {}});
    }
    return testing::ofx_text(spec);
}

// The profile of the CSV (`sheet` false) or the spreadsheet, as the profile store takes it.
inline std::string same_rows_profile_json(bool sheet) {
    return fmt::format(R"({{"name": "Выгрузка", "bank": "Банк выгрузок", "format": "{}",
        "header": ["Дата", "Сумма", "Описание"], "encoding": {}, "delimiter": {}, "header_row": 0,
        "columns": {{"date": 0, "amount": 1, "description": [2]}}, "date_format": "ДД.ММ.ГГГГ", "decimal_mark": ",",
        "amount_sign": "as_is", "outgoing": [], "skip": [], "pending": [], "account_number": "{}", "currency": null,
        "totals": {{}}}})",
                       sheet ? "xlsx" : "csv", sheet ? "null" : "\"utf-8\"", sheet ? "null" : "\";\"", kSameRowsAccount);
}

}  // namespace korvelin::bench
