// The distribution answer as the interface reads it: every key of the six records in
// its order, absent values as null, pay days as numbers.
#include <gtest/gtest.h>

#include <string>

#include "records/distribution.hpp"
#include "records/json.hpp"

namespace korvelin::records {
namespace {

// The whole output is compared with one literal, so a renamed, moved, added or dropped key fails
// the test, and so does a stray space. The sample is built from the inside out: a budget line, two
// payout plans that hold lines, then the view that holds the plans.
TEST(DistributionJson, EveryKeyInOrder) {
    // All the fields are filled here, so each key of a line is seen once with a real value. The
    // figures agree with each other (5000.00 + 15000.00 = 20000.00, and 15000.00 - (-1.50) =
    // 15001.50), but the expected text just repeats them. C++ wants designated initialisers in
    // declaration order, so moving a member of BudgetLine means moving it here too.
    BudgetLine line{.kind = "expense",
                    .name = "Еда",
                    .account = "alfa/food",
                    .mode = "limit",
                    .amount = "20000.00",
                    .before = "5000.00",
                    .before_on = "2025-09-04",
                    .plan = "15000.00",
                    .fact = "-1.50",
                    .after = "20000.00",
                    .status = "partial",
                    .remaining = "15001.50"};
    // The plan with nothing absent. Its three days around the payout differ (the 20th, the 19th
    // and the 18th), so a mix-up between nominal, day and before_day shows in the output.
    PayoutPlan received{.source = "ООО Ромашка",
                        .nominal = "2025-09-20",
                        .day = "2025-09-19",
                        .salary = "100000.00",
                        .salary_estimated = false,
                        .income_account = "tbank/salary",
                        .income_before = "0.00",
                        .before_day = "2025-09-18",
                        .available = "100000.00",
                        .fact_to = "2025-09-25",
                        .has_params = true,
                        .lines = {line}};
    // The counterpart with the optional fields empty, both in the plan and in its single line. The
    // two flags are plain booleans, so they must come out as false and not as null.
    PayoutPlan next{.source = std::nullopt,
                    .nominal = std::nullopt,
                    .day = "2025-09-25",
                    .salary = std::nullopt,
                    .salary_estimated = false,
                    .income_account = std::nullopt,
                    .income_before = std::nullopt,
                    .before_day = "2025-09-24",
                    .available = std::nullopt,
                    .fact_to = std::nullopt,
                    .has_params = false,
                    .lines = {BudgetLine{.kind = "savings",
                                         .name = "Накопления",
                                         .account = std::nullopt,
                                         .mode = std::nullopt,
                                         .amount = std::nullopt,
                                         .before = std::nullopt,
                                         .before_on = std::nullopt,
                                         .plan = std::nullopt,
                                         .fact = std::nullopt,
                                         .after = std::nullopt,
                                         .status = std::nullopt,
                                         .remaining = std::nullopt}}};
    // The same plan stands both as current and as the only payout, which checks one record in an
    // optional and in a list. The account rows and the sources come in contrasting pairs: mode,
    // amount and since set against absent, days {5, 20} against no days. A role of "none" is
    // ordinary text and stays quoted, unlike an absent mode.
    const Distribution view{
        .today = "2025-09-25",
        .current = received,
        .next = next,
        .payouts = {received},
        .accounts = {BudgetAccountRow{.account = "alfa/food",
                                      .name = "Еда",
                                      .currency = "RUB",
                                      .role = "expense",
                                      .mode = "limit",
                                      .amount = "20000.00",
                                      .payouts = "5",
                                      .since = "2025-01-01"},
                     BudgetAccountRow{.account = "ozon/fun",
                                      .name = "Развлечения",
                                      .currency = "RUB",
                                      .role = "none",
                                      .mode = std::nullopt,
                                      .amount = std::nullopt,
                                      .payouts = "all",
                                      .since = std::nullopt}},
        .items = {BudgetItemRow{.name = "Ипотека",
                                .amount = "45000.00",
                                .payout = "5",
                                .account = std::nullopt,
                                .since = "2025-01-01"}},
        .sources = {PayoutSource{.party = 7, .label = "ООО Ромашка", .days = {5, 20}},
                    PayoutSource{.party = -2, .label = "ИП Без дней", .days = {}}}};

    // Adjacent raw literals join into one string at compile time, so the line breaks here do not
    // reach the expected JSON.
    const std::string line_json =
        R"({"kind":"expense","name":"Еда","account":"alfa/food","mode":"limit","amount":"20000.00",)"
        R"("before":"5000.00","before_on":"2025-09-04","plan":"15000.00","fact":"-1.50","after":"20000.00",)"
        R"("status":"partial","remaining":"15001.50"})";
    // The literals are joined before the plus is applied, so the first sum is a literal plus a
    // std::string, which compiles. The closing "]}" ends the list of lines and then the plan
    // itself.
    const std::string received_json =
        R"({"source":"ООО Ромашка","nominal":"2025-09-20","day":"2025-09-19","salary":"100000.00",)"
        R"("salary_estimated":false,"income_account":"tbank/salary","income_before":"0.00",)"
        R"("before_day":"2025-09-18","available":"100000.00","fact_to":"2025-09-25","has_params":true,)"
        R"("lines":[)" + line_json + "]}";
    // The payouts of an account are text ("5" or "all") and stay quoted, while the days of a
    // source are numbers: {5, 20} gives [5,20]. The source without days gives [] and not null, and
    // its party of -2 keeps the sign.
    EXPECT_EQ(to_json(view),
              R"({"today":"2025-09-25","current":)" + received_json +
                  R"(,"next":{"source":null,"nominal":null,"day":"2025-09-25","salary":null,)"
                  R"("salary_estimated":false,"income_account":null,"income_before":null,)"
                  R"("before_day":"2025-09-24","available":null,"fact_to":null,"has_params":false,)"
                  R"("lines":[{"kind":"savings","name":"Накопления","account":null,"mode":null,"amount":null,)"
                  R"("before":null,"before_on":null,"plan":null,"fact":null,"after":null,"status":null,)"
                  R"("remaining":null}]},"payouts":[)" + received_json +
                  R"(],"accounts":[{"account":"alfa/food","name":"Еда","currency":"RUB","role":"expense",)"
                  R"("mode":"limit","amount":"20000.00","payouts":"5","since":"2025-01-01"},)"
                  R"({"account":"ozon/fun","name":"Развлечения","currency":"RUB","role":"none","mode":null,)"
                  R"("amount":null,"payouts":"all","since":null}],)"
                  R"("items":[{"name":"Ипотека","amount":"45000.00","payout":"5","account":null,)"
                  R"("since":"2025-01-01"}],)"
                  R"("sources":[{"party":7,"label":"ООО Ромашка","days":[5,20]},)"
                  R"({"party":-2,"label":"ИП Без дней","days":[]}]})");
}

// Checks what a view gives when almost nothing is set: an absent current is null, while the four
// empty lists stay as [] under their keys.
TEST(DistributionJson, EmptyListsAndNoCurrent) {
    Distribution view;
    view.today = "2025-09-25";
    // The next plan is a full record even when nothing is known about it, so its keys are all
    // written. Only its two days are set here; the rest rests on the default members, with both
    // flags expected to be false and the lines empty.
    view.next.day = "2025-09-25";
    view.next.before_day = "2025-09-24";
    EXPECT_EQ(to_json(view),
              R"({"today":"2025-09-25","current":null,"next":{"source":null,"nominal":null,"day":"2025-09-25",)"
              R"("salary":null,"salary_estimated":false,"income_account":null,"income_before":null,)"
              R"("before_day":"2025-09-24","available":null,"fact_to":null,"has_params":false,"lines":[]},)"
              R"("payouts":[],"accounts":[],"items":[],"sources":[]})");
}

}  // namespace
}  // namespace korvelin::records
