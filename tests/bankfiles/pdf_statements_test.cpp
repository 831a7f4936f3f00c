// A PDF of a made-up bank read through the profile that marks its columns: each layout's
// every operation, day and wrapped description whole, the level its figures allow, a
// copy one kopeck off refused, the header found on the next statement, and the lines
// that are not operations passed over or refused.
#include "bankfiles/pdf_statements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pdf/native/extract.hpp"
#include "support/crafted_pdf.hpp"
#include "support/must.hpp"
#include "support/profiled_statement.hpp"

namespace korvelin::bankfiles {
namespace {

using statement::Level;
using testing::ProfiledLayout;
using testing::ProfiledOptions;
using testing::ProfiledStatement;

// Text whose top edge lies `y` points below the page's top.
testing::PlacedText shown_at(double x, double y, std::string text) {
    // The builder measures y upward from the foot of the page, so the distance from the top is
    // subtracted. Texts placed below with a growing y therefore run down the page.
    return testing::text_at(x, testing::kPdfPageHeight - y, std::move(text), 8);
}

// Goes the whole way through PDF bytes and the native extractor instead of making up word boxes,
// so the tests also depend on how placed text is split into words. Both steps are expected to
// succeed and are unwrapped by must().
pdf::PageWords words_of(const testing::StatementPdf& doc) {
    const std::string bytes = testing::must(testing::statement_pdf_bytes(doc));
    return testing::must(pdf::native::read_words_in_process(pdf::PdfFile{"выписка.pdf", bytes}));
}

// KRV_TRY returns the checker's error from here, so a refusal seen by a test may come from the
// profile or from the PDF.
Result<FileStatements> read(const ProfiledStatement& st, const Profile& profile, const ImportChoices& choices = {}) {
    KRV_TRY(const Profile checked, checked_profile(profile));
    return pdf_statements(words_of(st.pdf), checked, choices);
}

Result<FileStatements> read(const ProfiledStatement& st, const ImportChoices& choices = {}) {
    return read(st, st.profile, choices);
}

// The fixed seed lets a test change one option and still describe the same sample. A hundred rows
// are enough to spill over several pages.
ProfiledOptions options(ProfiledLayout layout) {
    ProfiledOptions o;
    o.layout = layout;
    o.rows = 100;
    o.seed = 7;
    return o;
}

struct LayoutCase {
    std::string name;
    ProfiledLayout layout;
    Level level;
};

// Printed totals or a running balance decide the level a layout can reach. The order matters: a
// later test pairs its profiles with these entries by index.
const std::vector<LayoutCase> kLayouts = {
    {"head_totals", ProfiledLayout::head_totals, Level::printed},
    {"balance_column", ProfiledLayout::balance_column, Level::balance},
    {"debit_credit", ProfiledLayout::debit_credit, Level::printed},
};

// A void function because ASSERT_EQ returns from it. The counts are compared first, since the loop
// indexes both lists; a missing or extra row ends the comparison here, though not the calling
// test.
void expect_operations(const statement::Statement& st, const ProfiledStatement& want) {
    ASSERT_EQ(st.operations.size(), want.operations.size());
    for (std::size_t i = 0; i < st.operations.size(); ++i) {
        SCOPED_TRACE(i);
        const statement::ParsedOperation& got = st.operations[i];
        const testing::ProfiledOperation& w = want.operations[i];
        EXPECT_EQ(day::iso(got.date), day::iso(w.day));
        EXPECT_EQ(got.amount.to_string(), w.amount);
        EXPECT_EQ(got.description, w.description);
        EXPECT_EQ(got.time, w.time);
        EXPECT_EQ(got.doc_id, w.doc_id);
    }
}

TEST(PdfProfileStatements, EachLayoutGivesEveryOperationWholeAtItsLevel) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const ProfiledStatement st = testing::profiled_statement(options(c.layout));
        // Guards on the sample itself: fewer than three pages, or no long description, would let
        // the test pass without exercising page breaks and wrapped lines. The 60 below counts
        // bytes, about 30 Cyrillic letters.
        ASSERT_GE(st.pages, 3u);
        const bool wraps = std::any_of(st.operations.begin(), st.operations.end(),
                                       [](const auto& op) { return op.description.size() > 60; });
        EXPECT_TRUE(wraps);
        const Result<FileStatements> read_st = read(st);
        ASSERT_TRUE(read_st) << read_st.error();
        ASSERT_EQ(read_st->statements.size(), 1u);
        const statement::Statement& got = read_st->statements[0];
        EXPECT_EQ(got.bank, "file");
        EXPECT_EQ(got.bank_name, st.profile.bank);
        EXPECT_EQ(got.contract, st.account);
        EXPECT_EQ(got.currency, "RUB");
        EXPECT_EQ(got.level, c.level);
        ASSERT_TRUE(got.opening && got.closing);
        EXPECT_EQ(got.opening->to_string(), st.opening);
        EXPECT_EQ(got.closing->to_string(), st.closing);
        if (c.layout != ProfiledLayout::balance_column) {
            // The period printed; a balance column's statement runs from its first row to its last.
            EXPECT_EQ(day::iso(got.period_from), day::iso(st.from));
            EXPECT_EQ(day::iso(got.period_to), day::iso(st.to));
        }
        expect_operations(got, st);
    }
}

