// Each layout's file mapped into statements: the rows booked, left out and held, the
// level its checks reach with the opening and closing that level gives, and a tampered
// copy refused with «не сходится».
#include "bankfiles/file_statements.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/bank_files.hpp"
#include "support/parsed_statement_checks.hpp"
#include "support/sheet_files.hpp"

namespace korvelin::bankfiles {
namespace {

using statement::Level;

// How a mapped table is handed over: kept for more (a preview), or read for the
// mapping alone, its rows let go as they are mapped (an import).
enum class Handed { kept, let_go };

// Checks the profile, reads the table and maps it, handing back the first failure as it stands, so
// a test can compare one error text whichever step refused. A null profile skips the check and
// leaves the request at its defaults, which is how the exchange and OFX files are read.
Result<FileStatements> mapped(const std::string& bytes, const Profile* profile, const ImportChoices& choices = {},
                              Handed handed = Handed::kept) {
    // Declared out here because file_statements gets a pointer into it; declared inside the block
    // below, it would be gone before the mapping starts.
    std::optional<Profile> checked;
    if (profile) {
        Result<Profile> made = checked_profile(*profile);
        if (!made) return made.failure();
        checked = *made;
    }
    TableRequest request;
    if (checked) {
        if (checked->encoding) request.encoding = encoding_named(*checked->encoding);
        // Takes the first byte alone, so a delimiter that is set must not be an empty string.
        if (checked->delimiter) request.delimiter = (*checked->delimiter)[0];
        request.sheet = checked->sheet;
    }
    KRV_TRY(Table table, read_table(bytes, request));
    // Moving the table gives its rows up to be let go as they are mapped, so nothing may read
    // `table` afterwards. The call below passes it as an lvalue and keeps it whole.
    if (handed == Handed::let_go) return file_statements(std::move(table), checked ? &*checked : nullptr, choices);
    return file_statements(table, checked ? &*checked : nullptr, choices);
}

// The parse result is dereferenced unchecked, so the text must be a valid amount, written with a
// dot as in "1234.50".
Decimal money(std::string_view text) { return *Decimal::parse(text); }

// What a mapped statement must show. An empty opening or closing demands that the statement has
// none; it does not switch the comparison off.
struct Expected {
    std::size_t operations;
    Level level;
    std::optional<std::string> opening;
    std::optional<std::string> closing;
    std::string from;
    std::string to;
};

void expect_statement(const statement::Statement& st, const Expected& e, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(st.operations.size(), e.operations);
    EXPECT_EQ(st.level, e.level);
    // Balances are compared as printed text, which pins the two decimal places along with the
    // value and tells an absent balance from a zero one, printed "0.00".
    EXPECT_EQ(st.opening ? std::optional(st.opening->to_string()) : std::nullopt, e.opening);
    EXPECT_EQ(st.closing ? std::optional(st.closing->to_string()) : std::nullopt, e.closing);
    EXPECT_EQ(day::iso(st.period_from), e.from);
    EXPECT_EQ(day::iso(st.period_to), e.to);
    EXPECT_EQ(st.bank, "file");
}

TEST(BankFileStatements, EachLayoutReachesItsLevel) {
    const Profile vtb = testing::vtb_profile();
    const Result<FileStatements> v = mapped(testing::vtb_csv(), &vtb);
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(v->statements.size(), 1u);
    // The figures can be followed by hand: the incoming operations add up to 82604.01, so 10000.00
    // + 82604.01 − 91369.45 leaves 1234.56 spent.
    expect_statement(v->statements[0], {3, Level::printed, "10000.00", "91369.45", "2024-02-01", "2024-02-29"}, "vtb");
    EXPECT_EQ(v->pending, 1u);
    EXPECT_EQ(v->statements[0].operations[2].description, "Кафе «Ромашка»; зал");
    EXPECT_EQ(v->statements[0].operations[1].book_date, day::from_ymd(2024, 2, 6));
    EXPECT_EQ(v->statements[0].operations[1].time, "12:00:00");
    EXPECT_EQ(v->statements[0].bank_name, "ВТБ");

    const Profile tbank = testing::tbank_profile();
    const Result<FileStatements> t = mapped(testing::tbank_csv(), &tbank);
    ASSERT_TRUE(t) << t.error();
    // With no balance given there is nothing to hold the sum of the operations against, so the
    // level stays none and both ends stay empty.
    expect_statement(t->statements[0], {4, Level::none, std::nullopt, std::nullopt, "2024-03-01", "2024-03-04"}, "tbank");
    EXPECT_EQ(t->skipped, 1u);
    const statement::ParsedOperation& hotel = t->statements[0].operations[0];
    EXPECT_EQ(hotel.op_currency, "USD");
    EXPECT_EQ(hotel.op_amount, money("25.00"));
    EXPECT_FALSE(t->statements[0].operations[1].op_currency) << "the account's own currency is kept empty";
    // The same bytes with both balances typed in. Going from 2000.00 to 500.00 needs the four
    // operations to sum to −1500.00, and meeting that lifts the level from none to typed.
    const Result<FileStatements> typed =
        mapped(testing::tbank_csv(), &tbank, {.balances = TypedBalances{money("2000.00"), money("500.00")}});
    ASSERT_TRUE(typed) << typed.error();
    expect_statement(typed->statements[0], {4, Level::typed, "2000.00", "500.00", "2024-03-01", "2024-03-04"}, "typed");

    const Profile alfa = testing::alfa_profile();
    const Result<FileStatements> a = mapped(testing::alfa_csv(), &alfa);
    ASSERT_TRUE(a) << a.error();
    expect_statement(a->statements[0], {3, Level::none, std::nullopt, std::nullopt, "2024-04-01", "2024-04-02"}, "alfa");
    EXPECT_EQ(a->statements[0].contract, testing::kAlfaAccount);
    EXPECT_EQ(a->statements[0].operations[1].amount, money("-1234.50"));
    EXPECT_EQ(a->statements[0].currency, "RUB");

    const Profile chain = testing::chain_profile();
    const Result<FileStatements> c = mapped(testing::chain_csv(), &chain);
    ASSERT_TRUE(c) << c.error();
    // The balance column gives both ends: from 1000.00 to 1700.00 the three operations must add
    // 700.00.
    expect_statement(c->statements[0], {3, Level::balance, "1000.00", "1700.00", "2024-05-01", "2024-05-03"}, "chain");
    // This file lists its newest row first, so the operation at the front comes from its last row.
    EXPECT_EQ(c->statements[0].operations.front().description, "Возврат") << "kept oldest first";

    // No encoding is passed for either copy, so the table has to be found from the bytes, and both
    // must yield the same statement. The sum runs 1000.00 + 5000.00 − 1200.50 = 4799.50.
    for (const bool dos : {false, true}) {
        const Result<FileStatements> x = mapped(testing::exchange_file(false, "4799.50", dos), nullptr);
        ASSERT_TRUE(x) << x.error();
        const statement::Statement& st = x->statements[0];
        expect_statement(st, {2, Level::printed, "1000.00", "4799.50", "2024-06-01", "2024-06-04"}, "1c");
        EXPECT_EQ(st.created, day::from_ymd(2024, 6, 5));
        EXPECT_EQ(st.bank_name, "Банк из файла");
        EXPECT_EQ(st.operations[0].doc_id, "15");
        // The operation's date and its booking date are a day apart, so a mapping that swapped
        // them or filled both from one field would fail here.
        EXPECT_EQ(st.operations[0].date, day::from_ymd(2024, 6, 2));
        EXPECT_EQ(st.operations[0].book_date, day::from_ymd(2024, 6, 3));
        EXPECT_EQ(st.operations[0].description, "Оплата по счёту 7");
        EXPECT_EQ(st.operations[1].amount, money("-1200.50"));
        EXPECT_EQ(st.operations[1].description, "Аренда за июнь");
    }
    const Result<FileStatements> two = mapped(testing::exchange_file(true), nullptr);
    ASSERT_TRUE(two) << two.error();
    // Stops the test before the index below could read past the end. The second account keeps its
    // own balances: one operation takes it from 0.00 to 300.00.
    ASSERT_EQ(two->statements.size(), 2u);
    expect_statement(two->statements[1], {1, Level::printed, "0.00", "300.00", "2024-06-01", "2024-06-04"}, "second");
}

// Most copies are off by a single kopeck, so no tolerance may creep into the checks. In the last
// case both typed balances are raised by 0.01: their difference is still 81369.45, which the
// operations meet, and only holding them against the printed pair can refuse them.
TEST(BankFileStatements, TamperedCopiesAreRefused) {
    const Profile vtb = testing::vtb_profile();
    EXPECT_EQ(mapped(testing::vtb_csv("82 604,02"), &vtb).error(),
              "не сходится: поступления по операциям 82604.01, в файле 82604.02");
    const Profile chain = testing::chain_profile();
    // The refusal names the file's row where the running sum and the balance part: 2000.10 is
    // printed where the operations lead to 2000.00.
    EXPECT_EQ(mapped(testing::chain_csv(2), &chain).error(), "не сходится: в строке 3 остаток 2000.10, по операциям 2000.00");
    EXPECT_EQ(mapped(testing::exchange_file(false, "4799.51"), nullptr).error(),
              "не сходится: остаток по операциям 4799.50, в файле 4799.51");
    const Profile tbank = testing::tbank_profile();
    // The operations lead from 2000.00 to 500.00, so 500.01 misses by one kopeck. This refusal
    // carries no figures, unlike those for balances found in the file.
    EXPECT_EQ(mapped(testing::tbank_csv(), &tbank, {.balances = TypedBalances{money("2000.00"), money("500.01")}}).error(),
              "не сходится");
    // Typed balances beside printed ones must be the same.
    EXPECT_EQ(mapped(testing::vtb_csv(), &vtb, {.balances = TypedBalances{money("10000.01"), money("91369.46")}}).error(),
              "не сходится: введены 10000.01 и 91369.46, по файлу 10000.00 и 91369.45");
}

// Accepting unchecked turns a mismatch with totals the profile picked into a stored statement: its
// level falls to none, the refusal's text moves into the note, and the opening is left empty so
// that an unproven balance is not shown as checked. Mismatches of other kinds are still refused.
TEST(BankFileStatements, AcceptUncheckedOnlyForPickedTotals) {
    const Profile vtb = testing::vtb_profile();
    const Result<FileStatements> v = mapped(testing::vtb_csv("82 604,02"), &vtb, {.balances = std::nullopt, .accept_unchecked = true});
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->statements[0].level, Level::none);
    EXPECT_EQ(v->statements[0].note, "не сходится: поступления по операциям 82604.01, в файле 82604.02");
    EXPECT_FALSE(v->statements[0].opening);
    // An exchange file's own closing balance is not a figure picked by a profile, so the choice
    // does not waive it.
    EXPECT_FALSE(mapped(testing::exchange_file(false, "4799.51"), nullptr, {.balances = std::nullopt, .accept_unchecked = true}));
    const Profile chain = testing::chain_profile();
    // A broken chain of balances is not waived either, even though a profile names the column.
    EXPECT_FALSE(mapped(testing::chain_csv(3), &chain, {.balances = std::nullopt, .accept_unchecked = true}));
}

TEST(BankFileStatements, RowRefusals) {
    const Profile tbank = testing::tbank_profile();
    struct Case {
        std::string name;
        std::string bytes;
        std::string refusal;
    };
    // Thirteen cells, the header the profile expects; a different one would be refused before any
    // row was looked at, as the "header" case shows.
    const std::string header = "Дата операции;Дата платежа;Номер карты;Статус;Сумма операции;Валюта операции;"
                               "Сумма платежа;Валюта платежа;Кэшбэк;Категория;MCC;Описание;Бонусы\r\n";
    // Each file has one fault, so the refusal can come from that rule alone. "1,234" must be
    // refused and not taken for 1234, while "1 000" with a blank is 1000. The "wide" row has an
    // empty thirteenth cell and "extra" as the fourteenth. In "currencies" the first row settles
    // RUB, and the next row's USD is refused.
    const Case cases[] = {
        {"dotted", header + "01.03.2024;;;OK;;;1.234.5;RUB;;;;x;\r\n", "в строке 2: не сумма «1.234.5»"},
        {"three places", header + "01.03.2024;;;OK;;;1,234;RUB;;;;x;\r\n", "в строке 2: не сумма «1,234»"},
        {"date", header + "31.02.2024;;;OK;;;1,00;RUB;;;;x;\r\n", "в строке 2: не дата «31.02.2024»"},
        {"wide", header + "01.03.2024;;;OK;;;1,00;RUB;;;;x;;extra\r\n",
         "в строке 2 ячеек больше, чем в заголовке (14 из 13)"},
        {"currencies", header + "01.03.2024;;;OK;;;1,00;RUB;;;;x;\r\n02.03.2024;;;OK;;;1,00;USD;;;;x;\r\n",
         "в строке 3 валюта USD, а у счёта …4321 уже RUB"},
        {"header", "Дата;Сумма\r\n", "заголовок в строке 1 не тот, что в разметке «Т-Банк карта»"},
        {"empty", header, "в файле нет проведённых операций"},
        {"whole roubles", header + "01.03.2024;;;OK;;;1 000;RUB;;;;x;\r\n", ""},
    };
    for (const Case& c : cases) {
        const Result<FileStatements> got = mapped(c.bytes, &tbank);
        // An empty refusal marks a file that must be mapped, so its amount is checked instead.
        if (c.refusal.empty()) {
            ASSERT_TRUE(got) << c.name << ": " << got.error();
            EXPECT_EQ(got->statements[0].operations[0].amount, money("1000")) << c.name;
            continue;
        }
        ASSERT_FALSE(got) << c.name;
        EXPECT_EQ(got.error(), c.refusal) << c.name;
    }
}

TEST(BankFileStatements, ProfileChecks) {
    struct Case {
        std::string name;
        std::function<void(Profile&)> change;
        std::string refusal;
    };
    // Each change breaks one rule of a profile that is otherwise valid. Columns count from 0, so
    // with 13 header cells the last is 12 and 13 is the first one outside. The totals cell at row
    // 0 sits in the header row itself, which is already too low. A name of a blank and a
    // zero-width space counts as empty.
    const Case cases[] = {
        {"both amounts", [](Profile& p) { p.columns.debit = 1; p.columns.credit = 2; }, "сумма задана дважды: и столбцом суммы, и расходом с приходом"},
        {"no amount", [](Profile& p) { p.columns.amount.reset(); }, "нет столбца суммы"},
        {"no date", [](Profile& p) { p.columns.date.reset(); }, "нет столбца даты"},
        {"past header", [](Profile& p) { p.columns.description = {13}; }, "столбец description за пределами заголовка"},
        {"totals below", [](Profile& p) { p.totals.closing = std::pair{0u, 0u}; }, "ячейка closing должна быть выше заголовка"},
        {"blank name", [](Profile& p) { p.name = " \u200b"; }, "название разметки: пусто"},
        {"encoding", [](Profile& p) { p.encoding = "latin-1"; }, "неизвестная кодировка «latin-1»"},
    };
    for (const Case& c : cases) {
        // A new copy for each case keeps one change from leaking into the next.
        Profile p = testing::tbank_profile();
        c.change(p);
        const Result<Profile> checked = checked_profile(p);
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error(), c.refusal) << c.name;
    }
    Profile p = testing::tbank_profile();
    // A signature that arrives with the profile must not survive: the check computes it again from
    // the header, as the comparison below proves.
    p.signature = "sent";
    const Result<Profile> checked = checked_profile(p);
    ASSERT_TRUE(checked) << checked.error();
    // Trimmed and case-folded header cells give the same signature.
    std::vector<std::string> header = p.header;
    header[0] = "  ДАТА операции ";
    EXPECT_EQ(checked->signature, header_signature("csv", ";", header));
    // The delimiter is part of the signature, so the same header split by another character is
    // another layout.
    EXPECT_NE(checked->signature, header_signature("csv", ",", header));
}

