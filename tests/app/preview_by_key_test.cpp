// A bank file previewed once by its bytes and afterwards by the key its preview answered:
// the same statement either way, the file read again only for other reading options, the
// key let go once the file is imported, after ten minutes, past the last two files and
// past the bytes they may hold together; a key no longer kept refused in words the page
// knows, and a call naming the file both ways or neither refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bank_file_commands.hpp"
#include "bankfiles/table.hpp"
#include "commands/kept_files.hpp"
#include "import/bank_file.hpp"
#include "support/bank_files.hpp"
#include "support/profiled_statement.hpp"
#include "support/statement_pdf.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using testing::bytes_of;

constexpr std::string_view kAgain = "файл нужно выбрать снова";

class PreviewByKey : public testing::BankFileCommands {
protected:
    void SetUp() override {
        // Every table read in this process, counted: a preview by key reads only what it
        // was not asked before.
        const bankfiles::ReadTable read = context_.read_table;
        app_.context.read_table = [this, read](const bankfiles::TableFile& file) {
            ++reads_;
            return read(file);
        };
        use_bounds({});
        // The database the program makes at its start, with a profile of a bank the
        // files here are not of.
        ASSERT_FALSE(save(testing::tbank_profile()).contains("refused"));
    }
    // The program's kept files with these bounds, on the test's clock.
    void use_bounds(commands::KeptFileBounds bounds) {
        app_.kept_files = std::make_shared<commands::KeptFiles>(bounds, [this] { return now_; });
    }
    json preview(const std::string& name, const std::string& bytes, const json& profile = nullptr) {
        json args = {{"name", name}, {"data", bytes_of(bytes)}};
        if (!profile.is_null()) args["profile"] = profile;
        return call("file_preview", args);
    }
    json by_key(const json& key, const json& profile = nullptr) {
        json args = {{"file", key}};
        if (!profile.is_null()) args["profile"] = profile;
        return call("file_preview", args);
    }
    static json profile_json(const bankfiles::Profile& profile) { return json::parse(records::to_json(profile)); }
    // The preview without its key: what the screen shows.
    static json shown(json preview) {
        preview.erase("file");
        return preview;
    }

    std::atomic<int> reads_ = 0;
    commands::KeptFiles::Clock::time_point now_{};
};

TEST_F(PreviewByKey, AnswersWhatTheBytesAnswerAndReadsOnlyWhatItWasNotAskedBefore) {
    const json vtb = profile_json(testing::vtb_profile());
    const json first = preview("vtb.csv", testing::vtb_csv(), vtb);
    ASSERT_TRUE(first["statement"].is_object()) << first;
    const std::string key = first["file"];
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;

    // The same statement by key, and none of the file read again for it.
    const int after_first = reads_;
    const json again = by_key(key, vtb);
    EXPECT_EQ(again["file"], key);
    EXPECT_EQ(shown(again), shown(first));
    EXPECT_EQ(reads_, after_first);

    // Other reading options read the kept bytes again, as the bytes sent would be; no
    // profile at all gives the rows as found.
    bankfiles::Profile other = testing::vtb_profile();
    other.encoding = "koi8-r";
    const json reread = by_key(key, profile_json(other));
    EXPECT_GT(reads_, after_first);
    const json unmapped = by_key(key);
    EXPECT_EQ(shown(reread), shown(preview("vtb.csv", testing::vtb_csv(), profile_json(other))));
    EXPECT_EQ(shown(unmapped), shown(preview("vtb.csv", testing::vtb_csv())));

    // The same bytes sent again are kept under a key of their own.
    EXPECT_NE(preview("vtb.csv", testing::vtb_csv())["file"], key);
}

TEST_F(PreviewByKey, APdfByKeyAnswersWhatItsBytesAnswer) {
    const testing::ProfiledStatement march = testing::profiled_statement({.layout = testing::ProfiledLayout::head_totals});
    ASSERT_FALSE(save(march.profile).contains("refused"));
    const Result<std::string> pdf = testing::statement_pdf_bytes(march.pdf);
    ASSERT_TRUE(pdf) << pdf.error();
    const json first = preview("март.pdf", *pdf);
    ASSERT_EQ(first["statement"]["operations"], march.operations.size()) << first["problems"];
    EXPECT_EQ(shown(by_key(first["file"])), shown(first));
    EXPECT_EQ(shown(by_key(first["file"], profile_json(march.profile))), shown(preview("март.pdf", *pdf, profile_json(march.profile))));
}

TEST_F(PreviewByKey, AFileImportedByItsKeyIsLetGo) {
    ASSERT_FALSE(save(testing::vtb_profile()).contains("refused"));
    const json first = preview("vtb.csv", testing::vtb_csv());
    ASSERT_TRUE(first["problems"].empty()) << first;
    json args = {{"name", "vtb.csv"}, {"file", first["file"]}, {"profile", testing::vtb_profile().name}};
    json reply = call("import_pdf", args);
    if (!reply["unknown"].is_null()) {
        EXPECT_EQ(by_key(first["file"])["statement"], first["statement"]) << "kept while the file waits for its account";
        reply = call("adopt_pdf", {{"inbox", reply["inbox"]}, {"folder", nullptr}, {"name", "ВТБ"}});
        reply = call("import_pdf", args);
    }
    ASSERT_EQ(reply["ok"], true) << reply;
    EXPECT_GT(count("SELECT COUNT(*) FROM operation"), 0);

    EXPECT_EQ(by_key(first["file"]), json({{"refused", kAgain}}));
    const json late = call("import_pdf", args);
    EXPECT_EQ(late["ok"], false);
    EXPECT_EQ(late["message"], kAgain);
    EXPECT_EQ(late["file"], "vtb.csv");
}

