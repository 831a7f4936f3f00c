// The bank's accounts that the store does not know: the page's list read and checked
// whole, then the numbers of the stored statements taken out.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "bank/accounts.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "support/days.hpp"
#include "support/tbank_fetch.hpp"
#include "support/test_context.hpp"
#include "support/temp_dir.hpp"
#include "support/test_ledger.hpp"
#include "scripted_page.hpp"

namespace korvelin {
namespace {

using namespace std::chrono_literals;
using bank::accounts::is_valid_account;
using nlohmann::json;
using records::BankAccount;
using testing::answer;
using testing::ymd;

// The defaults make an account that passes is_valid_account, so a row spells out its fields only
// as far as the one under test.
BankAccount acc(std::string id, std::string name = "Счёт", std::string kind = "Current", std::string currency = "RUB") {
    return {std::move(id), std::move(name), std::move(kind), std::move(currency)};
}

// Takes the letter as a string because a Cyrillic letter is two bytes in UTF-8 and does not fit
// the char of std::string(n, c): repeat("Ж", 100) is 100 letters in 200 bytes.
std::string repeat(const std::string& letter, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += letter;
    return out;
}

TEST(AccountDiscovery, ValidAccountTable) {
    // Limits stand in pairs, the last accepted value next to the first refused one: numbers of 6
    // and 20 digits pass while 5 and 21 fail, and a name of 100 letters passes while 101 fails. An
    // empty name or currency is accepted, but a currency that is present must be three capital
    // letters, and the kind must match exactly, down to case and a trailing space.
    const std::vector<std::pair<BankAccount, bool>> cases{
        {acc("12345"), false},
        {acc("123456"), true},
        {acc(std::string(20, '7')), true},
        {acc(std::string(21, '7')), false},
        {acc("5012 345678"), false},
        {acc("5012-345678"), false},
        {acc("50123456７8"), false},  // a full-width digit
        {acc("5012345678", repeat("Ж", 100)), true},
        {acc("5012345678", repeat("Ж", 101)), false},
        {acc("5012345678", ""), true},
        {acc("5012345678", "Счёт", "Current", "RUB"), true},
        {acc("5012345678", "Счёт", "Current", ""), true},
        {acc("5012345678", "Счёт", "Current", "rub"), false},
        {acc("5012345678", "Счёт", "Current", "RU"), false},
        {acc("5012345678", "Счёт", "Current", "RUBL"), false},
        {acc("5012345678", "Счёт", "Saving"), true},
        {acc("5012345678", "Счёт", "Current"), true},
        {acc("5012345678", "Счёт", "saving"), false},
        {acc("5012345678", "Счёт", "Credit"), false},
        {acc("5012345678", "Счёт", "Current "), false},
    };
    // The account is printed as JSON on a mismatch, since the loop would otherwise not tell which
    // row failed.
    for (const auto& [account, valid] : cases)
        EXPECT_EQ(is_valid_account(account), valid) << records::to_json(account);
}

TEST(AccountDiscovery, DropKnownKeepsOrderDuplicatesAndLeadingZeroVariants) {
    const std::vector<BankAccount> listed{acc("5012345678", "Известный"), acc("05012345678", "С нулём"),
                                          acc("7000000001", "Б"), acc("7000000000", "А"), acc("7000000001", "Б")};
    // Numbers are compared as whole text. "05012345678" stays although it differs from a known
    // number only by the leading zero, and the known "1" removes nothing, not even 7000000001,
    // which ends with it. Both copies of 7000000001 stay, and the list is not sorted: ...01 still
    // comes before ...00.
    const std::vector<BankAccount> kept = bank::accounts::drop_known(listed, {"5012345678", "1"});
    EXPECT_EQ(kept, (std::vector<BankAccount>{listed[1], listed[2], listed[3], listed[4]}));
    EXPECT_EQ(bank::accounts::drop_known(listed, {}), listed);
    EXPECT_TRUE(bank::accounts::drop_known({}, {"5012345678"}).empty());
}

class AccountDiscoveryTask : public ::testing::Test {
protected:
    // Runs the whole task against a page scripted with two answers, a plain true and then a
    // finished result that carries page_value. Gives the kept accounts as JSON text, or the task's
    // own error. page_value must itself be valid JSON, because json::parse throws otherwise. The
    // page is new on each call while state_ is shared, so calls within one test see the same
    // store.
    Result<std::string> accounts(const std::string& page_value) {
        testing::ScriptedPage page({answer("true"), answer(json{{"done", true}, {"value", json::parse(page_value)},
                                                                {"error", nullptr}}
                                                               .dump())});
        const bank::Connector connector{.context = context_,
                                        .windows = page.windows(),
                                        .state = state_,
                                        .timings = {.start_wait = 2s, .query_poll_wait = 2s, .query_budget = 2s,
                                                    .query_pause = 1ms}};
        Result<std::vector<BankAccount>> listed = bank::accounts::accounts_task(connector, kSite);
        if (!listed) return std::move(listed).take_error();
        return records::to_json(*listed);
    }

