// Statement fetches for real: a logged-in WebKit window on the fake bank, which serves a
// builder statement per agreement number, and a data folder holding two known T-Bank
// accounts. Today is 2025-04-15.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "bank/accounts.hpp"
#include "bank/fetch.hpp"
#include "records/json.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "support/days.hpp"
#include "support/test_context.hpp"
#include "support/tbank_fetch.hpp"
#include "support/test_ledger.hpp"
#include "logged_in_bank.hpp"

namespace korvelin {
namespace {

using records::ImportReply;
using testing::ymd;

// The setup registers the first two contract numbers in the ledger and leaves the third out, so a
// statement for kNew finds no account there.
constexpr const char* kCard = "40817810000000000001";
constexpr const char* kDeposit = "40817810000000000002";
constexpr const char* kNew = "40817810000000000003";
// Agreement numbers are what the fake bank looks statements up by; they pair with the contract
// numbers above in the same order.
const std::string kCardNumber = "5012345678";
const std::string kDepositNumber = "5012345679";
const std::string kNewNumber = "5012345680";

class BankFetchWebKit : public testing::LoggedInBank {
protected:
    // A fatal assertion in the base SetUp returns from that function alone, so the check after it
    // keeps this one from using a bank or window that was not set up.
    void SetUp() override {
        LoggedInBank::SetUp();
        if (HasFatalFailure()) return;
        ledger_.emplace(data_.path());
        ledger_->account("t-bank/karta", "Карта", kCard).account("t-bank/vklad", "Вклад", kDeposit);
        // Both accounts are covered through 31 March, which is why the first run asks for 31.03 to
        // 15.04: from the last covered day to the test's today.
        testing::import_tbank(*ledger_, kCard, ymd(2025, 2, 1), ymd(2025, 3, 31), kCardNumber);
        testing::import_tbank(*ledger_, kDeposit, ymd(2025, 2, 1), ymd(2025, 3, 31), kDepositNumber);
        // What the bank serves for the periods the plan asks: from the last covered day on,
        // which it shows as the stored statement does.
        bank_->set_statement(kCardNumber, testing::tbank_fetched_pdf(kCard, ymd(2025, 3, 31), ymd(2025, 4, 15),
                                                                     kCardNumber, ymd(2025, 4, 1)));
        bank_->set_statement(kDepositNumber, testing::tbank_fetched_pdf(kDeposit, ymd(2025, 3, 31), ymd(2025, 4, 15),
                                                                        kDepositNumber, ymd(2025, 4, 2)));
        // This statement's period, 1 March to 15 April, is the one the unknown-account test asks
        // for by hand.
        bank_->set_statement(kNewNumber, testing::tbank_fetched_pdf(kNew, ymd(2025, 3, 1), ymd(2025, 4, 15), kNewNumber));
        // One listed agreement was imported above and one was not, so the listing has something to
        // drop and something to keep.
        bank_->set_account_list(R"({"resultCode":"OK","payload":[
            {"id":"5012345678","name":"Карта","accountType":"Current","status":"NORM","currency":{"name":"RUB"}},
            {"id":"5012345680","name":"Новый вклад","accountType":"Saving","status":"NORM","currency":{"name":"RUB"}}]})");
    }

    bank::Connector connector() {
        return {.context = context_, .windows = windows_, .state = state_};
    }

    // A failed task is recorded and turned into an empty list, so the callers' size assertion
    // stops them before they index into it.
    std::vector<ImportReply> fetch_all() {
        Result<std::vector<ImportReply>> replies = off_main([&] { return bank::fetch_all_task(connector(), site_); });
        EXPECT_TRUE(replies) << replies.error();
        return replies ? *replies : std::vector<ImportReply>{};
    }

    // Must stay declared before state_, which is initialized from it.
    context::Context context_ = testing::test_context(data_.path(), ymd(2025, 4, 15));
    std::optional<testing::TestLedger> ledger_;
    state::AppState state_{context_.data.database, context_.opener};
};

