// The anonymised display: what each pass masks, and that only "1" switches it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "ledger/book.hpp"
#include "ledger/title.hpp"
#include "ledger/op_group.hpp"
#include "records/directory.hpp"
#include "records/json.hpp"
#include "records/mark_preview.hpp"
#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "records/overview.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "support/days.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/anon.hpp"
#include "view/marks.hpp"
#include "view/operations.hpp"
#include "view/overview.hpp"
#include "view/overview_fixture.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using testing::must;

// The fixture opens one account for each number, the second in dollars.
constexpr const char* kCard = "40817810000000011111";
constexpr const char* kUsd = "40817840000000033333";

// The bullet takes several bytes in UTF-8, so the string constructor that repeats one char cannot
// make this.
std::string bullets(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "•";
    return out;
}

TEST(AnonymizeDigits, OnlyAsciiDigitsBecomeBullets) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Each digit becomes one bullet, so lengths and punctuation survive: a date turns into
    // "••••-••-••". Digits inside a regular expression go as well, even the bounds of {0,3}, which
    // leaves a masked pattern fit for reading only.
    const std::vector<Case> cases = {
        {"Анна …1234", "Анна …••••"},
        {"Анна", "Анна"},
        {"", ""},
        {R"(re:ИНН\D{0,3}7701234567)", R"(re:ИНН\D{•,•})" + bullets(10)},
        {"40817810099910004312", bullets(20)},
        {"t-bank/karta/2024-03-01_2024-03-31.pdf", "t-bank/karta/••••-••-••_••••-••-••.pdf"},
        {"выписка …7890.pdf", "выписка …••••.pdf"},
        {"٣ and ３ stay", "٣ and ３ stay"},  // digits of other scripts are not ASCII
    };
    for (const Case& c : cases) EXPECT_EQ(view::mask_digits(c.in), c.out) << c.in;
}

// Serves two suites through the aliases AnonymizeFeed and AnonymizePreview, which differ in name
// alone.
struct AnonymizeFixture : ::testing::Test {
    AnonymizeFixture() {
        ledger.account("t-bank/card", "Карта", kCard);
        ledger.account("t-bank/usd", "Доллары", kUsd, "USD");
        // Only this card tail has a holder's name. A card with another tail is shown by its digits
        // alone.
        ledger.card("1234", "Анна");
    }
    // Leaves the book it used in the member, so that a test can pass the same book to anonymize.
    // The query covers March 2024, so operations dated outside it would not be on the page.
    records::OpsPage page() {
        book = ledger.book();
        records::OpsQuery q;
        q.start = "2024-03-01";
        q.end = "2024-03-31";
        return must(view::operations::build(ledger.db(), book, q));
    }
    // The result points into the page, which must outlive it. An unknown id throws.
    static const records::OpRow& row(const records::OpsPage& p, std::int64_t id) {
        for (const auto& r : p.items) {
            if (r.id == id) return r;
        }
        throw std::runtime_error("no row " + std::to_string(id));
    }

    testing::TestLedger ledger;
    // Empty until page or the test itself fills it. Anonymizing looks operations up here by id, so
    // it has to be filled first.
    ledger::Book book;
};

using testing::march;

using AnonymizeFeed = AnonymizeFixture;

