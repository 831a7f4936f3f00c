// Names stay names in every reader: accounts, categories and a party typed through
// `registry_edit` and an adoption, with pairs of U+00A0, U+2003, U+3000, ";", tabs and
// line breaks, come out of the journal as names both tools read whole (hledger's strict
// check and ledger's pedantic balance pass), each account's balance the same in hledger,
// in ledger and in the program, and two names that differ only by such spaces two
// accounts. A control character, a bidirectional override or any other character that
// shows nothing (Unicode's default-ignorable ones) in a new name is refused in Russian
// through every entry that takes one; such names stored before are cleaned in the
// journal, and the table holds no control character raw and no byte that is not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/decimal.hpp"
#include "base/unicode.hpp"
#include "command_call.hpp"
#include "commands/app.hpp"
#include "notation/money.hpp"
#include "state/app_state.hpp"
#include "statement/op_kind.hpp"
#include "store/query.hpp"
#include "support/db_builder.hpp"
#include "support/must.hpp"
#include "support/printed_balances.hpp"
#include "support/run_program.hpp"
#include "support/statement_layout.hpp"
#include "support/statement_pdf.hpp"
#include "support/statement_values.hpp"
#include "support/tbank_statement.hpp"
#include "support/temp_dir.hpp"
#include "support/test_context.hpp"
#include "support/test_ledger.hpp"

namespace korvelin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::must;

constexpr const char* kMain = "40817810000000000001";
constexpr const char* kDollars = "40817840000000000003";

// The names as a user types or pastes them.
const std::string kNbsp = "\u00A0";
const std::string kEm = "\u2003";
const std::string kIdeographic = "\u3000";
const std::string kBom = "\uFEFF";
const std::string kRlm = "\u200F";
const std::string kMainName = "Основной" + kEm + kEm + "-1 RUB";
const std::string kDollarsName = "Доллары" + kNbsp + kNbsp + ";";
const std::string kAdoptedName = "Карта" + kIdeographic + "кредитная;\tвторая\nстрока";
const std::string kCafeNbsp = "Кафе" + kNbsp + "и" + kNbsp + "рестораны";
const std::string kCafe = "Кафе и рестораны";  // the program's own category
const std::string kTaxi = "Такси\tи\nметро";
const std::string kGifts = "Подарки;" + kIdeographic + "от родных";
const std::string kParty = "ООО" + kNbsp + kNbsp + "Ромашка;" + kEm + "филиал";

struct ToolRun {
    int exit_code = -1;
    std::string output;
    std::string error;
    bool clean() const { return exit_code == 0 && error.empty(); }
};

// A tool on the exported file, in a UTF-8 locale, as the user runs it.
ToolRun run_tool(const char* program, const fs::path& journal, std::vector<std::string> arguments) {
    std::vector<std::string> args = {"-f", journal.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = testing::environment_without({"LANG", "LC_ALL", "LC_CTYPE"});
    environment.push_back("LANG=C.UTF-8");
    const testing::Finished finished = testing::run_program(program, environment, {}, args);
    return {finished.exit_code, finished.standard_output, finished.standard_error};
}

// "1234.56 RUB" → "1234.56 RUB"; several commodities sorted, "0" for none.
std::string normal_amounts(std::string text) {
    std::vector<std::string> parts;
    std::istringstream split(text);
    for (std::string part; std::getline(split, part, ',');) {
        while (!part.empty() && part.front() == ' ') part.erase(part.begin());
        while (!part.empty() && (part.back() == ' ' || part.back() == '\n')) part.pop_back();
        if (!part.empty() && part != "0") parts.push_back(part);
    }
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out.empty() ? "0" : out;
}

// Each account's own balance as hledger gives it ("hledger bal --flat -O csv").
std::map<std::string, std::string> hledger_balances(const fs::path& journal) {
    const ToolRun bal = run_tool("/usr/bin/hledger", journal, {"bal", "--flat", "-N", "--no-elide", "-O", "csv"});
    EXPECT_EQ(bal.exit_code, 0) << bal.error;
    std::map<std::string, std::string> out;
    std::istringstream lines(bal.output);
    std::string line;
    std::getline(lines, line);  // "account","balance"
    while (std::getline(lines, line)) {
        if (line.size() < 5) continue;
        const std::size_t middle = line.find("\",\"");
        out[line.substr(1, middle - 1)] = normal_amounts(line.substr(middle + 3, line.size() - middle - 4));
    }
    return out;
}

// The same from ledger, one line an account.
std::map<std::string, std::string> ledger_balances(const fs::path& journal) {
    const ToolRun bal = run_tool("/usr/bin/ledger", journal,
                                 {"bal", "--flat", "--no-total", "--format", "%(account)|%(scrub(display_total))\n"});
    EXPECT_EQ(bal.exit_code, 0) << bal.error;
    std::map<std::string, std::string> out;
    std::istringstream lines(bal.output);
    std::string account;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) {
            // A second commodity of the account above, on its own line.
            if (!account.empty()) out[account] = normal_amounts(out[account] + ", " + line);
            continue;
        }
        account = line.substr(0, bar);
        out[account] = normal_amounts(line.substr(bar + 1));
    }
    return out;
}