// The first run extends coverage from 31 March to 15 April, so the second asks for 15.04 to 15.04.
// The bank still serves the same PDF for the agreement number, and the import reports it as known
// with nothing added.
TEST_F(BankFetchWebKit, FetchAllImportsBothStatementsAndASecondRunFindsThemKnown) {
    const std::vector<ImportReply> first = fetch_all();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].file, "Карта · 31.03.2025 — 15.04.2025");
    EXPECT_EQ(first[1].file, "Вклад · 31.03.2025 — 15.04.2025");
    for (const ImportReply& reply : first) {
        EXPECT_TRUE(reply.ok) << records::to_json(reply);
        EXPECT_FALSE(reply.known);
        EXPECT_FALSE(reply.inbox);
        EXPECT_EQ(reply.added, 1u) << records::to_json(reply);
    }
    EXPECT_EQ(first[0].account, "Карта");
    EXPECT_EQ(first[1].account, "Вклад");
    EXPECT_EQ(dialogs_, 0);

    const std::vector<ImportReply> second = fetch_all();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].file, "Карта · 15.04.2025 — 15.04.2025");
    for (const ImportReply& reply : second) {
        EXPECT_TRUE(reply.ok) << records::to_json(reply);
        EXPECT_TRUE(reply.known) << records::to_json(reply);
        EXPECT_EQ(reply.added, 0u);
    }
    // Checked after both runs: neither a fresh import nor a known statement leaves a file waiting.
    EXPECT_TRUE(std::filesystem::is_empty(context_.data.inbox));
}

TEST_F(BankFetchWebKit, AnUnknownAccountWaitsInTheInboxAndOnlyItIsListed) {
    Result<std::vector<records::BankAccount>> listed =
        off_main([&] { return bank::accounts::accounts_task(connector(), site_); });
    ASSERT_TRUE(listed) << listed.error();
    // The card 5012345678 is in the bank's list too, but its agreement came with the setup's
    // import, so it is left out here.
    EXPECT_EQ(records::to_json(*listed), R"([{"id":"5012345680","name":"Новый вклад","kind":"Saving","currency":"RUB"}])");

    Result<ImportReply> fetched = off_main([&] {
        return bank::accounts::fetch_account_task(connector(), site_, (*listed)[0].id, (*listed)[0].name, ymd(2025, 3, 1),
                                                  ymd(2025, 4, 15));
    });
    // An unknown account is not a failed task: the Result holds a reply whose ok is false and
    // which says what is missing.
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_FALSE(fetched->ok);
    EXPECT_EQ(fetched->file, "Новый вклад · с 01.03.2025");
    EXPECT_EQ(fetched->message, "договора нет в справочнике");
    ASSERT_TRUE(fetched->unknown);
    // The last four digits of kNew.
    EXPECT_EQ(fetched->unknown->tail, "0003");
    EXPECT_EQ(fetched->unknown->period_from, "2025-03-01");
    // The name is built from the period of the statement, and the next line checks that the file
    // really lies there.
    EXPECT_EQ(fetched->inbox, "t-bank-2025-03-01-2025-04-15.pdf");
    EXPECT_TRUE(std::filesystem::exists(context_.data.inbox / "t-bank-2025-03-01-2025-04-15.pdf"));
    const auto orders = bank_->orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0][0], (std::pair<std::string, std::string>{"ACCOUNT_NUMBER", kNewNumber}));
}

TEST_F(BankFetchWebKit, WithoutALoginEveryJobSaysSo) {
    // The balance request is refused before a document is ordered, so both jobs report the missing
    // login and the bank's order list stays empty.
    bank_->answer_first("get-available-balance", {401, 401});
    const std::vector<ImportReply> replies = fetch_all();
    ASSERT_EQ(replies.size(), 2u);
    for (const ImportReply& reply : replies) {
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.message, "нет входа в Т-Банк — войдите в окне банка");
        EXPECT_FALSE(reply.inbox);
    }
    EXPECT_TRUE(bank_->orders().empty());
}

}  // namespace
}  // namespace korvelin