    // The shared kLocalSite sets no accounts_script, so a copy gets one here. The lambda is called
    // at once, which lets the member stay const.
    const bank::BankSite kSite = [] {
        bank::BankSite site = testing::kLocalSite;
        site.accounts_script = "function () { return true; }";
        return site;
    }();
    // Declaration order matters: context_ is built from the path of data_, and state_ from
    // context_.
    testing::TempDir data_;
    context::Context context_ = testing::test_context(data_.path());
    state::AppState state_{context_.data.database, context_.opener};
};

TEST_F(AccountDiscoveryTask, ARefusedListNeverOpensTheStore) {
    // No database here: an answer that got as far as the store would say so.
    const std::string good = R"({"id":"5012345678","name":"А","kind":"Current","currency":"RUB"})";
    // The first two lists have the right shape but hold one invalid account, a five-digit number
    // and a lower-case kind. One such row refuses the whole list, even with good rows around it.
    // The others fail earlier, on shape: no array, a numeric id, a missing field.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[" + good + R"(,{"id":"50123","name":"Б","kind":"Saving","currency":""},)" + good + "]",
         "банк вернул список счетов в неожиданном виде"},
        {"[" + good + R"(,{"id":"5012345679","name":"Б","kind":"saving","currency":""}])",
         "банк вернул список счетов в неожиданном виде"},
        {good, "список счетов: ожидался список"},
        {R"("5012345678")", "список счетов: ожидался список"},
        {"[" + good + R"(,{"id":5012345679,"name":"Б","kind":"Saving","currency":""}])",
         "список счетов: ожидался текст"},
        {R"([{"id":"5012345679","name":"Б","kind":"Saving"}])", "список счетов: нет поля currency"},
    };
    for (const auto& [value, expected] : cases) {
        Result<std::string> answer = accounts(value);
        // The "ok " prefix makes a wrongly accepted list fail the comparison and show what came
        // back.
        EXPECT_EQ(answer ? "ok " + *answer : answer.error(), expected) << value;
    }
    // A valid list does reach the store.
    Result<std::string> reached = accounts("[" + good + "]");
    ASSERT_FALSE(reached);
    EXPECT_EQ(reached.error(), "база не создана: krv import statement/");
}

TEST_F(AccountDiscoveryTask, StoredNumbersAreLeftOut) {
    testing::TestLedger ledger(data_.path());
    // An account in the store is not enough to make a number known: until a statement is imported,
    // all four rows come back.
    ledger.account("t-bank/karta", "Карта", "40817810000000000001");
    const std::string listed =
        R"([{"id":"5012345678","name":"Карта","kind":"Current","currency":"RUB"},)"
        R"({"id":"05012345678","name":"Почти","kind":"Saving","currency":""},)"
        R"({"id":"7000000001","name":"Новый","kind":"Saving","currency":"USD"},)"
        R"({"id":"7000000001","name":"Новый","kind":"Saving","currency":"USD"}])";
    // Without stored statements every valid account is new.
    EXPECT_EQ(json::parse(*accounts(listed)), json::parse(listed));
    EXPECT_EQ(*accounts("[]"), "[]");

    // The last argument is the bank's number for the imported statements, and it is the one that
    // now disappears from the list.
    testing::import_tbank(ledger, "40817810000000000001", ymd(2025, 2, 1), ymd(2025, 3, 31), "5012345678");
    const json kept = json::parse(*accounts(listed));
    json expected = json::parse(listed);
    // Only the first row goes. The near match with a leading zero and both copies of 7000000001
    // remain, in the page's order.
    expected.erase(expected.begin());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(*accounts("[]"), "[]");
}

TEST_F(AccountDiscoveryTask, NoWindowNoQuery) {
    testing::ScriptedPage closed;
    // With no label left in the map, the fake reports no bank window.
    closed.fake.state->open.clear();
    const bank::Connector connector{.context = context_, .windows = closed.windows(), .state = state_};
    Result<std::vector<BankAccount>> listed = bank::accounts::accounts_task(connector, kSite);
    // There is no database here either, so this answer also shows that the window is checked
    // before the store is opened.
    EXPECT_EQ(listed ? "ok" : listed.error(), "войдите в банк");
    EXPECT_TRUE(closed.scripts().empty());
}

}  // namespace
}  // namespace korvelin
