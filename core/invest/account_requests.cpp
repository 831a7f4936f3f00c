#include "invest/account_requests.hpp"

#include <fmt/format.h>

#include <set>
#include <utility>

#include "invest/reading.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin::invest::api {
namespace {

constexpr std::string_view kOperationsMethod = "OperationsService/GetOperationsByCursor";
constexpr std::string_view kPortfolioMethod = "OperationsService/GetPortfolio";

constexpr std::int64_t kPageLimit = 1000;
// A broker that always has one more page would be paged for ever.
constexpr std::size_t kMostPages = 1000;
constexpr std::size_t kMostOperations = 1'000'000;
// A cursor is a short token; one that grows with every page would cost the run its
// memory, since each is kept to see the pager lead back.
constexpr std::size_t kLongestCursor = 4096;
// No trade is of more pieces than this.
constexpr std::int64_t kMostQuantity = 1'000'000'000'000;

std::string account_kind(const nlohmann::json& type) {
    const std::string code = without_prefix(read_text(type), "ACCOUNT_TYPE_");
    using store::invest_kinds::AccountKind;
    if (code == "TINKOFF_IIS") return std::string(store::invest_kinds::account_kind_text(AccountKind::iis));
    if (code == "INVEST_BOX") return std::string(store::invest_kinds::account_kind_text(AccountKind::invest_box));
    return std::string(store::invest_kinds::account_kind_text(AccountKind::brokerage));
}

// "quantityDone" when the broker filled it, else what was asked less what is left; none
// when one of them is unreadable or past reason: below 0, past a trillion, or more left
// than was asked.
std::optional<std::int64_t> executed_quantity(const nlohmann::json& item) {
    // 0 when absent, none when unreadable or outside 0…a trillion.
    auto count = [&](std::string_view key) -> std::optional<std::int64_t> {
        auto read = read_int(field(item, key));
        if (read.unreadable()) return std::nullopt;
        return within(read.value_or(0), 0, kMostQuantity);
    };
    const auto done = count("quantityDone");
    const auto asked = count("quantity");
    const auto rest = count("quantityRest");
    if (!done || !asked || !rest || *rest > *asked) return std::nullopt;
    return *done != 0 ? *done : *asked - *rest;
}

// What the trade is worth must be a sum a ledger can post.
bool trade_fits_ledger(std::int64_t quantity, const std::optional<Decimal>& price) {
    if (!price) return true;
    auto worth = Decimal::from_int(quantity).mul(*price);
    return worth && fits_ledger(*worth);
}

// A quotation of the answer of `method`: absent is none, unreadable fails the answer.
Result<std::optional<Decimal>> quotation(const nlohmann::json& value, std::string_view method) {
    auto read = quotation_to_decimal(value);
    if (read.unreadable()) return fail(unread(method));
    return read.optional();
}

// A sum of an operation: also failing the page when no ledger could post it.
Result<std::optional<Decimal>> operation_sum(Reading<Decimal> read) {
    if (read.unreadable() || (read.found == Found::value && !fits_ledger(read.value)))
        return fail(unread(kOperationsMethod));
    return read.optional();
}

// One text for either bound: a broker past them is paging for ever.
std::string unfinished(const std::string& account_id) {
    return ::fmt::format("Т-Инвестиции: операции счёта {} не дочитаны: больше {} страниц", account_id, kMostPages);
}

nlohmann::json operations_body(const std::string& account_id, Moment from, Moment to,
                               const std::optional<std::string>& cursor) {
    nlohmann::json body = {{"accountId", account_id},
                           {"from", moment::utc_text(from)},
                           {"to", moment::utc_text(to)},
                           {"limit", kPageLimit},
                           {"withoutTrades", true}};
    if (cursor) body["cursor"] = *cursor;
    return body;
}

}  // namespace

std::optional<store::InvestAccount> read_account(const nlohmann::json& item) {
    store::InvestAccount account;
    account.id = read_text(field(item, "id"));
    if (account.id.empty()) return std::nullopt;
    account.name = read_text(field(item, "name"));
    account.kind = account_kind(field(item, "type"));
    account.opened = read_moscow_day(field(item, "openedDate"));
    account.closed = read_moscow_day(field(item, "closedDate"));
    return account;
}

Result<std::optional<store::InvestPosition>> read_position(const nlohmann::json& item) {
    store::InvestPosition position;
    position.instrument = read_text(field(item, "instrumentUid"));
    if (position.instrument.empty()) return std::optional<store::InvestPosition>();
    position.kind = read_text(field(item, "instrumentType"));
    KRV_TRY(auto quantity, quotation(field(item, "quantity"), kPortfolioMethod));
    position.quantity = quantity.value_or(Decimal());
    KRV_TRY(position.average, quotation(field(item, "averagePositionPrice"), kPortfolioMethod));
    KRV_TRY(position.price, quotation(field(item, "currentPrice"), kPortfolioMethod));
    auto nkd = read_nonzero(field(item, "currentNkd"));
    if (nkd.unreadable()) return fail(unread(kPortfolioMethod));
    position.nkd = nkd.optional();
    auto currency = read_currency(field(item, "currentPrice"));
    if (!currency) currency = read_currency(field(item, "averagePositionPrice"));
    position.currency = currency.value_or("RUB");
    KRV_TRY(position.yield, quotation(field(item, "expectedYield"), kPortfolioMethod));
    return std::optional<store::InvestPosition>(std::move(position));
}