TEST_F(AnonymizeFeed, DescriptionsBecomeCleanedTextsAndTitlesFollowThem) {
    ledger.op(kCard, march(2), -50000, "Перевод по номеру телефона +7 916 123-45-67");
    ledger.op(kCard, march(3), -12000, "Оплата в KOFEINYA 77").card = "220070******1234";
    ledger.op(kCard, march(4), -3000, "Оплата в APTEKA").card = "220070******9876";
    // The ids are looked up by the original descriptions, since the masked page no longer has them
    // to search by.
    const auto phone = ledger.op_id("Перевод по номеру телефона +7 916 123-45-67");
    const auto coffee = ledger.op_id("Оплата в KOFEINYA 77");
    const auto pharmacy = ledger.op_id("Оплата в APTEKA");

    // The page must be built before anonymize is called, because building it also loads the book
    // that anonymize reads.
    const records::OpsPage shown = page();
    const records::OpsPage masked = view::operations::anonymize(shown, book);
    ASSERT_EQ(masked.items.size(), 3u);

    const auto& p = row(masked, phone);
    EXPECT_EQ(p.description, "Перевод по номеру телефона <телефон>");
    // The expected title is worked out from the masked description, so a title kept from the plain
    // page would fail here.
    EXPECT_EQ(p.title, title::normalize(p.description, p.kind));
    EXPECT_EQ(p.description.find("916"), std::string::npos);
    EXPECT_EQ(p.title.find("916"), std::string::npos);

    EXPECT_EQ(row(shown, coffee).card, "Анна …1234");
    // The holder's name stays and the four digits go. The pharmacy card ends in 9876, which has no
    // holder, so only the ellipsis and bullets are left.
    EXPECT_EQ(row(masked, coffee).card, "Анна …••••");
    EXPECT_EQ(row(masked, pharmacy).card, "…••••");

    // Everything else is shown as it was.
    records::OpsPage expected = shown;
    // The three masked fields are copied onto the plain page and the two pages are then compared
    // whole, so a change to any other field in the JSON shows up.
    for (std::size_t i = 0; i < expected.items.size(); ++i) {
        expected.items[i].description = masked.items[i].description;
        expected.items[i].title = masked.items[i].title;
        expected.items[i].card = masked.items[i].card;
    }
    EXPECT_EQ(records::to_json(masked), records::to_json(expected));
    EXPECT_EQ(masked.total, shown.total);
    EXPECT_EQ(masked.totals.spending_rub, shown.totals.spending_rub);
}

TEST_F(AnonymizeFeed, ConversionsWithoutTheirOtherLegKeepTheirTitleAndUnknownIdsGoBlank) {
    ledger.op(kCard, march(5), -9000, "Покупка валюты 1234");
    const auto bought = ledger.op_id("Покупка валюты 1234");
    book = ledger.book();

    // The rows are made by hand, which lets the test put two legs of a conversion under one
    // operation id and add a row the book does not know.
    records::OpsPage page;
    records::OpRow out;
    out.id = bought;
    out.group = ledger::group_text(ledger::OpGroup::conversion);
    out.amount = "-90.00";
    out.account_name = "Карта";
    out.title = "Конвертация из Карта";
    // The copy still carries the title "Конвертация из Карта". That it comes out as "Конвертация в
    // Доллары" shows the title is rebuilt from the sign of the amount and the account name.
    records::OpRow in = out;
    in.amount = "1.00";
    in.account_name = "Доллары";
    records::OpRow lost;
    lost.id = bought + 1000;  // no such operation in the book
    lost.description = "Оплата 89161234567";
    lost.title = "Оплата";
    lost.card = "…5555";
    page.items = {out, in, lost};

    const auto masked = view::operations::anonymize(page, book);
    EXPECT_EQ(masked.items[0].title, "Конвертация из Карта");
    EXPECT_EQ(masked.items[1].title, "Конвертация в Доллары");
    // The text comes from the book's cleaned text and is not put through the digit mask, so a
    // number that the cleaning leaves in, such as 1234, is still shown.
    EXPECT_EQ(masked.items[0].description, "Покупка валюты 1234");
    // Without an operation there is no cleaned text to take, so description and title are emptied
    // and the phone number does not pass through. The card needs no lookup and is masked as usual.
    EXPECT_EQ(masked.items[2].description, "");
    EXPECT_EQ(masked.items[2].title, "");
    EXPECT_EQ(masked.items[2].card, "…••••");
}

TEST(AnonymizeSuggestions, PatternsLoseTheirDigitsAndKeepTheirKind) {
    const std::vector<records::PatternSuggestion> suggested = {
        {R"(re:ИНН\D{0,3}7701234567)", "ИНН"},
        {"40702810900000012345", "счёт"},
        {"ООО «Ромашка»", "название"},
    };
    // Only the pattern is masked. The kind beside it still tells the reader what was suggested,
    // and a pattern without digits comes back unchanged.
    const auto masked = view::mark::anonymize_suggestions(suggested);
    EXPECT_EQ(masked, (std::vector<records::PatternSuggestion>{
                          {R"(re:ИНН\D{•,•})" + bullets(10), "ИНН"},
                          {bullets(20), "счёт"},
                          {"ООО «Ромашка»", "название"},
                      }));
}

using AnonymizePreview = AnonymizeFixture;

