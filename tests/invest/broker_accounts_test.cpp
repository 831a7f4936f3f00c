// Accounts and portfolios as the broker reports them, read through the loopback fake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "broker_requests.hpp"
#include "invest/account_requests.hpp"
#include "support/days.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin {
namespace {

using nlohmann::json;
using store::InvestAccount;
using store::InvestPosition;
using store::PortfolioSnapshot;
using testing::BrokerReply;
using testing::dec;
using testing::FakeBroker;
using testing::ymd;
using store::invest_kinds::AccountKind;

std::string_view text_of(AccountKind kind) { return store::invest_kinds::account_kind_text(kind); }

constexpr const char* kAccounts = "UsersService/GetAccounts";
constexpr const char* kPortfolio = "OperationsService/GetPortfolio";

// Dates default to none, so an expected account names only the dates the reader should have found.
InvestAccount account(std::string id, std::string name, std::string_view kind, std::optional<Day> opened = {},
                      std::optional<Day> closed = {}) {
    InvestAccount a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.kind = std::string(kind);
    a.opened = opened;
    a.closed = closed;
    return a;
}

TEST(BrokerAccountsRead, KindsDatesAndItemsWithoutId) {
    FakeBroker broker;
    // Each item bends one rule. Dates are taken in Moscow: 21:00Z on 14 March is already the 15th
    // there, and 21:30Z on 31 January is 1 February. A closing date of 1970-01-01 means not
    // closed, and a date that is text without a date or a bare number is read as none while the
    // account stays. Items with an empty or numeric id, or that are no object, are dropped.
    broker.script(kAccounts, {200, R"({"accounts":[
        {"id":"2000000001","name":"Брокерский счёт","type":"ACCOUNT_TYPE_TINKOFF","openedDate":"2019-03-14T21:00:00Z",
         "closedDate":"1970-01-01T00:00:00Z","status":"ACCOUNT_STATUS_OPEN"},
        {"id":"2000000002","name":"ИИС","type":"ACCOUNT_TYPE_TINKOFF_IIS","openedDate":"2021-03-09T00:00:00+03:00",
         "closedDate":"вчера"},
        {"id":"2000000003","type":"TINKOFF_IIS","closedDate":"2024-01-31T21:30:00Z"},
        {"id":"","name":"без номера","type":"ACCOUNT_TYPE_TINKOFF_IIS"},
        {"id":2000000004,"name":"номер числом"},
        {"id":"2000000005","name":"Копилка","type":"ACCOUNT_TYPE_INVEST_BOX","openedDate":1552597200},
        {"id":"2000000006","type":"ACCOUNT_TYPE_"},
        {"id":"2000000007","type":"tinkoff_iis"},
        {"id":"2000000008"},
        "не счёт"
    ]})"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto accounts = invest::api::get_accounts(api);
    ASSERT_TRUE(accounts) << accounts.error();
    // The IIS type is recognised with and without the ACCOUNT_TYPE_ prefix, but only in capitals.
    // An empty, lower-case or absent type falls back to a brokerage account rather than dropping
    // it. The order of the answer is kept.
    const std::vector<InvestAccount> expected = {
        account("2000000001", "Брокерский счёт", text_of(AccountKind::brokerage), ymd(2019, 3, 15)),
        account("2000000002", "ИИС", text_of(AccountKind::iis), ymd(2021, 3, 9)),
        account("2000000003", "", text_of(AccountKind::iis), std::nullopt, ymd(2024, 2, 1)),
        account("2000000005", "Копилка", text_of(AccountKind::invest_box)),
        account("2000000006", "", text_of(AccountKind::brokerage)),
        account("2000000007", "", text_of(AccountKind::brokerage)),
        account("2000000008", "", text_of(AccountKind::brokerage)),
    };
    EXPECT_EQ(*accounts, expected);
    // One entry also proves that the list was read with a single request.
    EXPECT_EQ(testing::bodies_sent(broker), std::vector<std::string>{"{}"});
    // The expected accounts above take their kinds from the same function, so a changed label
    // would pass there unnoticed. These three lines pin the words themselves.
    EXPECT_EQ(text_of(AccountKind::iis), "ИИС");
    EXPECT_EQ(text_of(AccountKind::invest_box), "инвесткопилка");
    EXPECT_EQ(text_of(AccountKind::brokerage), "брокерский");
}

TEST(BrokerAccountsRead, NoAccountsIsAnEmptyListAndARefusalPassesUnchanged) {
    FakeBroker broker;
    invest::api::ApiCall api = testing::broker_call(broker);
    // A missing list, an object in its place and an empty list all read as no accounts, as long as
    // the answer itself is an object.
    for (const std::string body : {"{}", R"({"accounts":{"id":"1"}})", R"({"accounts":[]})"}) {
        broker.script(kAccounts, {200, body});
        auto accounts = invest::api::get_accounts(api);
        ASSERT_TRUE(accounts) << body << ": " << accounts.error();
        EXPECT_TRUE(accounts->empty()) << body;
    }
    // No object at all is no list of accounts but an answer not read.
    for (const std::string body : {"", "null", "[]"}) {
        broker.script(kAccounts, {200, body});
        auto unread = invest::api::get_accounts(api);
        ASSERT_FALSE(unread) << body;
        // The HTTP status was 200, so the message names the method that could not be read and
        // carries no status.
        EXPECT_EQ(unread.error(), "Т-Инвестиции: ответ не разобран: UsersService/GetAccounts");
    }
    broker.script(kAccounts, {500, R"({"message":"internal"})"});
    auto refused = invest::api::get_accounts(api);
    ASSERT_FALSE(refused);
    // A refusal shows the method, the status and the message from the answer's body.
    EXPECT_EQ(refused.error(), "Т-Инвестиции: UsersService/GetAccounts: 500 internal");
}