class ExportNames : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestLedger l(data_.path());
        l.account("t-bank/main", "Основной", kMain).account("t-bank/usd", "Доллары", kDollars, "USD");
        for (unsigned day = 1; day <= 31; ++day) l.rate("USD", day::from_ymd(2024, 1, day), "90.0000");
        const auto spend = [&](const char* contract, unsigned day, std::int64_t kopecks, const char* text) {
            l.op(contract, day::from_ymd(2024, 1, day), -kopecks, text).kind = statement::OpKind::card_purchase;
        };
        spend(kMain, 5, 120'000, "Оплата РЕСТОРАН ПУШКИН");
        spend(kMain, 6, 45'000, "Оплата КОФЕЙНЯ ЗЕРНО");
        spend(kMain, 7, 30'000, "ТАКСИ ЯНДЕКС");
        l.op(kMain, day::from_ymd(2024, 1, 8), 500'000, "ПОДАРОК ОТ МАМЫ").kind = statement::OpKind::transfer_in;
        spend(kMain, 9, 10'000, "Оплата  ;по\u2003\u2003ссылке\u202E");
        spend(kMain, 10, 20'000, "Оплата в РОМАШКА");
        spend(kDollars, 11, 1'500, "Оплата КОФЕЙНЯ ЗЕРНО USA");
        l.flush();
        testing::print_statement_balances(l.db(), 100'000'000);
    }

    json call(const std::string& command, const json& args) {
        const Result<std::string> answer = testing::call_command(app_, command, args.dump());
        if (!answer) return json{{"error", answer.error()}};
        return json::parse(*answer);
    }
    json edit(const json& e) { return call("registry_edit", {{"edit", e}}); }

    // The whole feed exported as a table at `path`: the file's text.
    std::string exported_table(const fs::path& path) {
        const json exported = call("export_books", {{"format", "csv"},
                                                    {"query", {{"start", "2024-01-01"}, {"end", "2024-12-31"}}},
                                                    {"path", path.string()}});
        EXPECT_FALSE(exported.contains("error")) << exported;
        return testing::file_bytes(path);
    }

    std::int64_t category_id(const std::string& name) {
        testing::TestLedger l(data_.path());
        return std::get<0>(must(store::query_rows<std::int64_t>(l.db(), "SELECT id FROM category WHERE name = ?", name)).at(0));
    }

    // A statement of a contract no account has, left waiting in the inbox: its name there.
    std::string waiting_statement() {
        const std::string pdf = must(testing::statement_pdf_bytes(testing::layout_pdf(testing::tbank_statement())));
        const json waiting =
            call("import_pdf", {{"name", "выписка.pdf"}, {"data", std::vector<std::uint8_t>(pdf.begin(), pdf.end())}});
        EXPECT_EQ(waiting.value("message", ""), "договора нет в справочнике") << waiting;
        return waiting.value("inbox", "выписка.pdf");
    }
    json adopt(const std::string& inbox, const std::string& name) {
        return call("adopt_pdf", {{"inbox", inbox}, {"folder", nullptr}, {"name", name}});
    }
    std::int64_t party_id(const std::string& label) {
        testing::TestLedger l(data_.path());
        return std::get<0>(must(store::query_rows<std::int64_t>(l.db(), "SELECT id FROM party WHERE label = ?", label)).at(0));
    }

    // The program's own figure for a category: the rouble sum of the feed's rows of it.
    std::string feed_sum(const std::string& category) {
        const json page = call("operations", {{"query", {{"start", "2000-01-01"}, {"end", "2030-12-31"},
                                                         {"category", category}, {"limit", 1000}}}});
        Decimal total;
        for (const json& row : page["items"]) total = must(total.add(must(Decimal::parse(row["amount_rub"].get<std::string>()))));
        return notation::money_text(total);
    }

    testing::TempDir data_;
    testing::TempDir out_;
    context::Context context_ = testing::test_context(data_.path(), day::from_ymd(2024, 6, 3));
    state::AppState state_{context_.data.database, context_.opener};
    commands::App app_{.context = context_, .state = state_, .emit = {}};
};

TEST_F(ExportNames, PastedSpacesAndMarksStayNamesThatBothToolsReadAsTheProgramDoes) {
    ASSERT_FALSE(edit({{"op", "rename_account"}, {"folder", "t-bank/main"}, {"name", kMainName}}).contains("error"));
    ASSERT_FALSE(edit({{"op", "rename_account"}, {"folder", "t-bank/usd"}, {"name", kDollarsName}}).contains("error"));
    for (const auto& [name, kind] : {std::pair{kCafeNbsp, "spending"}, {kTaxi, "spending"}, {kGifts, "income"}})
        ASSERT_FALSE(edit({{"op", "add_category"}, {"name", name}, {"kind", kind}}).contains("error")) << name;
    for (const auto& [name, pattern] : {std::pair{kCafe, "РЕСТОРАН ПУШКИН"}, {kCafeNbsp, "КОФЕЙНЯ ЗЕРНО"},
                                        {kTaxi, "ТАКСИ ЯНДЕКС"}, {kGifts, "ПОДАРОК ОТ"}})
        ASSERT_FALSE(edit({{"op", "add_category_rule"}, {"category", category_id(name)}, {"pattern", pattern}})
                         .contains("error"))
            << name;
    ASSERT_FALSE(edit({{"op", "add_party"}, {"label", kParty}, {"incoming", "income"}}).contains("error"));
    ASSERT_FALSE(edit({{"op", "add_alias"}, {"party", party_id(kParty)}, {"contract", nullptr}, {"pattern", "РОМАШКА"}})
                     .contains("error"));
    const json adopted = adopt(waiting_statement(), kAdoptedName);
    ASSERT_EQ(adopted.value("ok", false), true) << adopted;

    const fs::path journal = out_ / "books.journal";
    const json exported = call("export_books", {{"format", "journal"}, {"path", journal.string()}});
    ASSERT_FALSE(exported.contains("error")) << exported;

    const ToolRun strict = run_tool("/usr/bin/hledger", journal, {"check", "--strict"});
    EXPECT_TRUE(strict.clean()) << strict.error << testing::file_bytes(journal);
    for (const char* mode : {"--strict", "--pedantic"}) {
        const ToolRun led = run_tool("/usr/bin/ledger", journal, {mode, "bal"});
        EXPECT_TRUE(led.clean()) << mode << ": " << led.error;
    }

    // Each account's balance is the same in both tools.
    const std::map<std::string, std::string> hledger = hledger_balances(journal);
    const std::map<std::string, std::string> ledger = ledger_balances(journal);
    EXPECT_EQ(hledger, ledger);

    // The names as both tools read them: one space for each run, the invisible marks gone;
    // the two cafés that differ only by their spaces two accounts, the first met plain.
    const std::map<std::string, std::string> expected_names = {
        {"Активы:Т-Банк:Основной -1 RUB", "t-bank/main"},
        {"Активы:Т-Банк:Доллары ;", "t-bank/usd"},
        {"Расходы:Трата:Кафе и рестораны", kCafe},
        {"Расходы:Трата:Кафе и рестораны (2)", kCafeNbsp},
        {"Расходы:Трата:Такси и метро", kTaxi},
        {"Доходы:Подарки; от родных", kGifts},
    };
    for (const auto& [account, what] : expected_names) {
        ASSERT_TRUE(hledger.contains(account)) << account << "\n" << testing::file_bytes(journal);
        std::string program;
        if (what.find('/') != std::string::npos) {
            // The last day the history knows: its statement's last.
            const json history = call("history", {{"account", what}, {"from", "2024-01-01"}, {"to", "2024-01-31"}});
            for (const json& day : history)
                if (day["balance"].is_string()) program = day["balance"].get<std::string>();
            program += what == "t-bank/usd" ? " USD" : " RUB";
        } else {
            // The category's side of its operations: their amounts negated.
            program = notation::money_text(-must(Decimal::parse(feed_sum(what)))) + " RUB";
        }
        EXPECT_EQ(hledger.at(account), program) << account;
    }
    EXPECT_EQ(hledger.at("Расходы:Трата:Кафе и рестораны"), "1200.00 RUB");
    EXPECT_EQ(hledger.at("Расходы:Трата:Кафе и рестораны (2)"), "1800.00 RUB");

    // The adopted account, and the party's label as a description on its line.
    bool adopted_account = false;
    for (const auto& [account, amounts] : hledger)
        adopted_account = adopted_account || account.ends_with(":Карта кредитная; вторая строка");
    EXPECT_TRUE(adopted_account) << testing::file_bytes(journal);
    const ToolRun payees = run_tool("/usr/bin/ledger", journal, {"payees"});
    EXPECT_NE(payees.output.find("ООО Ромашка； филиал\n"), std::string::npos) << payees.output;
    EXPECT_NE(payees.output.find("Оплата ；по ссылке\n"), std::string::npos) << payees.output;
    const std::string text = testing::file_bytes(journal);
    for (const std::string& hidden : {kNbsp, kEm, kIdeographic, kBom, kRlm, std::string("\u202E"), std::string("\t")})
        EXPECT_EQ(text.find(hidden), std::string::npos) << "a character no reader sees is in the journal";
}

// One character of each kind a name may not hold: controls, bidirectional overrides and
// isolates, and each class of Unicode's default-ignorable code points, with the
// interlinear annotation marks, which show nothing either.
struct Hidden {
    const char* what;
    std::string text;
};
const std::vector<Hidden> kHidden = {
    {"escape", "\x1b[31m"},
    {"bell", "\x07"},
    {"delete", "\x7f"},
    {"C1 NEL and DCS", "\u0085\u0090"},
    {"right-to-left override", "\u202E"},
    {"isolate", "\u2066x\u2069"},
    {"soft hyphen", "\u00AD"},
    {"combining grapheme joiner", "\u034F"},
    {"Arabic letter mark", "\u061C"},
    {"Hangul choseong filler", "\u115F"},
    {"Khmer inherent vowel", "\u17B4"},
    {"Mongolian free variation selector", "\u180B"},
    {"Mongolian vowel separator", "\u180E"},
    {"zero width space", "\u200B"},
    {"zero width non-joiner", "\u200C"},
    {"zero width joiner", "\u200D"},
    {"right-to-left mark", "\u200F"},
    {"word joiner", "\u2060"},
    {"invisible times", "\u2062"},
    {"deprecated format", "\u206A"},
    {"Hangul filler", "\u3164"},
    {"variation selector", "\uFE0F"},
    {"zero width no-break space", "\uFEFF"},
    {"halfwidth Hangul filler", "\uFFA0"},
    {"unassigned special", "\uFFF0"},
    {"interlinear annotation", "\uFFF9\uFFFA\uFFFB"},
    {"shorthand format control", "\U0001BCA0"},
    {"musical symbol format", "\U0001D173"},
    {"tag characters", "\U000E0001\U000E0041\U000E007F"},
    {"variation selector supplement", "\U000E0100"},
    {"unassigned ignorable", "\U000E0FFF"},
};

TEST_F(ExportNames, AnInvisibleOrControlCharacterInANewNameIsRefusedThroughEveryEntry) {
    const std::string refused = "в названии недопустимый символ";
    const std::string inbox = waiting_statement();
    ASSERT_FALSE(edit({{"op", "add_party"}, {"label", "Ромашка"}, {"incoming", "income"}}).contains("error"));
    ASSERT_FALSE(edit({{"op", "add_category"}, {"name", "Самокаты"}, {"kind", "spending"}}).contains("error"));
    const std::int64_t party = party_id("Ромашка");
    const std::int64_t taxi = category_id("Самокаты");
    const std::vector<const char*> counts = {"SELECT COUNT(*) FROM category", "SELECT COUNT(*) FROM party",
                                             "SELECT COUNT(*) FROM budget_item", "SELECT COUNT(*) FROM alias",
                                             "SELECT COUNT(*) FROM account"};
    const auto counted = [&] {
        testing::TestLedger l(data_.path());
        std::vector<std::int64_t> out;
        for (const char* sql : counts) out.push_back(testing::query_int(l.db(), sql));
        return out;
    };
    const std::vector<std::int64_t> before = counted();
    for (const Hidden& hidden : kHidden) {
        for (const std::string& bad : {"Счёт" + hidden.text, hidden.text + "Счёт", "Сч" + hidden.text + "ёт"}) {
            SCOPED_TRACE(std::string(hidden.what) + " " + unicode::quoted(bad));
            EXPECT_EQ(edit({{"op", "rename_account"}, {"folder", "t-bank/main"}, {"name", bad}}).value("error", ""),
                      refused);
            EXPECT_EQ(edit({{"op", "add_category"}, {"name", bad}, {"kind", "spending"}}).value("error", ""), refused);
            EXPECT_EQ(edit({{"op", "update_category"}, {"id", taxi}, {"name", bad}, {"kind", "spending"}})
                          .value("error", ""),
                      refused);
            EXPECT_EQ(edit({{"op", "add_party"}, {"label", bad}, {"incoming", "income"}}).value("error", ""), refused);
            EXPECT_EQ(edit({{"op", "update_party"}, {"id", party}, {"label", bad}, {"incoming", "income"}})
                          .value("error", ""),
                      refused);
            EXPECT_EQ(edit({{"op", "mark"}, {"label", bad}, {"pattern", "РОМАШКА"}}).value("error", ""), refused);
            EXPECT_EQ(call("budget_edit", {{"edit",
                                            {{"kind", "item"}, {"name", bad}, {"amount", "100"}, {"payout", "all"},
                                             {"account", nullptr}}}})
                          .value("error", ""),
                      refused);
            const json adopted = adopt(inbox, bad);
            EXPECT_EQ(adopted.value("ok", true), false) << adopted;
            EXPECT_NE(adopted.dump().find(refused), std::string::npos) << adopted;
        }
    }
    // Nothing of them was stored.
    EXPECT_EQ(counted(), before);
    EXPECT_EQ(category_id("Самокаты"), taxi);
    EXPECT_EQ(party_id("Ромашка"), party);
    // A tab or a line break is no such character: blanks the journal writes as one space.
    EXPECT_FALSE(edit({{"op", "rename_account"}, {"folder", "t-bank/main"}, {"name", "Основной\tсчёт\nвторой"}})
                     .contains("error"));
    EXPECT_FALSE(call("budget_edit", {{"edit",
                                       {{"kind", "item"}, {"name", "Квартира\tи свет"}, {"amount", "100"},
                                        {"payout", "all"}, {"account", nullptr}}}})
                     .contains("error"));
}

// Names stored before such characters were refused: the journal leaves every one of them
// out, so that "Самокаты" and "Самокаты" with a joiner, which print alike, are two accounts
// told apart by the suffix, and both tools read the journal strictly.
TEST_F(ExportNames, InvisibleCharactersOfStoredNamesAreLeftOutOfTheJournal) {
    {
        testing::TestLedger l(data_.path());
        l.category("Самокаты", "spending").rule("Самокаты", "ТАКСИ ЯНДЕКС");
        l.category("Самокаты\u200D", "spending").rule("Самокаты\u200D", "КОФЕЙНЯ ЗЕРНО");
        std::string hidden_all;
        for (const Hidden& hidden : kHidden) {
            // The characters that show nothing; controls are blanks, written as a space.
            const std::u32string points = unicode::decode(hidden.text);
            if (std::all_of(points.begin(), points.end(), unicode::is_invisible_format)) hidden_all += hidden.text;
        }
        l.sql("UPDATE account SET name = 'Основ" + hidden_all + "ной' WHERE folder = 't-bank/main'");
    }
    const fs::path journal = out_ / "books.journal";
    const json exported = call("export_books", {{"format", "journal"}, {"path", journal.string()}});
    ASSERT_FALSE(exported.contains("error")) << exported;
    const std::string text = testing::file_bytes(journal);
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        EXPECT_FALSE(unicode::is_invisible_format(c.value)) << "U+" << std::hex << static_cast<unsigned>(c.value);
        at += c.length;
    }
    const ToolRun strict = run_tool("/usr/bin/hledger", journal, {"check", "--strict"});
    EXPECT_TRUE(strict.clean()) << strict.error << text;
    const std::map<std::string, std::string> balances = hledger_balances(journal);
    std::set<std::string> taxis;
    for (const auto& [account, amount] : balances)
        if (account.find(":Самокаты") != std::string::npos) taxis.insert(account.substr(account.rfind(':') + 1));
    EXPECT_EQ(taxis, (std::set<std::string>{"Самокаты", "Самокаты (2)"})) << text;
    EXPECT_TRUE(balances.contains("Активы:Т-Банк:Основной")) << text;
}

// A stored name with bytes that are not UTF-8: the table writes each as U+FFFD, as the
// journal does, so that a strict reader of UTF-8 reads the whole file.
TEST_F(ExportNames, TheTableOfAStoredNameThatIsNotUtf8ReadsAsUtf8) {
    {
        testing::TestLedger l(data_.path());
        l.sql("UPDATE account SET name = CAST(X'D09ED181D0BD' || X'FF' || X'D0BED0B2' || X'C3' AS TEXT) "
              "WHERE folder = 't-bank/main'");
    }
    const fs::path table = out_ / "ops.csv";
    const std::string text = exported_table(table);
    EXPECT_TRUE(unicode::is_valid_utf8(text));
    EXPECT_NE(text.find("Осн\uFFFDов\uFFFD"), std::string::npos) << text;
    const testing::Finished strict = testing::run_program(
        "/usr/bin/python3", testing::environment_without({}), {},
        {"-c", "import sys; open(sys.argv[1], encoding='utf-8', errors='strict').read()", table.string()});
    EXPECT_EQ(strict.exit_code, 0) << strict.standard_error;
}

// Names and texts stored before names were checked, with control characters and a
// bidirectional override in them: the table writes each control character as a space and
// leaves the override out, in every text cell.
TEST_F(ExportNames, TheTableHoldsNoControlCharacterRaw) {
    {
        testing::TestLedger l(data_.path());
        l.sql("UPDATE account SET name = 'Осн' || char(27) || 'овной' || char(8238) WHERE folder = 't-bank/main'");
        l.category("Еда\a\u0085", "spending").rule("Еда\a\u0085", "СТРОКЕ");
        l.contract("t-bank/main", "40817810000000000009");
        l.op("40817810000000000009", day::from_ymd(2024, 1, 12), -1'000, "Опл\x01" "ата\r\nв\tСТРОКЕ\x7f");
        l.flush();
    }
    const fs::path table = out_ / "ops.csv";
    const std::string text = exported_table(table);
    std::size_t rows = 0;
    for (std::size_t at = 0; at < text.size();) {
        const unicode::CodePoint c = unicode::code_point_at(text, at);
        if (c.value == '\r') {
            ASSERT_EQ(text.substr(at, 2), "\r\n") << at;
            ++rows;
            at += 2;
            continue;
        }
        EXPECT_FALSE(unicode::is_control(c.value)) << "U+" << std::hex << static_cast<unsigned>(c.value) << " at " << at;
        EXPECT_FALSE(unicode::is_bidi_override(c.value)) << "U+" << std::hex << static_cast<unsigned>(c.value);
        at += c.length;
    }
    EXPECT_EQ(rows, 9u);  // the header and eight operations
    EXPECT_NE(text.find("Осн овной"), std::string::npos) << text;
    EXPECT_NE(text.find("Опл ата  в СТРОКЕ "), std::string::npos) << text;
    EXPECT_NE(text.find("Еда  "), std::string::npos) << text;
}

}  // namespace
}  // namespace korvelin
