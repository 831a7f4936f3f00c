#include "commands/broker.hpp"

#include <fmt/format.h>

#include <chrono>
#include <mutex>

#include "base/secret_text.hpp"
#include "invest/bond_view.hpp"
#include "invest/posting.hpp"
#include "invest/sync.hpp"
#include "shell/keyring.hpp"
#include "state/app_state.hpp"
#include "state/long_write.hpp"
#include "state/own_write.hpp"
#include "view/invest_view.hpp"

namespace korvelin::commands {

invest::token::Keyring system_keyring() {
    return {&shell::keyring::read_token, &shell::keyring::write_token, &shell::keyring::erase_token};
}

Status invest_token(records::InvestTokenArgs args) {
    if (!args.token) return invest::token::clear(system_keyring());
    Status stored = invest::token::set(system_keyring(), *args.token);
    wipe(*args.token);
    return stored;
}

// A store that cannot be read still leaves the stored figures to show; the answer says
// why the link's state is unknown.
Result<records::InvestView> invest(const App& app) {
    bool connected = false;
    std::optional<std::string> unknown;
    {
        auto token = invest::token::get(system_keyring());
        if (token)
            connected = token->has_value();
        else
            unknown = token.error();
    }  // the token itself goes no further
    KRV_TRY(records::InvestView view,
            app.state.with_book([&](store::Connection& db, const korvelin::ledger::Book& book) {
                return view::invest_view(db, book, connected, context::today(app.context));
            }));
    view.token_unknown = std::move(unknown);
    return view;
}

Result<std::string> invest_sync(const App& app) {
    KRV_TRY(auto token, invest::token::get(system_keyring()));
    if (!token) return fail("токена нет — подключите Т-Инвестиции");
    return invest_sync_with(app, std::move(*token));
}

Result<std::string> invest_sync_with(const App& app, SecretText token) {
    // A second synchronisation waits for the first instead of meeting its writes; the
    // process's, as the broker's account and the keyring's token are.
    static std::mutex one_at_a_time;
    std::scoped_lock lock(one_at_a_time);
    state::OwnWriteGuard write(app.state);
    // Its steps are commits of their own: another program tells them once, after the last.
    const state::LongWriteMark long_write(app.context.data.database);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    invest::api::ApiCall api(std::move(token), app.broker);
    auto summary = invest::sync::run(db, api, Moment(context::now_utc(app.context)));
    if (!summary) return std::move(summary).take_error();
    KRV_CHECK(
        invest::posting::post_operations(db, context::today(app.context), context::now_local(app.context)));
    std::string text = fmt::format("счетов {}, новых операций {}, позиций {}, облигаций {}",
                                   summary->account_count, summary->operations_new, summary->position_count,
                                   summary->bonds_loaded);
    if (summary->unpostable_removed > 0)
        text += fmt::format(", удалено операций с невозможной суммой {}", summary->unpostable_removed);
    write.changed();
    // The other accounts were written and posted; a refused one is still told.
    if (auto refused = invest::sync::refusal(*summary)) return fail(std::move(*refused));
    return text;
}

// No book and no lock: nothing here comes from the ledger.
Result<records::BondCard> invest_bond(const App& app, records::InvestBondArgs args) {
    KRV_TRY(store::Connection db, context::open_read(app.context));
    return invest::invest_bond_view(db, args.uid, context::today(app.context));
}

}  // namespace korvelin::commands