TEST_F(AnonymizePreview, SampleTitlesComeFromTheCleanedTexts) {
    // The two descriptions differ only in the phone number, so after cleaning both samples get the
    // same title.
    ledger.op(kCard, march(2), -50000, "Перевод Ромашке по номеру +79161234567");
    ledger.op(kCard, march(3), -60000, "Перевод Ромашке по номеру +79167654321");
    book = ledger.book();

    const auto preview = must(view::mark::preview_for(ledger.db(), book, "Ромашка", "Перевод Ромашке"));
    ASSERT_EQ(preview.samples.size(), 2u);
    // The book is needed because a sample carries its title but not the cleaned text, which is
    // found by the sample's id.
    const auto masked = view::mark::anonymize_samples(preview, book);
    ASSERT_EQ(masked.samples.size(), 2u);
    for (std::size_t i = 0; i < masked.samples.size(); ++i) {
        const auto& s = masked.samples[i];
        EXPECT_EQ(s.title.find("916"), std::string::npos) << s.title;
        EXPECT_EQ(s.title, title::normalize("Перевод Ромашке по номеру <телефон>", s.kind));
        // Only the titles change.
        records::SampleOp before = preview.samples[i];
        // With the new title put into the old sample, comparing whole samples proves that no other
        // field moved.
        before.title = s.title;
        EXPECT_EQ(before, s);
    }
    EXPECT_EQ(masked.gain, preview.gain);
    EXPECT_EQ(masked.taken, preview.taken);

    // The untracked preview is another type, masked by the same rule, so its first title must
    // match the one above.
    const auto untracked = must(view::untracked::preview(ledger.db(), book, "Ромашка", "Перевод Ромашке"));
    const auto masked_untracked = view::mark::anonymize_samples(untracked, book);
    ASSERT_EQ(masked_untracked.samples.size(), 2u);
    EXPECT_EQ(masked_untracked.samples[0].title, masked.samples[0].title);
    EXPECT_EQ(masked_untracked.regroup, untracked.regroup);

    records::MarkPreview stranger;
    // This id is not in the book. Its title holds a phone number, and an empty title is expected
    // instead of the original.
    stranger.samples.push_back({999999, "2024-03-01", "Перевод 89161234567", "", "-1.00", "RUB"});
    EXPECT_EQ(view::mark::anonymize_samples(stranger, book).samples[0].title, "");
}

TEST(AnonymizeOverview, StatementFilesAndNamesLoseTheirDigits) {
    records::Overview overview;
    records::AccountRow account;
    account.id = "t-bank/karta";
    // The name and the balance hold digits on purpose: masking must leave both alone.
    account.name = "Карта 2024";
    account.balance = "1234.56";
    records::StatementRow dated;
    dated.from = "2024-03-01";
    dated.to = "2024-03-31";
    dated.file = "statement/t-bank/karta/2024-03-31.pdf";
    dated.name = "2024-03-31.pdf";
    dated.imported = "2024-04-01T10:00:00";
    dated.opening = "100.00";
    // Takes the dates and sums of the first row and changes only the file and its name.
    records::StatementRow numbered = dated;
    numbered.file = "statement/t-bank/karta/vypiska_40817810099910004312.pdf";
    numbered.name = "vypiska_…4312.pdf";
    records::StatementRow kept_nowhere = dated;
    // A statement without a file must stay without one, not turn into an empty string.
    kept_nowhere.file = std::nullopt;
    kept_nowhere.name = std::nullopt;
    account.statements = {dated, numbered, kept_nowhere};
    // The account is listed twice so that the test fails if only the first one is masked.
    overview.accounts = {account, account};

    const records::Overview masked = view::overview::anonymize(overview);
    for (const records::AccountRow& row : masked.accounts) {
        ASSERT_EQ(row.statements.size(), 3u);
        EXPECT_EQ(row.statements[0].name, "••••-••-••.pdf");
        EXPECT_EQ(row.statements[0].file, "statement/t-bank/karta/••••-••-••.pdf");
        EXPECT_EQ(row.statements[1].name, "vypiska_…••••.pdf");
        EXPECT_EQ(row.statements[1].file, "statement/t-bank/karta/vypiska_" + bullets(20) + ".pdf");
        EXPECT_EQ(row.statements[2].file, std::nullopt);
        EXPECT_EQ(row.statements[2].name, std::nullopt);
    }
    // Days, amounts and names are shown as they are.
    records::Overview expected = overview;
    for (std::size_t a = 0; a < expected.accounts.size(); ++a) {
        // The rows are copied into a plain vector, changed there and assigned back as a whole.
        std::vector<records::StatementRow> rows = expected.accounts[a].statements.rows();
        for (std::size_t s = 0; s < 3; ++s) {
            rows[s].file = masked.accounts[a].statements[s].file;
            rows[s].name = masked.accounts[a].statements[s].name;
        }
        expected.accounts[a].statements = std::move(rows);
    }
    EXPECT_EQ(records::to_json(masked), records::to_json(expected));
}

