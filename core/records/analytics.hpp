#pragma once
// The answer of `analytics`: sums by month and by category over a range of days, and
// the capital over that range. Money is text with two decimals, days "%Y-%m-%d".
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "records/capital_day.hpp"
#include "records/fields.hpp"

namespace korvelin::records {

struct MonthSummary {
    std::string month;  // "%Y-%m"
    std::string start;  // cut to the range
    std::string end;
    bool partial = false;
    std::string income_rub = "0.00";
    std::string spending_rub = "0.00";
    std::string outside_rub = "0.00";
    std::string unmatched_in_rub = "0.00";
    std::string unmatched_out_rub = "0.00";

    static constexpr std::string_view record_name = "MonthSummary";
    static constexpr auto fields() {
        return std::tuple{field("month", &MonthSummary::month),
                          day_field("start", &MonthSummary::start),
                          day_field("end", &MonthSummary::end),
                          field("partial", &MonthSummary::partial),
                          money_field("income_rub", &MonthSummary::income_rub),
                          money_field("spending_rub", &MonthSummary::spending_rub),
                          money_field("outside_rub", &MonthSummary::outside_rub),
                          money_field("unmatched_in_rub", &MonthSummary::unmatched_in_rub),
                          money_field("unmatched_out_rub", &MonthSummary::unmatched_out_rub)};
    }
};

// A counterparty's sum in a category; `rest` gathers those beyond the top eight.
struct PartySum {
    std::string name;
    std::string rub = "0.00";
    std::uint64_t count = 0;

    static constexpr std::string_view record_name = "PartySum";
    static constexpr auto fields() {
        return std::tuple{field("name", &PartySum::name), money_field("rub", &PartySum::rub),
                          field("count", &PartySum::count)};
    }
};

struct CategoryRow {
    std::string name;  // in a by_party row, the counterparty's label
    std::optional<std::string> code;
    bool by_party = false;
    std::vector<std::string> months;  // one per month of the answer, same order
    std::string total = "0.00";
    std::string average = "0.00";     // per full month
    std::vector<PartySum> top;    // at most eight, largest first
    std::optional<PartySum> rest;  // none with eight or fewer counterparties

    static constexpr std::string_view record_name = "CategoryRow";
    static constexpr auto fields() {
        return std::tuple{field("name", &CategoryRow::name),         field("code", &CategoryRow::code),
                          field("by_party", &CategoryRow::by_party), money_field("months", &CategoryRow::months),
                          money_field("total", &CategoryRow::total),       money_field("average", &CategoryRow::average),
                          field("top", &CategoryRow::top),           field("rest", &CategoryRow::rest)};
    }
};

struct Analytics {
    std::string start;
    std::string end;
    std::vector<MonthSummary> months;  // every month the range touches, oldest first
    std::vector<CategoryRow> spending;
    std::vector<CategoryRow> income;
    std::vector<CapitalDay> capital;
    std::vector<std::string> missing_rates;  // ascending, each once

    static constexpr std::string_view record_name = "Analytics";
    static constexpr auto fields() {
        return std::tuple{day_field("start", &Analytics::start),       day_field("end", &Analytics::end),
                          field("months", &Analytics::months),     field("spending", &Analytics::spending),
                          field("income", &Analytics::income),     field("capital", &Analytics::capital),
                          field("missing_rates", &Analytics::missing_rates)};
    }
};

}  // namespace korvelin::records
