// The anonymised display: what each pass masks, and that only "1" switches it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/title.hpp"
#include "ledger/op_group.hpp"
#include "records/json.hpp"
#include "records/mark_preview.hpp"
#include "records/ops_page.hpp"
#include "records/ops_query.hpp"
#include "records/pattern_suggestion.hpp"
#include "records/untracked_preview.hpp"
#include "support/must.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "view/anon.hpp"
#include "view/marks.hpp"
#include "view/operations.hpp"
#include "view/untracked.hpp"

namespace korvelin {
namespace {

using testing::must;

constexpr const char* kCard = "40817810000000011111";
constexpr const char* kUsd = "40817840000000033333";

std::string bullets(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "•";
    return out;
}

TEST(AnonymizeSwitch, OnlyExactlyOneSwitchesItOn) {
    {
        testing::ScopedEnv unset{"KORVELIN_ANON", nullptr};
        EXPECT_FALSE(view::anonymised_display());
    }
    for (const char* value : {"1 ", "true", "0", "", " 1", "11", "yes"}) {
        testing::ScopedEnv env{"KORVELIN_ANON", value};
        EXPECT_FALSE(view::anonymised_display()) << '"' << value << '"';
    }
    testing::ScopedEnv on{"KORVELIN_ANON", "1"};
    EXPECT_TRUE(view::anonymised_display());
}

TEST(AnonymizeDigits, OnlyAsciiDigitsBecomeBullets) {
    struct Case {
        std::string in;
        std::string out;
    };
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

struct AnonymizeFixture : ::testing::Test {
    AnonymizeFixture() {
        ledger.account("t-bank/card", "Карта", kCard);
        ledger.account("t-bank/usd", "Доллары", kUsd, "USD");
        ledger.card("1234", "Анна");
    }
    records::OpsPage page() {
        book = ledger.book();
        records::OpsQuery q;
        q.start = "2024-03-01";
        q.end = "2024-03-31";
        return must(view::operations::build(ledger.db(), book, q));
    }
    static const records::OpRow& row(const records::OpsPage& p, std::int64_t id) {
        for (const auto& r : p.items) {
            if (r.id == id) return r;
        }
        throw std::runtime_error("no row " + std::to_string(id));
    }

    testing::TestLedger ledger;
    ledger::Book book;
};

Day mar(unsigned d) { return day::from_ymd(2024, 3, d); }

using AnonymizeFeed = AnonymizeFixture;

TEST_F(AnonymizeFeed, DescriptionsBecomeCleanedTextsAndTitlesFollowThem) {
    ledger.op(kCard, mar(2), -50000, "Перевод по номеру телефона +7 916 123-45-67");
    ledger.op(kCard, mar(3), -12000, "Оплата в KOFEINYA 77").card = "220070******1234";
    ledger.op(kCard, mar(4), -3000, "Оплата в APTEKA").card = "220070******9876";
    const auto phone = ledger.op_id("Перевод по номеру телефона +7 916 123-45-67");
    const auto coffee = ledger.op_id("Оплата в KOFEINYA 77");
    const auto pharmacy = ledger.op_id("Оплата в APTEKA");

    const records::OpsPage shown = page();
    const records::OpsPage masked = view::operations::anonymize(shown, book);
    ASSERT_EQ(masked.items.size(), 3u);

    const auto& p = row(masked, phone);
    EXPECT_EQ(p.description, "Перевод по номеру телефона <телефон>");
    EXPECT_EQ(p.title, title::normalize(p.description, p.kind));
    EXPECT_EQ(p.description.find("916"), std::string::npos);
    EXPECT_EQ(p.title.find("916"), std::string::npos);

    EXPECT_EQ(row(shown, coffee).card, "Анна …1234");
    EXPECT_EQ(row(masked, coffee).card, "Анна …••••");
    EXPECT_EQ(row(masked, pharmacy).card, "…••••");

    // Everything else is shown as it was.
    records::OpsPage expected = shown;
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
    ledger.op(kCard, mar(5), -9000, "Покупка валюты 1234");
    const auto bought = ledger.op_id("Покупка валюты 1234");
    book = ledger.book();

    records::OpsPage page;
    records::OpRow out;
    out.id = bought;
    out.group = ledger::group_text(ledger::OpGroup::conversion);
    out.amount = "-90.00";
    out.account_name = "Карта";
    out.title = "Конвертация из Карта";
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
    EXPECT_EQ(masked.items[0].description, "Покупка валюты 1234");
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
    const auto masked = view::mark::anonymize_suggestions(suggested);
    EXPECT_EQ(masked, (std::vector<records::PatternSuggestion>{
                          {R"(re:ИНН\D{•,•})" + bullets(10), "ИНН"},
                          {bullets(20), "счёт"},
                          {"ООО «Ромашка»", "название"},
                      }));
}

using AnonymizePreview = AnonymizeFixture;

TEST_F(AnonymizePreview, SampleTitlesComeFromTheCleanedTexts) {
    ledger.op(kCard, mar(2), -50000, "Перевод Ромашке по номеру +79161234567");
    ledger.op(kCard, mar(3), -60000, "Перевод Ромашке по номеру +79167654321");
    book = ledger.book();

    const auto preview = must(view::mark::preview_for(ledger.db(), book, "Ромашка", "Перевод Ромашке"));
    ASSERT_EQ(preview.samples.size(), 2u);
    const auto masked = view::mark::anonymize_samples(preview, book);
    ASSERT_EQ(masked.samples.size(), 2u);
    for (std::size_t i = 0; i < masked.samples.size(); ++i) {
        const auto& s = masked.samples[i];
        EXPECT_EQ(s.title.find("916"), std::string::npos) << s.title;
        EXPECT_EQ(s.title, title::normalize("Перевод Ромашке по номеру <телефон>", s.kind));
        // Only the titles change.
        records::SampleOp before = preview.samples[i];
        before.title = s.title;
        EXPECT_EQ(before, s);
    }
    EXPECT_EQ(masked.gain, preview.gain);
    EXPECT_EQ(masked.taken, preview.taken);

    const auto untracked = must(view::untracked::preview(ledger.db(), book, "Ромашка", "Перевод Ромашке"));
    const auto masked_untracked = view::mark::anonymize_samples(untracked, book);
    ASSERT_EQ(masked_untracked.samples.size(), 2u);
    EXPECT_EQ(masked_untracked.samples[0].title, masked.samples[0].title);
    EXPECT_EQ(masked_untracked.regroup, untracked.regroup);

    records::MarkPreview stranger;
    stranger.samples.push_back({999999, "2024-03-01", "Перевод 89161234567", "", "-1.00", "RUB"});
    EXPECT_EQ(view::mark::anonymize_samples(stranger, book).samples[0].title, "");
}

}  // namespace
}  // namespace korvelin