TEST(BrokerAccountsRead, PortfolioPositions) {
    FakeBroker broker;
    // Units come as strings or as numbers, and nano counts billionths: 154321 and 500000000 make
    // 154321.5. The positions differ in which fields they leave out; the last two have no usable
    // instrumentUid and are dropped, even though one of them has a figi.
    broker.script(kPortfolio, {200, R"({
        "accountId":"2000000001",
        "totalAmountPortfolio":{"currency":"rub","units":"154321","nano":500000000},
        "positions":[
          {"instrumentUid":"uid-bond","instrumentType":"bond","quantity":{"units":"12","nano":0},
           "averagePositionPrice":{"currency":"rub","units":"998","nano":400000000},
           "currentPrice":{"currency":"rub","units":"1001","nano":0},
           "currentNkd":{"currency":"rub","units":"0","nano":0},
           "expectedYield":{"units":"0","nano":0}},
          {"instrumentUid":"uid-share","instrumentType":"share","quantity":{"units":"3"},
           "currentPrice":{"currency":"rub","units":0,"nano":0},"currentNkd":{"currency":"rub","units":"4","nano":150000000},
           "expectedYield":{"units":"-12","nano":-500000000}},
          {"instrumentUid":"uid-usd","instrumentType":"etf","quantity":{"units":"1"},
           "averagePositionPrice":{"currency":"usd","units":"101","nano":0}},
          {"instrumentUid":"uid-eur","instrumentType":"etf","quantity":{"units":"1"},
           "currentPrice":{"currency":"","units":"5"},"averagePositionPrice":{"currency":"eur","units":"4"}},
          {"instrumentUid":"uid-bare"},
          {"instrumentUid":"","instrumentType":"share","quantity":{"units":"9"}},
          {"figi":"BBG000000000","instrumentType":"share"}
        ]})"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto snapshot = invest::api::get_portfolio(api, "2000000001");
    ASSERT_TRUE(snapshot) << snapshot.error();
    // The body is compared as text, so the key order matters; nlohmann::json writes object keys
    // alphabetically.
    EXPECT_EQ(testing::bodies_sent(broker), std::vector<std::string>{R"({"accountId":"2000000001","currency":"RUB"})"});
    EXPECT_EQ(snapshot->account, "2000000001");
    EXPECT_EQ(snapshot->total, dec("154321.5"));
    // The answer says "rub"; currency codes are stored in capitals.
    EXPECT_EQ(snapshot->currency, "RUB");

    // The accrued interest of this bond is sent as zero and read as none, while its zero yield
    // stays a zero.
    InvestPosition bond{.instrument = "uid-bond", .kind = "bond", .quantity = dec("12"), .average = dec("998.4"),
                        .price = dec("1001"), .nkd = std::nullopt, .currency = "RUB", .yield = dec("0")};
    // Units and nano carry the sign together: −12 and −500000000 give −12.5. No average price was
    // sent, so there is none, not a zero.
    InvestPosition share{.instrument = "uid-share", .kind = "share", .quantity = dec("3"), .average = std::nullopt,
                         .price = dec("0"), .nkd = dec("4.15"), .currency = "RUB", .yield = dec("-12.5")};
    // Without a current price the currency comes from the average price.
    InvestPosition usd{.instrument = "uid-usd", .kind = "etf", .quantity = dec("1"), .average = dec("101"),
                       .price = std::nullopt, .nkd = std::nullopt, .currency = "USD", .yield = std::nullopt};
    // Here the current price exists but its currency is empty, so the average price again supplies
    // the code, while the price of 5 is kept.
    InvestPosition eur{.instrument = "uid-eur", .kind = "etf", .quantity = dec("1"), .average = dec("4"),
                       .price = dec("5"), .nkd = std::nullopt, .currency = "EUR", .yield = std::nullopt};
    // An instrument id alone is enough for a position: the quantity becomes zero, the prices stay
    // none and the currency falls back to RUB.
    InvestPosition bare{.instrument = "uid-bare", .kind = "", .quantity = dec("0"), .average = std::nullopt,
                        .price = std::nullopt, .nkd = std::nullopt, .currency = "RUB", .yield = std::nullopt};
    EXPECT_EQ(snapshot->positions, (std::vector<InvestPosition>{bond, share, usd, eur, bare}));
    // A zero price is a price; a zero accrued interest is none.
    ASSERT_TRUE(snapshot->positions[1].price);
    EXPECT_TRUE(snapshot->positions[1].price->is_zero());
}

TEST(BrokerAccountsRead, AnEmptyPortfolioAnswerIsAnEmptySnapshot) {
    // The currency is RUB even when the answer gives none or an empty one.
    const PortfolioSnapshot empty{.account = "", .total = Decimal(), .currency = "RUB", .positions = {}};
    // Unlike the account list, a portfolio that is null or an array is not an error here. A
    // positions field of the wrong type counts as no positions.
    for (const json& answer : {json(nullptr), json::object(), json::array({1}),
                               json::parse(R"({"totalAmountPortfolio":{"currency":""},"positions":"нет"})")})
    {
        auto read = invest::api::read_portfolio(answer);
        ASSERT_TRUE(read) << answer.dump() << read.error();
        EXPECT_EQ(*read, empty) << answer.dump();
    }

    FakeBroker broker;
    broker.script(kPortfolio, {200, "{}"});
    invest::api::ApiCall api = testing::broker_call(broker);
    auto snapshot = invest::api::get_portfolio(api, "2000000001");
    ASSERT_TRUE(snapshot) << snapshot.error();
    // The account stays empty although an id was asked for: it is taken from the answer, not from
    // the request.
    EXPECT_EQ(*snapshot, empty);
}

}  // namespace
}  // namespace korvelin