// A short file whose day and amount cells each read otherwise under another day format,
// decimal mark or currency, its balances chained so that a statement stands.
std::string parsed_columns_csv() {
    return "Дата;Сумма;Остаток;Описание\r\n"
           "01.02.2024;1 000,50 ₽;11 000,50;Пополнение\r\n"
           "03.02.2024;-200,25;10 800,25;Кафе\r\n"
           "05.02.2024;-0,25;10 800,00;Комиссия\r\n";
}

bankfiles::Profile parsed_columns_profile() {
    bankfiles::Profile profile = testing::long_profile();
    profile.columns.description.clear();
    return profile;
}

// The columns a preview parsed, kept beside the file's table read with the profile.
std::size_t kept_columns(commands::KeptFiles& files, const std::string& key, const bankfiles::Profile& profile) {
    const auto table = files.table(key, import::profile_request(profile));
    return table && *table ? files.columns(key, **table).size() : 0;
}

TEST_F(PreviewByKey, AColumnParsedBeforeIsTakenOnlyWhereItIsReadTheSameWay) {
    // Room for the file and each one it is compared with, sent anew.
    use_bounds({.files = 16, .bytes = std::size_t{256} << 20, .age = std::chrono::minutes(10)});
    const std::string bytes = parsed_columns_csv();
    const bankfiles::Profile base = parsed_columns_profile();
    const json first = preview("short.csv", bytes, profile_json(base));
    ASSERT_TRUE(first["problems"].empty()) << first;
    ASSERT_EQ(first["statement"]["operations"], 3);
    const std::string key = first["file"];
    // The day, amount and balance columns, as this mapping read them.
    EXPECT_EQ(kept_columns(*app_.kept_files, key, base), 3u);

    struct Case {
        std::string what;
        json change;       // the profile's keys changed
        bool parses_anew;  // the change alters how a column's cells parse, not only what is made of them
    };
    const Case cases[] = {
        {"a description column: its texts read, every parsed column taken", {{"columns", {{"description", {3}}}}}, true},
        {"the amount's sign: every parsed column taken", {{"amount_sign", "inverted"}}, false},
        {"the amount and balance columns swapped: both taken as parsed", {{"columns", {{"amount", 2}, {"balance", 1}}}},
         false},
        {"another day format", {{"date_format", "ДД.ММ.ГГ"}}, true},
        {"another decimal mark", {{"decimal_mark", "."}}, true},
        {"another currency, whose mark the first amount is not", {{"currency", "USD"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json changed = profile_json(base);
        changed.merge_patch(c.change);
        const std::size_t before = kept_columns(*app_.kept_files, key, base);
        const json answer = by_key(key, changed);
        // What the bytes sent anew, with nothing parsed before, answer.
        EXPECT_EQ(shown(answer), shown(preview("short.csv", bytes, changed)));
        EXPECT_NE(shown(answer), shown(first));
        if (c.parses_anew) {
            EXPECT_GT(kept_columns(*app_.kept_files, key, base), before);
        } else {
            EXPECT_EQ(kept_columns(*app_.kept_files, key, base), before);
        }
        // Back to the first mapping: its columns are still the ones it parsed.
        EXPECT_EQ(shown(by_key(key, profile_json(base))), shown(first));
    }
    // Each other reading of a column is kept beside the first ones.
    EXPECT_GT(kept_columns(*app_.kept_files, key, base), 3u);
}

TEST_F(PreviewByKey, ParsedColumnsAreHeldWithinTheBoundAndDroppedWithTheFile) {
    const std::string bytes = testing::long_csv(2'000, day::from_ymd(2023, 1, 1));
    const bankfiles::Profile profile = testing::long_profile();
    const bankfiles::TableRequest request = import::profile_request(profile);

    // Room for the file and its table, not for its parsed columns beside them: the
    // preview is answered the same, its columns parsed again each time.
    const std::string probe = preview("long.csv", bytes, profile_json(profile))["file"];
    const auto table = app_.kept_files->table(probe, request);
    ASSERT_TRUE(table && *table);
    const std::size_t file_and_table = bytes.size() + commands::held_by(*table);
    const std::size_t with_columns = app_.kept_files->held_bytes();
    EXPECT_GT(with_columns, file_and_table);
    // The day, amount and balance columns, and whether the description's texts are taken as they are.
    EXPECT_EQ(kept_columns(*app_.kept_files, probe, profile), 4u);

    use_bounds({.files = 2, .bytes = file_and_table + 64, .age = std::chrono::minutes(10)});
    const json first = preview("long.csv", bytes, profile_json(profile));
    const std::string key = first["file"];
    EXPECT_EQ(kept_columns(*app_.kept_files, key, profile), 0u);
    EXPECT_LE(app_.kept_files->held_bytes(), file_and_table + 64);
    EXPECT_EQ(shown(by_key(key, profile_json(profile))), shown(first));

    // With room, they are counted with the file and let go with it.
    use_bounds({});
    const std::string kept = preview("long.csv", bytes, profile_json(profile))["file"];
    EXPECT_EQ(app_.kept_files->held_bytes(), with_columns);
    app_.kept_files->drop(kept);
    EXPECT_EQ(app_.kept_files->held_bytes(), 0u);
}

TEST_F(PreviewByKey, AFileIsKeptTenMinutesFromWhenItWasSent) {
    const std::string key = preview("vtb.csv", testing::vtb_csv())["file"];
    now_ += std::chrono::minutes(10) - std::chrono::seconds(1);
    EXPECT_EQ(by_key(key)["file"], key);
    now_ += std::chrono::seconds(1);
    EXPECT_EQ(by_key(key), json({{"refused", kAgain}}));
    EXPECT_EQ(app_.kept_files->size(), 0u);
}

TEST_F(PreviewByKey, TheLastTwoFilesAreKeptTheOldestDroppedFirst) {
    const std::string a = preview("a.csv", testing::vtb_csv())["file"];
    const std::string b = preview("b.csv", testing::alfa_csv())["file"];
    EXPECT_EQ(by_key(a)["file"], a);
    const std::string c = preview("c.csv", testing::chain_csv())["file"];
    EXPECT_EQ(by_key(a), json({{"refused", kAgain}}));
    EXPECT_EQ(by_key(b)["file"], b);
    EXPECT_EQ(by_key(c)["file"], c);
    // A preview by key keeps no new file.
    EXPECT_EQ(app_.kept_files->size(), 2u);
}

TEST_F(PreviewByKey, TheFilesAndTheirReadsStayWithinTheBytesTheyMayHoldTogether) {
    const std::string vtb = testing::vtb_csv();
    const std::string alfa = testing::alfa_csv();
    // Room for either file's bytes, not for both.
    const std::size_t bound = std::max(vtb.size(), alfa.size()) + 16;
    use_bounds({.files = 2, .bytes = bound, .age = std::chrono::minutes(10)});
    const std::string a = preview("a.csv", vtb)["file"];
    EXPECT_LE(app_.kept_files->held_bytes(), bound);
    const std::string b = preview("b.csv", alfa)["file"];
    EXPECT_EQ(by_key(a), json({{"refused", kAgain}}));
    EXPECT_EQ(by_key(b)["file"], b);
    EXPECT_LE(app_.kept_files->held_bytes(), bound);

    // A read that does not fit beside the file is answered, not kept: the file is read
    // again next time, the same.
    const int before = reads_;
    const json once = by_key(b);
    EXPECT_GT(reads_, before);
    const int after = reads_;
    EXPECT_EQ(shown(by_key(b)), shown(once));
    EXPECT_GT(reads_, after);
    EXPECT_EQ(shown(once), shown(preview("b.csv", alfa)));
}

TEST_F(PreviewByKey, AKeyNotKeptAndAFileNamedBothWaysOrNeitherAreRefused) {
    const std::string key = preview("vtb.csv", testing::vtb_csv())["file"];
    struct Case {
        std::string what;
        json args;
        std::string refusal;
    };
    const Case cases[] = {
        {"a key never given", {{"file", "00000000000000000000000000000000"}}, std::string(kAgain)},
        {"a path for a key", {{"file", "/etc/passwd"}}, std::string(kAgain)},
        {"an empty key", {{"file", ""}}, std::string(kAgain)},
        {"bytes and a key", {{"name", "vtb.csv"}, {"data", bytes_of("a;b\n")}, {"file", key}},
         "команда file_preview: аргументы data и file вместе — нужен один из них"},
        {"neither", {{"name", "vtb.csv"}}, "команда file_preview: нет аргумента data или file"},
        {"bytes without a name", {{"data", bytes_of("a;b\n")}}, "команда file_preview: нет аргумента name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("file_preview", c.args), json({{"refused", c.refusal}}));
        if (c.what == "bytes without a name") continue;
        json import = c.args;
        import["name"] = "vtb.csv";
        const json reply = call("import_pdf", import);
        if (c.refusal.starts_with("команда file_preview")) {
            std::string words = c.refusal;
            words.replace(0, std::string("команда file_preview").size(), "команда import_pdf");
            EXPECT_EQ(reply, json({{"refused", words}}));
        } else {
            // An import always answers its reply: the key's words are in it.
            EXPECT_EQ(reply["ok"], false);
            EXPECT_EQ(reply["message"], c.refusal) << reply;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM operation"), 0);
    EXPECT_TRUE(inbox_files().empty());
    // The key stands after all that.
    EXPECT_EQ(by_key(key)["file"], key);
}

}  // namespace
}  // namespace korvelin