// An import lets a long table's rows go as it maps them, giving the memory back every
// 65,536 rows: it maps every layout as a preview that keeps the table does, and refuses
// the same files for the same cause.
TEST(BankFileStatements, ATableLetGoAsItIsMappedMapsAsOneKept) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<Profile> profile;
        ImportChoices choices = {};
    };
    // Refused files stand among the good ones so that the causes are compared too. The 70,000 rows
    // pass the 65,536 mark once and leave 4,464 to map after the memory was given back.
    const std::vector<Case> cases = {
        {"vtb", testing::vtb_csv(), testing::vtb_profile()},
        {"vtb tampered", testing::vtb_csv("82 604,02"), testing::vtb_profile()},
        {"vtb tampered, accepted", testing::vtb_csv("82 604,02"), testing::vtb_profile(), {.balances = std::nullopt, .accept_unchecked = true}},
        {"tbank typed", testing::tbank_csv(), testing::tbank_profile(), {.balances = TypedBalances{money("2000.00"), money("500.00")}}},
        {"alfa", testing::alfa_csv(), testing::alfa_profile()},
        {"chain", testing::chain_csv(), testing::chain_profile()},
        {"chain broken", testing::chain_csv(2), testing::chain_profile()},
        {"past one give-back", testing::long_csv(70'000, day::from_ymd(2023, 1, 1)), testing::long_profile()},
        {"ofx", testing::ofx_month_bytes(testing::ofx_month(1, "10000.00")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile* profile = c.profile ? &*c.profile : nullptr;
        // Each call reads the bytes into a table of its own, so letting rows go in one cannot
        // disturb the other.
        const Result<FileStatements> kept = mapped(c.bytes, profile, c.choices, Handed::kept);
        const Result<FileStatements> let_go = mapped(c.bytes, profile, c.choices, Handed::let_go);
        // Both must succeed or both fail, or the dereferences below would be invalid. The message
        // prints the error of whichever side failed.
        ASSERT_EQ(bool(kept), bool(let_go)) << (kept ? let_go.error() : kept.error());
        if (!kept) {
            EXPECT_EQ(let_go.error(), kept.error());
            continue;
        }
        EXPECT_EQ(let_go->skipped, kept->skipped);
        EXPECT_EQ(let_go->pending, kept->pending);
        ASSERT_EQ(let_go->statements.size(), kept->statements.size());
        for (std::size_t s = 0; s < kept->statements.size(); ++s) {
            const statement::Statement& a = kept->statements[s];
            const statement::Statement& b = let_go->statements[s];
            EXPECT_EQ(b.contract, a.contract);
            EXPECT_EQ(b.level, a.level);
            EXPECT_EQ(b.opening, a.opening);
            EXPECT_EQ(b.closing, a.closing);
            EXPECT_EQ(b.note, a.note);
            EXPECT_EQ(b.period_from, a.period_from);
            EXPECT_EQ(b.period_to, a.period_to);
            std::vector<testing::ExpectedOperation> expected;
            // The kept table's operations become the expectation for the other one, in order.
            for (const statement::ParsedOperation& op : a.operations) expected.push_back(testing::observed(op));
            testing::expect_operations(b, expected);
        }
    }
}

// A file's lines with one operation's description changed.
std::string with_description(std::string text, std::string_view from, std::string_view to) {
    // The text `from` must occur: a failed find gives npos, and replace would then throw
    // std::out_of_range. The first occurrence alone is changed.
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(BankFileStatements, APreviewMapsTheStatementTheImportMaps) {
    constexpr std::size_t kShown = 2;
    const std::string long_file = testing::long_csv(700, day::from_ymd(2023, 1, 1));
    struct Case {
        std::string name;
        std::string bytes;
        Profile profile;
    };
    // The last two files hide a character in a row beyond the two shown: one that is dropped from
    // the text and one that refuses the file. A preview that skipped the texts of rows it does not
    // show would miss both.
    const std::vector<Case> cases = {
        {"printed totals, a row held", testing::vtb_csv(), testing::vtb_profile()},
        {"newest first: the rows shown are the file's last", testing::chain_csv(), testing::chain_profile()},
        {"a chain broken", testing::chain_csv(2), testing::chain_profile()},
        {"many rows", long_file, testing::long_profile()},
        {"a mark dropped from a row not shown", with_description(long_file, "Покупка 400", "Покупка\u200F 400"),
         testing::long_profile()},
        {"a control in a row not shown", with_description(long_file, "Покупка 401", "Покупка\u0080 401"),
         testing::long_profile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Profile> profile = checked_profile(c.profile);
        ASSERT_TRUE(profile) << profile.error();
        // Both optionals are dereferenced unchecked, so each profile listed above must name its
        // encoding and its delimiter.
        const TableRequest request{.encoding = encoding_named(*profile->encoding), .delimiter = (*profile->delimiter)[0]};
        const Result<Table> table = read_table(c.bytes, request);
        ASSERT_TRUE(table) << table.error();
        // Mapped without a preview, this is the yardstick for both runs below. The table is passed
        // as an lvalue because the previews map it again.
        const Result<FileStatements> imported = file_statements(*table, &*profile, {});
        // Mapped twice, the second time from the columns the first one parsed.
        ColumnReads reads;
        // The preview holds a pointer to `reads`, which therefore has to outlive both mappings.
        const PreviewMapping preview{.reads = &reads, .shown = kShown};
        const Result<FileStatements> first = file_statements(*table, &*profile, {}, &preview);
        // Hands the columns parsed by the first run to the second. The copy must come before the
        // clear, and the clear before the second run, or the emptiness check below would see the
        // first run's columns.
        reads.kept.assign(reads.made.begin(), reads.made.end());
        reads.made.clear();
        const Result<FileStatements> again = file_statements(*table, &*profile, {}, &preview);
        // Nothing newly parsed means the second run found every column it needed among the kept
        // ones.
        EXPECT_TRUE(reads.made.empty());
        for (const Result<FileStatements>* previewed : {&first, &again}) {
            ASSERT_EQ(bool(*previewed), bool(imported)) << (imported ? previewed->error() : imported.error());
            if (!imported) {
                EXPECT_EQ(previewed->error(), imported.error());
                continue;
            }
            EXPECT_EQ((*previewed)->skipped, imported->skipped);
            EXPECT_EQ((*previewed)->pending, imported->pending);
            ASSERT_EQ((*previewed)->statements.size(), imported->statements.size());
            for (std::size_t s = 0; s < imported->statements.size(); ++s) {
                const statement::Statement& a = imported->statements[s];
                const statement::Statement& b = (*previewed)->statements[s];
                EXPECT_EQ(b.contract, a.contract);
                EXPECT_EQ(b.level, a.level);
                EXPECT_EQ(b.opening, a.opening);
                EXPECT_EQ(b.closing, a.closing);
                EXPECT_EQ(b.note, a.note);
                EXPECT_EQ(b.printed_closing, a.printed_closing);
                EXPECT_EQ(b.period_from, a.period_from);
                EXPECT_EQ(b.period_to, a.period_to);
                ASSERT_EQ(b.operations.size(), a.operations.size());
                for (std::size_t k = 0; k < a.operations.size(); ++k) {
                    SCOPED_TRACE(k);
                    const statement::ParsedOperation& op = b.operations[k];
                    // Those shown whole; the others with the day and amount the checks read,
                    // their texts left out unless the rules for a file's text changed them.
                    if (k < kShown || !op.description.empty()) {
                        testing::expect_operations({testing::observed(op)}, {testing::observed(a.operations[k])});
                    } else {
                        // Even for a row not shown these two must match the import, since the
                        // balances, the level and the period rest on them.
                        EXPECT_EQ(op.date, a.operations[k].date);
                        EXPECT_EQ(op.amount, a.operations[k].amount);
                    }
                }
            }
        }
        if (c.name.starts_with("a mark dropped")) {
            ASSERT_TRUE(first);
            const auto& ops = first->statements[0].operations;
            // The loop above accepts an empty description for a row not shown, so it could not
            // tell that the changed text was left out. Counting it here proves that the cleaned
            // text was kept, once.
            EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const auto& op) { return op.description == "Покупка 400"; }),
                      1);
        }
    }
}

}  // namespace
}  // namespace korvelin::bankfiles
