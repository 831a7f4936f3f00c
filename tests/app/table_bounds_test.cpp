// Every bank file within the file's bounds is read, however much its text grows on the way
// to UTF-8, and a file past a bound is refused naming that bound: read in the reading
// child, as the program reads them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "bankfiles/profile.hpp"
#include "commands/app.hpp"
#include "commands/bank_files.hpp"
#include "commands/statements.hpp"
#include "shell/pdf_child.hpp"
#include "state/app_state.hpp"
#include "store/schema.hpp"
#include "support/bank_file_bytes.hpp"
#include "support/bank_files.hpp"
#include "support/db_builder.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/write_key.hpp"

namespace korvelin {
namespace {

// Kopecks as «-1234,56».
std::string comma_money(std::int64_t kopecks) {
    const std::int64_t whole = kopecks < 0 ? -kopecks : kopecks;
    return fmt::format("{}{},{:02}", kopecks < 0 ? "-" : "", whole / 100, whole % 100);
}

// A card's rows in windows-1251, oldest first, with a balance column: Russian text that
// doubles on its way to UTF-8, `rows` of them from 2020.
std::string long_russian_csv(int rows) {
    std::string text = "Дата;Сумма;Остаток;Описание\r\n";
    text.reserve(static_cast<std::size_t>(rows) * 110);
    std::int64_t balance = 100'000'000;
    const Day first = day::from_ymd(2020, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const bool income = i % 3 == 0;
        const std::int64_t kopecks = income ? 150'000 : -(100 + (i % 700) * 137);
        balance += kopecks;
        text += fmt::format("{};{};{};{} в магазине «Продукты» №{}\r\n", day::dotted(day::add_days(first, i / 1000)),
                            comma_money(kopecks), comma_money(balance), income ? "Пополнение" : "Покупка", i);
    }
    return testing::encoded(text, testing::FixtureEncoding::windows1251);
}

bankfiles::Profile russian_profile() {
    bankfiles::Profile profile = testing::long_profile();
    profile.encoding = "windows-1251";
    return profile;
}

// A file of 700,000 rows and 46 MiB in windows-1251, its text some 90 MiB in UTF-8,
// inside both bounds (50 MiB, 1,000,000 rows): read in the child, imported whole.
TEST(TableBounds, AWindows1251FileOf700000RowsIsImported) {
    testing::TempDir data;
    context::Context context = testing::test_context(data.path());
    context.read_table = shell::table_child_reader();
    state::AppState state{context.data.database, context.opener};
    const commands::App app{.context = context, .state = state, .emit = {}};
    ASSERT_TRUE(commands::file_profile_save(app, {.profile = russian_profile()}));

    const std::string bytes = long_russian_csv(700'000);
    ASSERT_GE(bytes.size(), std::size_t{46} << 20);
    ASSERT_LE(bytes.size(), std::size_t{50} << 20);
    records::ImportPdfArgs args;
    args.name = "длинная.csv";
    args.data = records::Bytes(bytes.begin(), bytes.end());
    const records::ImportReply waiting = commands::import_pdf(app, std::move(args));
    ASSERT_TRUE(waiting.inbox) << waiting.message;
    commands::ReadingRun<records::ImportReply> adoption = commands::adopt_pdf(
        app, records::AdoptPdfArgs{.inbox = *waiting.inbox, .folder = std::nullopt, .name = "Длинная",
                                   .profile = std::nullopt, .balances = std::nullopt, .accept_unchecked = std::nullopt});
    const records::ImportReply adopted = adoption.answered ? std::move(*adoption.answered) : adoption.run();
    ASSERT_TRUE(adopted.ok) << adopted.message;
    auto db = store::schema::open_rw(context.data.database, files::real_writer(), testing::write_key());
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(testing::query_int(*db, "SELECT count(*) FROM operation"), 700'000);
}

// Lines of one cell of `chars` characters each, `lines` of them.
std::string cells(std::size_t lines, std::size_t chars, std::string_view one = "a") {
    std::string line;
    for (std::size_t i = 0; i < chars; ++i) line += one;
    line += "\n";
    std::string text;
    text.reserve(lines * line.size());
    for (std::size_t i = 0; i < lines; ++i) text += line;
    return text;
}

// A file at its size bound whose every character takes three bytes in UTF-8 («№» in
// windows-1251): its 150 MiB of text is read whole.
TEST(TableBounds, TheTextOfAFileAtTheSizeBoundIsReadHoweverItGrows) {
    const std::size_t chars = 4000;
    const std::size_t lines = ((std::size_t{50} << 20) - 100) / (chars + 1);
    const std::string bytes = testing::encoded(cells(lines, chars, "№"), testing::FixtureEncoding::windows1251);
    ASSERT_LE(bytes.size(), std::size_t{50} << 20);
    const Result<bankfiles::Table> table = shell::read_table_in_child(
        {"знаки.csv", bytes, {.encoding = bankfiles::Encoding::windows1251, .delimiter = ';', .sheet = std::nullopt}});
    ASSERT_TRUE(table) << table.error();
    ASSERT_EQ(table->rows.size(), lines);
    EXPECT_EQ(table->rows.back().size(), chars * 3);
}

TEST(TableBounds, AFilePastEachBoundIsRefusedNamingIt) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"size", std::string((std::size_t{50} << 20) + 1, 'a'), "файл не открывается: граница.csv: файл больше 50 МиБ"},
        {"rows", cells(1'000'001, 1), "граница.csv: больше 1000000 строк"},
        {"line", cells(1, (std::size_t{1} << 20) + 1), "граница.csv: строка 1 длиннее 1 МиБ"},
        {"cell", cells(1, 4097), "граница.csv: в строке 1 ячейка длиннее 4096 знаков"},
        {"columns", std::string(256, ';') + "\n", "граница.csv: в строке 1 больше 256 столбцов"},
    };
    for (const Case& c : cases) {
        const Result<bankfiles::Table> table = shell::read_table_in_child(
            {"граница.csv", c.bytes, {.encoding = bankfiles::Encoding::utf8, .delimiter = ';', .sheet = std::nullopt}});
        ASSERT_FALSE(table) << c.what;
        EXPECT_EQ(table.error(), c.refusal) << c.what;
    }
}

}  // namespace
}  // namespace korvelin