TEST(PdfProfileStatements, TheCurrencyBesideAnAmountMustBeTheAccounts) {
    const ProfiledStatement st = testing::profiled_statement(options(ProfiledLayout::balance_column));
    // The rows print the rouble sign beside their amounts, so a profile in dollars contradicts the
    // file and the refusal names the page. Without the sign nothing contradicts it, and the
    // profile's currency is taken as given.
    Profile in_dollars = st.profile;
    in_dollars.currency = "USD";
    const Result<FileStatements> read_st = read(st, in_dollars);
    ASSERT_FALSE(read_st);
    EXPECT_NE(read_st.error().find("не в валюте USD"), std::string::npos) << read_st.error();
    EXPECT_TRUE(read_st.error().starts_with("на странице ")) << read_st.error();

    ProfiledOptions plain = options(ProfiledLayout::balance_column);
    plain.rouble_sign = false;
    const ProfiledStatement bare = testing::profiled_statement(plain);
    const Result<FileStatements> dollars = read(bare, in_dollars);
    ASSERT_TRUE(dollars) << dollars.error();
    EXPECT_EQ(dollars->statements[0].currency, "USD");
}

TEST(PdfProfileStatements, ACopyOneKopeckOffIsRefused) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        ProfiledOptions o = options(c.layout);
        o.tampered_row = 17;
        const Result<FileStatements> read_st = read(testing::profiled_statement(o));
        ASSERT_FALSE(read_st);
        EXPECT_NE(read_st.error().find("не сходится"), std::string::npos) << read_st.error();
    }
    // Totals its labels picked may be passed over when the user says so: stored unchecked.
    ProfiledOptions o = options(ProfiledLayout::head_totals);
    // The flag in ImportChoices lifts the refusal but not the finding: the level falls from
    // printed to none, and the mismatch goes into the note.
    o.tampered_row = 3;
    const Result<FileStatements> unchecked = read(testing::profiled_statement(o), ImportChoices{std::nullopt, true});
    ASSERT_TRUE(unchecked) << unchecked.error();
    EXPECT_EQ(unchecked->statements[0].level, Level::none);
    EXPECT_NE(unchecked->statements[0].note.value_or("").find("не сходится"), std::string::npos);
}

TEST(PdfProfileStatements, TheNextStatementIsKnownByItsHeaderAndNoOtherLayoutIs) {
    // One profile per layout, in the order of kLayouts, so that profiles[i] belongs to
    // kLayouts[i].
    std::vector<Profile> profiles;
    for (const LayoutCase& c : kLayouts)
        profiles.push_back(testing::must(checked_profile(testing::profiled_statement(options(c.layout)).profile)));
    for (std::size_t i = 0; i < kLayouts.size(); ++i) {
        SCOPED_TRACE(kLayouts[i].name);
        // Seed, row count and dates all differ from the statement the profile was made on, leaving
        // the header and the layout as the common ground. The three profiles are offered together
        // and exactly one may match.
        ProfiledOptions next = options(kLayouts[i].layout);
        next.seed = 99;
        next.rows = 5;
        next.first_day = day::from_ymd(2025, 4, 1);
        const ProfiledStatement st = testing::profiled_statement(next);
        const std::vector<Profile> found = pdf_profiles_matching(words_of(st.pdf), profiles);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, profiles[i].name);
        const Result<FileStatements> read_st = read(st, found[0]);
        ASSERT_TRUE(read_st) << read_st.error();
        expect_operations(read_st->statements[0], st);
    }
}