Result<store::PortfolioSnapshot> read_portfolio(const nlohmann::json& answer) {
    store::PortfolioSnapshot snapshot;
    snapshot.account = read_text(field(answer, "accountId"));
    const nlohmann::json& total = field(answer, "totalAmountPortfolio");
    KRV_TRY(auto sum, quotation(total, kPortfolioMethod));
    snapshot.total = sum.value_or(Decimal());
    snapshot.currency = read_currency(total).value_or("RUB");
    for (const nlohmann::json& item : items(answer, "positions")) {
        KRV_TRY(auto position, read_position(item));
        if (position) snapshot.positions.push_back(std::move(*position));
    }
    return snapshot;
}

Result<OperationsPage> read_operations_page(const nlohmann::json& answer) {
    OperationsPage page;
    for (const nlohmann::json& item : items(answer, "items")) {
        const nlohmann::json& date = field(item, "date");
        std::optional<Moment> time;
        if (date.is_string()) {
            if (auto read = moment::parse(date.get_ref<const std::string&>())) time = *read;
        }
        if (!time) return fail("операция брокера без даты: " + read_text(field(item, "id")));

        store::InvestOperation op;
        op.id = read_text(field(item, "id"));
        op.account = read_text(field(item, "brokerAccountId"));
        op.parent = read_nonempty_text(field(item, "parentOperationId"));
        op.time = *time;
        op.day = moment::moscow_day(*time);
        op.kind = without_prefix(read_text(field(item, "type")), "OPERATION_TYPE_");
        op.state = without_prefix(read_text(field(item, "state")), "OPERATION_STATE_");
        op.instrument = read_nonempty_text(field(item, "instrumentUid"));
        const nlohmann::json& payment = field(item, "payment");
        KRV_TRY(auto paid, operation_sum(quotation_to_decimal(payment)));
        op.payment = paid.value_or(Decimal());
        op.currency = read_currency(payment).value_or("RUB");
        KRV_TRY(op.price, operation_sum(read_nonzero(field(item, "price"))));
        KRV_TRY(op.commission, operation_sum(read_nonzero(field(item, "commission"))));
        auto quantity = executed_quantity(item);
        if (!quantity || !trade_fits_ledger(*quantity, op.price)) return fail(unread(kOperationsMethod));
        op.quantity = *quantity;
        op.name = read_text(field(item, "name"));
        op.description = read_text(field(item, "description"));
        if (!op.id.empty()) page.operations.push_back(std::move(op));
    }
    // Only the JSON true: a broker that sends "true" as a text has not said there is more.
    if (field(answer, "hasNext") == true) {
        page.next_cursor = read_nonempty_text(field(answer, "nextCursor"));
        if (page.next_cursor && page.next_cursor->size() > kLongestCursor) return fail(unread(kOperationsMethod));
    }
    return page;
}

Result<std::vector<store::InvestAccount>> get_accounts(ApiCall& api) {
    KRV_TRY(nlohmann::json answer, api.call("UsersService/GetAccounts", nlohmann::json::object()));
    std::vector<store::InvestAccount> accounts;
    for (const nlohmann::json& item : items(answer, "accounts"))
        if (auto account = read_account(item)) accounts.push_back(std::move(*account));
    return accounts;
}

Result<store::PortfolioSnapshot> get_portfolio(ApiCall& api, const std::string& account_id) {
    KRV_TRY(nlohmann::json answer, api.call(kPortfolioMethod, {{"accountId", account_id}, {"currency", "RUB"}}));
    return read_portfolio(answer);
}

Result<std::vector<store::InvestOperation>> get_operations(ApiCall& api, const std::string& account_id, Moment from,
                                                           Moment to) {
    std::vector<store::InvestOperation> operations;
    std::optional<std::string> cursor;
    // Every cursor sent: a broker that leads back to one of them would page for ever.
    std::set<std::string> sent;
    for (std::size_t pages = 1;; ++pages) {
        KRV_TRY(nlohmann::json answer, api.call(kOperationsMethod, operations_body(account_id, from, to, cursor)));
        auto page = read_operations_page(answer);
        // The text may name an operation by what the broker sent.
        if (!page) return fail(api.hidden(std::move(page).error()));
        // Filed under the account asked for, so an operation of another (or of none) is
        // an answer that cannot be trusted, refused before anything of it is written.
        for (const store::InvestOperation& op : page->operations)
            if (op.account != account_id) return fail(unread(kOperationsMethod));
        if (page->operations.size() > kMostOperations - operations.size()) return fail(unfinished(account_id));
        operations.insert(operations.end(), std::make_move_iterator(page->operations.begin()),
                          std::make_move_iterator(page->operations.end()));
        if (!page->next_cursor || sent.contains(*page->next_cursor)) return operations;
        if (pages == kMostPages) return fail(unfinished(account_id));
        sent.insert(*page->next_cursor);
        cursor = std::move(page->next_cursor);
    }
}

}  // namespace korvelin::invest::api
