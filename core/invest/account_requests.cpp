#include "invest/account_requests.hpp"

#include <set>
#include <utility>

#include "invest/reading.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin::invest::api {
namespace {

constexpr std::int64_t kPageLimit = 1000;

std::string account_kind(const nlohmann::json& type) {
    const std::string code = without_prefix(read_text(type), "ACCOUNT_TYPE_");
    using store::invest_kinds::AccountKind;
    if (code == "TINKOFF_IIS") return std::string(store::invest_kinds::account_kind_text(AccountKind::iis));
    if (code == "INVEST_BOX") return std::string(store::invest_kinds::account_kind_text(AccountKind::invest_box));
    return std::string(store::invest_kinds::account_kind_text(AccountKind::brokerage));
}

// "quantityDone" when the broker filled it, else what was asked less what is left.
std::int64_t executed_quantity(const nlohmann::json& item) {
    auto done = read_int(field(item, "quantityDone"));
    if (done && *done != 0) return *done;
    const std::int64_t asked = read_int(field(item, "quantity")).value_or(0);
    const std::int64_t rest = read_int(field(item, "quantityRest")).value_or(0);
    std::int64_t executed = 0;
    if (__builtin_sub_overflow(asked, rest, &executed)) return 0;
    return executed;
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

std::optional<store::InvestPosition> read_position(const nlohmann::json& item) {
    store::InvestPosition position;
    position.instrument = read_text(field(item, "instrumentUid"));
    if (position.instrument.empty()) return std::nullopt;
    position.kind = read_text(field(item, "instrumentType"));
    position.quantity = quotation_to_decimal(field(item, "quantity")).value_or(Decimal());
    position.average = quotation_to_decimal(field(item, "averagePositionPrice"));
    position.price = quotation_to_decimal(field(item, "currentPrice"));
    position.nkd = read_nonzero(field(item, "currentNkd"));
    auto currency = read_currency(field(item, "currentPrice"));
    if (!currency) currency = read_currency(field(item, "averagePositionPrice"));
    position.currency = currency.value_or("RUB");
    position.yield = quotation_to_decimal(field(item, "expectedYield"));
    return position;
}

store::PortfolioSnapshot read_portfolio(const nlohmann::json& answer) {
    store::PortfolioSnapshot snapshot;
    snapshot.account = read_text(field(answer, "accountId"));
    const nlohmann::json& total = field(answer, "totalAmountPortfolio");
    snapshot.total = quotation_to_decimal(total).value_or(Decimal());
    snapshot.currency = read_currency(total).value_or("RUB");
    for (const nlohmann::json& item : items(answer, "positions"))
        if (auto position = read_position(item)) snapshot.positions.push_back(std::move(*position));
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
        op.payment = quotation_to_decimal(payment).value_or(Decimal());
        op.currency = read_currency(payment).value_or("RUB");
        op.price = read_nonzero(field(item, "price"));
        op.commission = read_nonzero(field(item, "commission"));
        op.quantity = executed_quantity(item);
        op.name = read_text(field(item, "name"));
        op.description = read_text(field(item, "description"));
        if (!op.id.empty()) page.operations.push_back(std::move(op));
    }
    // Only the JSON true: a broker that sends "true" as a text has not said there is more.
    if (field(answer, "hasNext") == true) page.next_cursor = read_nonempty_text(field(answer, "nextCursor"));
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
    KRV_TRY(nlohmann::json answer,
            api.call("OperationsService/GetPortfolio", {{"accountId", account_id}, {"currency", "RUB"}}));
    return read_portfolio(answer);
}

Result<std::vector<store::InvestOperation>> get_operations(ApiCall& api, const std::string& account_id, Moment from,
                                                           Moment to) {
    std::vector<store::InvestOperation> operations;
    std::optional<std::string> cursor;
    // Every cursor sent: a broker that leads back to one of them would page for ever.
    std::set<std::string> sent;
    while (true) {
        KRV_TRY(nlohmann::json answer, api.call("OperationsService/GetOperationsByCursor",
                                                 operations_body(account_id, from, to, cursor)));
        KRV_TRY(OperationsPage page, read_operations_page(answer));
        operations.insert(operations.end(), std::make_move_iterator(page.operations.begin()),
                          std::make_move_iterator(page.operations.end()));
        if (!page.next_cursor || sent.contains(*page.next_cursor)) return operations;
        sent.insert(*page.next_cursor);
        cursor = std::move(page.next_cursor);
    }
}

}  // namespace korvelin::invest::api