TEST(PdfProfileStatements, EdgesThatCutEveryWordFindNoHeaderAndRefuseTheFile) {
    const ProfiledStatement st = testing::profiled_statement(options(ProfiledLayout::head_totals));
    Profile p = st.profile;
    p.bands.emplace();
    // One more edge than columns: kMaxBands + 1 edges at 20, 37.5, 55 and so on make kMaxBands
    // columns. The header needs as many cells, or checked_profile would refuse the width and the
    // search for the header would not be reached.
    for (std::size_t i = 0; i <= kMaxBands; ++i) p.bands->push_back(20 + 17.5 * static_cast<double>(i));
    p.header.assign(kMaxBands, "Дата");
    p.header_lines = 1;
    const pdf::PageWords words = words_of(st.pdf);
    const Profile checked = testing::must(checked_profile(p));
    EXPECT_FALSE(pdf_header_matches(words, checked));
    EXPECT_EQ(pdf_statements(words, checked, {}).error(), "в файле нет заголовка разметки «Банк Северный»");
}

// A one-page statement of the debit and credit layout, edited.
ProfiledStatement short_statement() {
    ProfiledOptions o = options(ProfiledLayout::debit_credit);
    o.rows = 4;
    return testing::profiled_statement(o);
}

// Returns a reference into st, so assigning to its text edits the PDF before it is built. The
// first match in page order wins. If the generator stops printing that text, the throw fails the
// test instead of leaving the sample unedited. Adding texts to the page can invalidate the
// reference.
testing::PlacedText& placed(ProfiledStatement& st, std::string_view starts) {
    for (testing::PdfPage& page : st.pdf.pages)
        for (testing::PlacedText& text : page.texts)
            if (text.text.starts_with(starts)) return text;
    throw std::runtime_error("нет текста " + std::string(starts));
}

TEST(PdfProfileStatements, LabelsGiveTheAccountAndTheirFiguresOrRefuseTheFile) {
    {
        // Given but never printed.
        ProfiledStatement st = short_statement();
        // A label the profile gives must be found. Skipping it silently would leave the closing
        // balance unread and the statement less checked than the profile asks.
        Profile p = st.profile;
        p.labels->closing = "Остаток на конец";
        EXPECT_EQ(read(st, p).error(), "в файле нет подписи «Остаток на конец»");
    }
    {
        // Printed with no figure after it.
        ProfiledStatement st = short_statement();
        placed(st, "Исходящий остаток").text = "Исходящий остаток: см. приложение";
        EXPECT_EQ(read(st).error(), "на странице 1 после подписи «Исходящий остаток» нет суммы");
    }
    {
        // The profile's account and the file's.
        ProfiledStatement st = short_statement();
        Profile p = st.profile;
        p.account_number = "40702810400000009999";
        EXPECT_EQ(read(st, p).error(), "в разметке счёт 40702810400000009999, а в файле 40702810400000001234");
        // The same number grouped by spaces is accepted, so spaces do not count in the comparison.
        p.account_number = "4070 2810 4000 0000 1234";
        EXPECT_TRUE(read(st, p));
    }
    {
        // A second number under the same label.
        ProfiledStatement st = short_statement();
        // The search for the account label goes on past its first hit, and two different numbers
        // refuse the file, with both listed in the message.
        st.pdf.pages.back().texts.push_back(shown_at(28, 830, "Выписка по лицевому счёту 40702810400000005678"));
        EXPECT_EQ(read(st).error(), "в файле несколько счетов: 40702810400000001234, 40702810400000005678");
    }
}

TEST(PdfProfileStatements, ALineWithAFigureThatIsNoOperationRefusesTheFileNamingIt) {
    // The text starting with a zero that is replaced below is the day of a row. The row keeps its
    // amount, so dropping it would lose an operation from the statement; the whole file is refused
    // and the line quoted.
    ProfiledStatement st = short_statement();
    // A row whose day is printed in a form the profile does not read.
    placed(st, "0").text = "3 марта";
    const Result<FileStatements> read_st = read(st);
    ASSERT_FALSE(read_st);
    EXPECT_TRUE(read_st.error().starts_with("на странице 1 строка не читается как операция: «3 марта"))
        << read_st.error();

    // Such a line is passed over once the profile names it among the lines to skip.
    ProfiledOptions o = options(ProfiledLayout::balance_column);
    o.rows = 4;
    ProfiledStatement skipped = testing::profiled_statement(o);
    // Two texts at the same height, 800, make one line, quoted with a space between them. It has a
    // figure but no date, which is enough to refuse the file.
    skipped.pdf.pages.back().texts.push_back(shown_at(125, 800, "Справочно: лимит"));
    skipped.pdf.pages.back().texts.push_back(shown_at(420, 800, "1 000,00"));
    EXPECT_EQ(read(skipped).error(), "на странице 1 строка не читается как операция: «Справочно: лимит 1 000,00»");
    Profile p = skipped.profile;
    // Lower case and the first word alone are enough to match. The arrow needs skip_lines to be
    // present already, which the generated profile has to provide.
    p.skip_lines->push_back("справочно");
    const Result<FileStatements> passed = read(skipped, p);
    ASSERT_TRUE(passed) << passed.error();
    expect_operations(passed->statements[0], skipped);
}

