// The overview answer as the interface reads it: every key always there except a
// warning's span, empty lists and maps written empty, absent values as null.
#include <gtest/gtest.h>

#include <string>

#include "records/json.hpp"
#include "records/overview.hpp"

namespace korvelin::records {
namespace {

// A RUB-only ledger: one account with a balance and a statement that gives everything,
// one without a balance whose statement gives nothing but its days.
Overview rub_only_overview() {
    // Members not assigned below keep the record's defaults, and the golden text pins those too:
    // rates is written as {}, while rates_day and unmatched_total are written as null.
    Overview o;
    o.today = "2024-03-20";
    o.capital_rub = "1500.50";
    // Set to false because the default is true, as the empty overview below shows; leaving the
    // default would not prove that the member is written at all.
    o.capital_complete = false;
    o.by_currency = {CurrencyTotal{"RUB", "1500.50", "1500.50"}};

    // archived, stale, unchecked, printed_closing and printed_on stay at their defaults, so the
    // golden text expects false for the first three and null for the last two.
    AccountRow full;
    full.id = "t-bank/main";
    full.name = "Основной";
    full.bank = "t-bank";
    full.bank_name = "Т-Банк";
    full.kind = "счёт физлица";
    full.currency = "RUB";
    full.data_from = "2024-01-01";
    full.data_to = "2024-03-15";
    full.balance = "1500.50";
    full.balance_rub = "1500.50";
    full.as_of = "2024-03-20";
    full.has_snapshot = true;
    // The values are positional: from, to, created, file, name, imported, opening, closing, id,
    // level, bank_name. Many neighbours are text, so two swapped values would still compile and
    // show up just as a mismatch in the golden text.
    full.statements = {StatementRow{"2024-01-01", "2024-03-15", "2024-03-16", "statement/t-bank/main/a.pdf", "a.pdf",
                                    "2024-03-17T10:00:05", "0.00", "1500.50", 7, "printed", "Т-Банк"}};

    // balance, balance_rub and as_of are left unset and must come out as null, not as "0.00": an
    // unknown balance differs from a zero one.
    AccountRow bare;
    bare.id = "sber/old";
    // The quotes inside the name make the writer escape them; the golden text expects a backslash
    // before each.
    bare.name = "Старый \"зарплатный\"";
    bare.bank = "sber";
    bare.bank_name = "Сбербанк";
    bare.archived = false;
    bare.kind = "счёт";
    bare.currency = "RUB";
    bare.data_from = "2023-05-01";
    bare.data_to = "2023-05-31";
    bare.stale = true;
    // The empty values are created, file, name, opening and closing. Their keys must still be
    // written, with null, unlike the from and to of a warning.
    bare.statements = {StatementRow{"2023-05-01", "2023-05-31", std::nullopt, std::nullopt, std::nullopt,
                                    "2023-06-01T08:00:00", std::nullopt, std::nullopt, 8, "none", "Сбербанк"}};
    // The order matters twice: the golden text lists the accounts this way, and the foreign
    // currency test changes the second one through accounts[1].
    o.accounts = {full, bare};

    // income and unmatched are not set, so the golden text expects an empty list and 0 for them.
    o.period.start = "2024-03-01";
    o.period.end = "2024-03-31";
    o.period.income_rub = "0.00";
    // The total is written without a sign, while the rows that make it up are negative: -200.00
    // and -50.00 give 250.00. The writer is expected to copy both as they stand.
    o.period.spending_rub = "250.00";
    // The values are name, code, by_party and rub. Neither row has a code, so null is expected
    // beside both values of by_party.
    o.period.spending = {CategorySum{"Кафе", std::nullopt, false, "-200.00"},
                         CategorySum{"Аренда у Ивана", std::nullopt, true, "-50.00"}};
    // Unlike spending_rub, this total keeps its minus sign, and its one row below has the same
    // -0.07. That row also covers a code that is present.
    o.period.outside_rub = "-0.07";
    o.period.outside = {CategorySum{"Комиссии", "fee", false, "-0.07"}};
    // in_rub of the total is not set here and is expected as "0.00", the default.
    o.period.untracked.count = 1;
    o.period.untracked.out_rub = "300.00";
    o.period.untracked.accounts = {records::UntrackedAccount{"Вклад в ВТБ", "ВТБ", 1, "0.00", "300.00"}};

    // The three warnings cover the shapes of the answer: an account without a span, neither
    // account nor span, and both. A missing account is written as null, but a missing from and to
    // leave no key behind. The sixth value is empty in all three, and the golden text has no key
    // for it.
    o.warnings = {
        OverviewWarning{WarningKind::NoBalance, "Старый: в выписках нет остатков — введите текущий остаток",
                        "sber/old", std::nullopt, std::nullopt, std::nullopt},
        OverviewWarning{WarningKind::NoRate, "нет курса ЦБ для USD", std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt},
        OverviewWarning{WarningKind::Gap, "Основной: нет выписок за 20.02–04.03.2024", "t-bank/main",
                        "2024-02-20", "2024-03-04", std::nullopt},
    };
    return o;
}

// Comparing the whole text, not parsed JSON, also pins the order of the keys, the absence of
// spaces and the choice between null and a left-out key. A new or moved member of the record
// therefore needs the same change here.
TEST(OverviewJson, RubOnlyGolden) {
    // The adjacent raw literals join into one line without breaks. Inside them a backslash stands
    // for itself, so the escaped quotes around the account name are two characters each, exactly
    // as JSON has them.
    const std::string expected =
        R"({"today":"2024-03-20","rates":{},"rates_day":null,"capital_rub":"1500.50","capital_complete":false,)"
        R"("by_currency":[{"currency":"RUB","amount":"1500.50","rub":"1500.50"}],)"
        R"("accounts":[)"
        R"({"id":"t-bank/main","name":"Основной","bank":"t-bank","bank_name":"Т-Банк","archived":false,)"
        R"("kind":"счёт физлица","currency":"RUB","data_from":"2024-01-01","data_to":"2024-03-15",)"
        R"("balance":"1500.50","balance_rub":"1500.50","as_of":"2024-03-20","stale":false,"has_snapshot":true,"unchecked":false,)"
        R"("printed_closing":null,"printed_on":null,)"
        R"("statements":[{"from":"2024-01-01","to":"2024-03-15","created":"2024-03-16",)"
        R"("file":"statement/t-bank/main/a.pdf","name":"a.pdf","imported":"2024-03-17T10:00:05",)"
        R"("opening":"0.00","closing":"1500.50","id":7,"level":"printed","bank_name":"Т-Банк"}]},)"
        R"({"id":"sber/old","name":"Старый \"зарплатный\"","bank":"sber","bank_name":"Сбербанк","archived":false,)"
        R"("kind":"счёт","currency":"RUB","data_from":"2023-05-01","data_to":"2023-05-31",)"
        R"("balance":null,"balance_rub":null,"as_of":null,"stale":true,"has_snapshot":false,"unchecked":false,)"
        R"("printed_closing":null,"printed_on":null,)"
        R"("statements":[{"from":"2023-05-01","to":"2023-05-31","created":null,"file":null,"name":null,)"
        R"("imported":"2023-06-01T08:00:00","opening":null,"closing":null,"id":8,"level":"none",)"
        R"("bank_name":"Сбербанк"}]}],)"
        R"("period":{"start":"2024-03-01","end":"2024-03-31","income_rub":"0.00","spending_rub":"250.00",)"
        R"("income":[],"spending":[{"name":"Кафе","code":null,"by_party":false,"rub":"-200.00"},)"
        R"({"name":"Аренда у Ивана","code":null,"by_party":true,"rub":"-50.00"}],)"
        R"("outside_rub":"-0.07","outside":[{"name":"Комиссии","code":"fee","by_party":false,"rub":"-0.07"}],)"
        R"("unmatched":0,"untracked":{"count":1,"in_rub":"0.00","out_rub":"300.00","accounts":[)"
        R"({"label":"Вклад в ВТБ","bank":"ВТБ","count":1,"in_rub":"0.00","out_rub":"300.00"}]}},)"
        R"("unmatched_total":null,)"
        R"("warnings":[)"
        R"({"kind":"no_balance","text":"Старый: в выписках нет остатков — введите текущий остаток","account":"sber/old"},)"
        R"({"kind":"no_rate","text":"нет курса ЦБ для USD","account":null},)"
        R"({"kind":"gap","text":"Основной: нет выписок за 20.02–04.03.2024","account":"t-bank/main",)"
        R"("from":"2024-02-20","to":"2024-03-04"}]})";
    EXPECT_EQ(to_json(rub_only_overview()), expected);
}

// Sets just the three days and leaves the rest to the defaults, which makes this the test of the
// defaults themselves: sums are "0.00", counts are 0, lists and maps are empty and
// capital_complete is true.
TEST(OverviewJson, EmptyOverviewKeepsEveryKey) {
    Overview o;
    o.today = "2025-01-01";
    o.period.start = "2025-01-01";
    o.period.end = "2025-01-31";
    EXPECT_EQ(to_json(o),
              R"({"today":"2025-01-01","rates":{},"rates_day":null,"capital_rub":"0.00","capital_complete":true,)"
              R"("by_currency":[],"accounts":[],"period":{"start":"2025-01-01","end":"2025-01-31","income_rub":"0.00",)"
              R"("spending_rub":"0.00","income":[],"spending":[],"outside_rub":"0.00","outside":[],"unmatched":0,)"
              R"("untracked":{"count":0,"in_rub":"0.00","out_rub":"0.00","accounts":[]}},)"
              R"("unmatched_total":null,"warnings":[]})");
}

// Starts from the RUB ledger and changes what a second currency touches. It looks for fragments
// instead of the whole text, so each fragment takes in neighbouring keys where their order
// matters.
TEST(OverviewJson, ForeignCurrencyRatesAndUnmatchedTotal) {
    Overview o = rub_only_overview();
    // Given as USD, CNY, EUR but expected below as CNY, EUR, USD: the answer lists rates by
    // currency code, whatever the order here.
    o.rates = {{"USD", "92.5"}, {"CNY", "12.6731"}, {"EUR", "100.1234"}};
    o.rates_day = "2024-03-15";
    // A currency total without a value in roubles: the amount stays and rub becomes null.
    o.by_currency.push_back(CurrencyTotal{"USD", "10.00", std::nullopt});
    o.accounts[1].currency = "USD";
    // balance_rub stays unset, so the account shows a known balance of 10.00 next to an unknown
    // one in roubles.
    o.accounts[1].balance = "10.00";
    o.accounts[1].as_of = "2024-03-20";
    o.period.unmatched = 2;  // the period's count; the total is the whole ledger's
    // The numbers 2 and 7 differ on purpose of the check: if the writer mixed up the period's
    // count and the total, one of the fragments below would not be found.
    o.unmatched_total = UnmatchedTotal{7, "2022-11-03"};
    const std::string json = to_json(o);

    EXPECT_NE(json.find(R"("rates":{"CNY":"12.6731","EUR":"100.1234","USD":"92.5"},"rates_day":"2024-03-15",)"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(R"({"currency":"USD","amount":"10.00","rub":null})"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("balance":"10.00","balance_rub":null,"as_of":"2024-03-20")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("unmatched":2,"untracked":{)"), std::string::npos) << json;
    // The closing brackets end the untracked account, its list, the untracked part and the period,
    // in that order. This proves that unmatched_total stands beside the period and not inside it.
    EXPECT_NE(json.find(R"("out_rub":"300.00"}]}},"unmatched_total":{"count":7,"since":"2022-11-03"},"warnings":)"),
              std::string::npos)
        << json;
}

TEST(OverviewJson, EveryWarningKindHasItsName) {
    // The names are spelled out because the interface matches on them. The loop walks this table
    // and not the enum, so a new kind needs its own row here.
    const std::pair<WarningKind, std::string_view> kinds[] = {
        {WarningKind::NoBalance, "no_balance"}, {WarningKind::LabelConflict, "label_conflict"},
        {WarningKind::NoRate, "no_rate"},       {WarningKind::Snapshot, "snapshot"},
        {WarningKind::Gap, "gap"},              {WarningKind::Stale, "stale"},
        {WarningKind::Unmatched, "unmatched"},  {WarningKind::Proposals, "proposals"},
    };
    for (const auto& [kind, name] : kinds) EXPECT_EQ(json_name(kind), name);
}

}  // namespace
}  // namespace korvelin::records