// The statements an overview lists are the book's kept rows: masking them for one
// answer must leave them whole for the next.
TEST(AnonymizeOverview, TheNextPlainOverviewOfTheSameBookShowsTheFilesAsStored) {
    testing::TestLedger ledger;
    ledger.account("t-bank/card", "Карта", kCard);
    const std::int64_t id = testing::stated(ledger, kCard, "RUB", march(1), march(31), 100000);
    // The path is set before the book is read, so the book holds a file name with the full account
    // number.
    ledger.sql(::fmt::format("UPDATE statement SET file_path = 'statement/t-bank/card/vypiska_40817810099910004312.pdf' "
                             "WHERE id = {}",
                             id));
    const ledger::Book book = ledger.book();
    const auto overview = [&](view::Display display) {
        // Both overviews are built from the same book, and only the display differs.
        return must(view::overview::build(ledger.db(), book, march(31), march(1), march(31), display));
    };

    // The masked overview comes first, because rows masked in place would then show up in the
    // plain one after it.
    const records::Overview masked = overview(view::Display::anonymised);
    ASSERT_EQ(masked.accounts.size(), 1u);
    ASSERT_EQ(masked.accounts[0].statements.size(), 1u);
    EXPECT_EQ(masked.accounts[0].statements[0].file, "statement/t-bank/card/vypiska_" + bullets(20) + ".pdf");

    const records::Overview plain = overview(view::Display::plain);
    ASSERT_EQ(plain.accounts.size(), 1u);
    ASSERT_EQ(plain.accounts[0].statements.size(), 1u);
    EXPECT_EQ(plain.accounts[0].statements[0].file, "statement/t-bank/card/vypiska_40817810099910004312.pdf");
    // The name shown is made from the path: the long number is cut to its last four digits even in
    // the plain display.
    EXPECT_EQ(plain.accounts[0].statements[0].name, "vypiska_…4312.pdf");
    // And the masked answer already given stays masked.
    EXPECT_EQ(masked.accounts[0].statements[0].file, "statement/t-bank/card/vypiska_" + bullets(20) + ".pdf");
}

TEST(AnonymizeDirectory, ContractNumbersLoseTheirDigitsAndEveryAliasReadsThreeBullets) {
    records::Directory directory;
    records::DirectoryContract contract{"40817810099910004312", "счёт", 12, "2024-03-31",
                                        {{7, "ПЕРЕВОД 40817810099910004312"}, {8, "re:ab"}}};
    // Letters stay and digits go one for one: the five digits after KZ become five bullets.
    records::DirectoryContract iban{"KZ12345ABCDE", "счёт", 0, std::nullopt, {}};
    directory.accounts.push_back({"t-bank/karta", "t-bank", "Т-Банк", "Карта", false, {contract, iban}});
    records::DirectoryParty party;
    party.id = 3;
    party.label = "Ромашка 24";
    // One alias is a single letter and the other a long text with a number. Both come out as the
    // same three bullets, so not even their length can be read.
    party.aliases = {{9, "x"}, {10, "ООО «Ромашка» ИНН 7701234567 и ещё очень длинный текст правила"}};
    directory.parties.push_back(party);
    directory.cards.push_back({"1234", "Анна"});

    const records::Directory masked = view::directory::anonymize(directory);
    const auto& contracts = masked.accounts.at(0).contracts;
    EXPECT_EQ(contracts[0].number, bullets(20));
    EXPECT_EQ(contracts[1].number, "KZ•••••ABCDE");
    for (const auto& alias : contracts[0].aliases) EXPECT_EQ(alias.pattern, "•••");
    for (const auto& alias : masked.parties.at(0).aliases) EXPECT_EQ(alias.pattern, "•••");
    // The ids and their order are kept, so an alias can still be told from its neighbours.
    EXPECT_EQ(contracts[0].aliases[1].id, 8);
    EXPECT_EQ(masked.parties[0].aliases[1].id, 10);
    // Labels, names and cards stay.
    EXPECT_EQ(masked.parties[0].label, "Ромашка 24");
    // The tail stays readable here, unlike the card label of an operations page.
    EXPECT_EQ(masked.cards.at(0).tail, "1234");
    EXPECT_EQ(masked.accounts[0].name, "Карта");
}

}  // namespace
}  // namespace korvelin