// A checked profile of a day, a description and an amount, cut by these edges.
Profile three_columns(std::vector<double> bands, std::vector<std::string> header) {
    return testing::must(checked_profile(testing::three_column_profile(std::move(bands), std::move(header))));
}

TEST(PdfProfileStatements, ARowContinuesOnlyRightBelowItOnItsPageInDescriptionColumns) {
    // Columns by x: the date from 30 to 100, the description from 100 to 400, the amount from 400
    // to 560. Texts at 35, 110 and 500 below fall into them in that order.
    const Profile p = three_columns({30, 100, 400, 560}, {"Дата", "Описание", "Сумма"});
    const auto header = [](double top) {
        return std::vector<testing::PlacedText>{shown_at(35, top, "Дата"), shown_at(110, top, "Описание"),
                                                shown_at(500, top, "Сумма")};
    };
    testing::StatementPdf doc;
    doc.pages.emplace_back().texts = header(50);
    // Refers into doc.pages, so it must not be used once the second page is added: emplace_back
    // may move the pages. The second page is reached through back() instead.
    auto& one = doc.pages.back().texts;
    one.push_back(shown_at(35, 70, "01.03.2025"));
    one.push_back(shown_at(110, 70, "Первая"));
    one.push_back(shown_at(500, 70, "-1,00"));
    one.push_back(shown_at(110, 80, "строка"));         // right below: continues
    one.push_back(shown_at(110, 92, "и ещё"));          // 12 below the one above: continues
    one.push_back(shown_at(110, 120, "сноска"));        // too far below: passed over
    one.push_back(shown_at(35, 140, "02.03.2025"));
    one.push_back(shown_at(110, 140, "Вторая"));
    one.push_back(shown_at(500, 140, "-2,00"));
    // Ten below its row, near enough to continue it, but the column rules it out.
    one.push_back(shown_at(35, 150, "текст"));          // in the date column: passed over
    one.push_back(shown_at(35, 170, "03.03.2025"));
    one.push_back(shown_at(110, 170, "Третья"));
    one.push_back(shown_at(500, 170, "-3,00"));
    doc.pages.emplace_back().texts = header(50);
    doc.pages.back().texts.push_back(shown_at(110, 62, "с той страницы"));  // never across pages
    doc.pages.back().texts.push_back(shown_at(35, 80, "04.03.2025"));
    doc.pages.back().texts.push_back(shown_at(110, 80, "Четвёртая"));
    doc.pages.back().texts.push_back(shown_at(500, 80, "+4,00"));
    doc.pages.back().texts.push_back(shown_at(110, 90, "вне столбцов"));
    // On the same line as a continuation; being outside the edges, it neither joins the
    // description nor stops it.
    doc.pages.back().texts.push_back(shown_at(565, 90, "Стр. 2"));  // right of the last edge

    const Result<FileStatements> read_st = pdf_statements(words_of(doc), p, {});
    ASSERT_TRUE(read_st) << read_st.error();
    const statement::Statement& st = read_st->statements[0];
    EXPECT_EQ(st.level, Level::none);
    std::vector<std::string> descriptions;
    for (const auto& op : st.operations) descriptions.push_back(op.description);
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"Первая строка и ещё", "Вторая", "Третья", "Четвёртая вне столбцов"}));
    EXPECT_EQ(st.operations[3].amount.to_string(), "4.00");

    // Balances typed with it are its only check.
    const Result<FileStatements> typed =
        pdf_statements(words_of(doc), p, ImportChoices{TypedBalances{*Decimal::parse("100"), *Decimal::parse("98")}, false});
    // The typed balances agree with the operations: 100 - 1 - 2 - 3 + 4 = 98.
    ASSERT_TRUE(typed) << typed.error();
    EXPECT_EQ(typed->statements[0].level, Level::typed);
}

