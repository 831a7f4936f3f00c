// A PDF profile's keys as the commands carry them: checked when it is saved, written in
// their wire shape, and a table file's profile written as it always was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "bankfiles/profile.hpp"
#include "records/read.hpp"
#include "records/write.hpp"
#include "support/must.hpp"

namespace korvelin::bankfiles {
namespace {

// A PDF profile that passes the check as it stands, so a test can break one key at a time. Four
// edges cut three columns, 30 to 95, 95 to 430.5 and 430.5 to 565, matching the three header cells
// and the column indexes 0 to 2. It carries no account number; the account label takes its place.
Profile pdf_profile() {
    Profile p;
    p.name = "Банк Северный";
    p.bank = "Банк Северный";
    p.format = "pdf";
    p.date_format = "ДД.ММ.ГГГГ";
    p.decimal_mark = ",";
    p.amount_sign = "as_is";
    p.bands = std::vector<double>{30, 95, 430.5, 565};
    p.header = {"Дата операции", "Описание", "Сумма в рублях"};
    p.columns.date = 0;
    p.columns.description = {1};
    p.columns.amount = 2;
    p.labels = ProfileLabels{};
    p.labels->account = "Номер счёта";
    return p;
}

TEST(PdfProfile, IsCheckedWhenSaved) {
    struct Case {
        std::string name;
        std::function<void(Profile&)> change;
        std::string refusal;
    };
    // Several rows sit one past a bound: 201 characters, 101 values, 4097 characters, 4 header
    // lines. Equal neighbours, 95 and 95, already count as out of order. Balance column 3 is out
    // of range because the indexes run from 0 to 2.
    const std::vector<Case> cases = {
        {"no edges", [](Profile& p) { p.bands.reset(); }, "края столбцов: от 3 до 33 чисел"},
        {"one column", [](Profile& p) { p.bands = std::vector<double>{0, 100}; }, "края столбцов: от 3 до 33 чисел"},
        {"ten thousand edges",
         [](Profile& p) {
             p.bands.emplace();
             for (int i = 0; i < 10'000; ++i) p.bands->push_back(i);
         },
         "края столбцов: от 3 до 33 чисел"},
        {"not ascending", [](Profile& p) { p.bands = std::vector<double>{30, 95, 95, 565}; },
         "края столбцов должны идти слева направо"},
        {"not a number", [](Profile& p) { (*p.bands)[1] = std::numeric_limits<double>::quiet_NaN(); },
         "край столбца не число"},
        {"infinite", [](Profile& p) { (*p.bands)[3] = std::numeric_limits<double>::infinity(); },
         "край столбца не число"},
        {"header of other width", [](Profile& p) { p.header.pop_back(); },
         "ячеек заголовка: 2, столбцов между краями: 3"},
        {"four header lines", [](Profile& p) { p.header_lines = 4; }, "заголовок занимает от 1 до 3 строк"},
        {"no header lines", [](Profile& p) { p.header_lines = 0; }, "заголовок занимает от 1 до 3 строк"},
        {"long label", [](Profile& p) { p.labels->closing.emplace(201, 'x'); }, "подпись исходящего остатка: длиннее 200 знаков"},
        {"empty label", [](Profile& p) { p.labels->closing.emplace(1, ' '); }, "подпись исходящего остатка: пусто"},
        {"empty end", [](Profile& p) { p.end = std::vector<std::string>{"Итого", " "}; }, "конец операций: пустое значение"},
        {"many skips", [](Profile& p) { p.skip_lines = std::vector<std::string>(101, "Стр."); },
         "пропускаемые строки: больше 100 значений"},
        {"long skip", [](Profile& p) { p.skip_lines = std::vector<std::string>{std::string(4097, 'x')}; },
         "пропускаемые строки: значение слишком длинное"},
        {"date with the amount", [](Profile& p) { p.columns.amount = 0; }, "дата и сумма в одном столбце"},
        {"date with the debit",
         [](Profile& p) {
             // The amount is removed first, so the clash is between the date and the debit, both
             // in column 0, while the credit in column 2 stays valid.
             p.columns.amount.reset();
             p.columns.debit = 0;
             p.columns.credit = 2;
         },
         "дата и сумма в одном столбце"},
        {"column past the edges", [](Profile& p) { p.columns.balance = 3; }, "столбец balance за пределами заголовка"},
        {"no account", [](Profile& p) { p.labels->account.reset(); }, "нет номера счёта: укажите его или подпись счёта"},
        {"a header row", [](Profile& p) { p.header_row = 2; }, "в разметке PDF строка заголовка не задаётся"},
        {"a totals cell", [](Profile& p) { p.totals.closing = std::pair{0u, 1u}; },
         "в разметке PDF итоги находятся по подписям, а не по ячейкам"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh profile for each row keeps one row's change from spoiling the next. The message
        // is compared whole, so changing its wording in the checker breaks this test.
        Profile p = pdf_profile();
        c.change(p);
        const Result<Profile> checked = checked_profile(p);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), c.refusal);
    }
    // Labels are optional: an account number alone satisfies the rule that the "no account" row
    // breaks.
    Profile with_number = pdf_profile();
    with_number.labels.reset();
    with_number.account_number = "40817810500000012345";
    EXPECT_TRUE(checked_profile(with_number));
}

TEST(PdfProfile, IsWrittenInItsWireShapeAndSignedByItsHeader) {
    Profile sent = pdf_profile();
    // A PDF profile does not keep these two. checked_profile accepts them and clears them, which
    // is why both read as null below.
    sent.encoding = "utf-8";
    sent.delimiter = ";";
    const Profile p = testing::must(checked_profile(sent));
    // The signature ignores letter case and outer spaces in the header cells and is taken with an
    // empty delimiter, not the semicolon that was sent. The cells are not all that counts, since
    // the same header under csv with a semicolon gives another signature.
    EXPECT_EQ(*p.signature, header_signature("pdf", "", {"  ДАТА операции", "описание ", "Сумма в рублях"}));
    EXPECT_NE(*p.signature, header_signature("csv", ";", p.header));

    const records::Json json = records::Json::parse(records::to_json(p));
    EXPECT_EQ(json["format"], "pdf");
    EXPECT_TRUE(json["encoding"].is_null());
    EXPECT_TRUE(json["delimiter"].is_null());
    EXPECT_TRUE(json["sheet"].is_null());
    EXPECT_EQ(json["header_row"], 0);
    for (const auto& [key, value] : json["totals"].items()) EXPECT_TRUE(value.is_null()) << key;
    EXPECT_EQ(json["bands"], records::Json::parse("[30, 95, 430.5, 565]"));
    // pdf_profile() does not set header_lines, yet 1 is written. Absent labels appear as null and
    // absent lists as empty arrays, so these keys are present even when unset.
    EXPECT_EQ(json["header_lines"], 1);
    EXPECT_EQ(json["labels"], records::Json::parse(R"({"account": "Номер счёта", "period": null, "opening": null,
                                                       "closing": null, "income": null, "spending": null})"));
    EXPECT_EQ(json["end"], records::Json::array());
    EXPECT_EQ(json["skip_lines"], records::Json::array());

    // Read back as a command or the store reads it: the same profile.
    Profile back;
    ASSERT_TRUE(records::read_value(json, back, records::Source::Argument));
    EXPECT_EQ(records::to_json(back), records::to_json(p));
    EXPECT_TRUE(same_fingerprint_inputs(back, p));
    // Moving the last edge from 565 to 566 is enough to change what the fingerprint is built from.
    back.bands->back() = 566;
    EXPECT_FALSE(same_fingerprint_inputs(back, p));
}

TEST(PdfProfile, ATableProfileKeepsItsFormAndTakesNoneOfThePdfsKeys) {
    Profile csv;
    csv.name = "ВТБ";
    csv.bank = "ВТБ";
    csv.format = "csv";
    csv.encoding = "utf-8";
    csv.delimiter = ";";
    csv.header = {"Дата", "Сумма"};
    csv.columns.date = 0;
    csv.columns.amount = 1;
    csv.date_format = "ДД.ММ.ГГГГ";
    csv.decimal_mark = ",";
    csv.amount_sign = "as_is";
    csv.account_number = "40817810500000012345";
    const Profile p = testing::must(checked_profile(csv));
    const std::string written = records::to_json(p);
    // The keys must be absent, not null, so the name alone is searched for in the written text.
    for (const std::string_view key : {"\"bands\"", "\"header_lines\"", "\"labels\"", "\"skip_lines\""})
        EXPECT_EQ(written.find(key), std::string::npos) << key;
    // A profile stored before PDFs had keys of their own reads as it was.
    Profile stored;
    ASSERT_TRUE(records::read_value(records::Json::parse(written), stored, records::Source::Argument));
    EXPECT_EQ(records::to_json(stored), written);

    // Sent with the PDF's keys empty, as a form may send them: saved without them.
    Profile emptied = csv;
    // These hold nothing a table profile could lose: no label, no line to skip and a single header
    // line. They are dropped, and the text equals the one written without them. Edges, as below,
    // carry real values and are refused instead.
    emptied.labels = ProfileLabels{};
    emptied.skip_lines = std::vector<std::string>{};
    emptied.header_lines = 1;
    EXPECT_EQ(records::to_json(testing::must(checked_profile(emptied))), written);

    Profile banded = csv;
    banded.bands = std::vector<double>{0, 10, 20};
    EXPECT_EQ(checked_profile(banded).error(), "края столбцов, подписи и пропускаемые строки задаются только для PDF");
}

}  // namespace
}  // namespace korvelin::bankfiles