TEST(PdfProfileStatements, ALabelsAmountIsTheFirstOneAfterItOnItsLine) {
    Profile p = three_columns({30, 100, 400, 560}, {"Дата", "Описание", "Сумма"});
    p.labels->opening = "Входящий остаток";
    p.labels->closing = "Исходящий остаток";
    struct Case {
        std::string opening_line;
        std::string closing_line;
        std::string opening;
        std::string closing;
    };
    // In each case the balances differ by the single operation of -1,00, for example 10.00 to 9.00
    // or -5.00 to -6.00, so reading one of them wrongly would break the check. The rows cover two
    // labels on one line, a date between label and amount, several minus signs, and no-break and
    // thin spaces inside numbers.
    const std::vector<Case> cases = {
        {"Входящий остаток: 10,00 Исходящий остаток: 9,00", "", "10.00", "9.00"},
        {"Входящий остаток на 01.03.2025: 1 000,00 ₽", "ИСХОДЯЩИЙ ОСТАТОК на 31.03.2025 999,00 ₽", "1000.00", "999.00"},
        {"Входящий остаток: \u22125,00 ₽", "Исходящий остаток: \u22126,00 ₽", "-5.00", "-6.00"},
        {"Входящий остаток: - 5,00", "Исходящий остаток: \u2013 6,00", "-5.00", "-6.00"},
        {"Входящий остаток 1\u00A0000\u00A0000,00", "Исходящий остаток 999\u2009999", "1000000.00", "999999.00"},
        {"Входящий остаток (руб.): +12,5", "Исходящий остаток (руб.): 11,5", "12.50", "11.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening_line);
        testing::StatementPdf doc;
        auto& texts = doc.pages.emplace_back().texts;
        texts.push_back(shown_at(35, 30, c.opening_line));
        if (!c.closing_line.empty()) texts.push_back(shown_at(35, 40, c.closing_line));
        for (const auto& [x, text] : {std::pair{35.0, "Дата"}, std::pair{110.0, "Описание"}, std::pair{500.0, "Сумма"}})
            texts.push_back(shown_at(x, 60, text));
        texts.push_back(shown_at(35, 80, "01.03.2025"));
        texts.push_back(shown_at(110, 80, "Покупка"));
        texts.push_back(shown_at(500, 80, "-1,00"));
        const Result<FileStatements> read_st = pdf_statements(words_of(doc), p, {});
        ASSERT_TRUE(read_st) << read_st.error();
        const statement::Statement& st = read_st->statements[0];
        EXPECT_EQ(st.level, Level::printed);
        // Brought to two decimals before comparing, because some cases print fewer, such as 12,5,
        // while the expected strings carry two.
        EXPECT_EQ(st.opening->rescale(2)->to_string(), c.opening);
        EXPECT_EQ(st.closing->rescale(2)->to_string(), c.closing);
    }
}

TEST(PdfProfileStatements, AnOperationsTextPastTheBoundIsRefusedAndALongerOneStopsAtTheWordBound) {
    const Profile checked = three_columns({30, 100, 300, 560}, {"Date", "Text", "Sum"});
    const pdf::PageWords words = testing::must(
        pdf::native::read_words_in_process(pdf::PdfFile{"длинная.pdf", testing::long_continuation_pdf(5'000)}));
    // The overlong text is refused, not cut short at 4096, so no partial description comes back.
    const Result<FileStatements> read_st = pdf_statements(words, checked, {});
    ASSERT_FALSE(read_st);
    EXPECT_TRUE(read_st.error().starts_with("на странице 1 текст операции длиннее 4096 знаков")) << read_st.error();

    // Kept as a Result and not unwrapped: this size fails in the extractor itself, before a
    // profile is applied, and the message names the PDF and the page.
    const Result<pdf::PageWords> longer =
        pdf::native::read_words_in_process(pdf::PdfFile{"длинная.pdf", testing::long_continuation_pdf(100'000)});
    ASSERT_FALSE(longer);
    EXPECT_NE(longer.error().find("длинная.pdf: страница 1: слишком много слов"), std::string::npos) << longer.error();
}

}  // namespace
}  // namespace korvelin::bankfiles
