#include "commands/edits.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "state/app_state.hpp"
#include "state/own_write.hpp"
#include "store/undo.hpp"
#include "view/account_history.hpp"
#include "view/pattern_work.hpp"

namespace korvelin::commands {

namespace {

// The refusals that come before the database is opened.
Status guard_registry_edit(const records::Edit& edit, view::Display display) {
    if (std::holds_alternative<records::edit::AddContract>(edit.value))
        return fail("договор добавляется только из выписки");
    const bool names_a_rule = std::holds_alternative<records::edit::Mark>(edit.value) ||
                              std::holds_alternative<records::edit::MarkUntracked>(edit.value);
    if (names_a_rule && display == view::Display::anonymised)
        return fail("в обезличенном показе правила замаскированы — метка не записывается");
    return {};
}

// Archiving only an empty account: checked on the book as the overview shows it today,
// through the cache and its read-only connection, both released before the write.
Status check_archivable(const App& app, const records::Edit& edit) {
    const auto* archive = std::get_if<records::edit::SetArchived>(&edit.value);
    if (archive == nullptr || !archive->archived) return {};
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::accounts::check_archivable(db, book, archive->folder, context::today(app.context));
    });
}

// A new pattern is tried over the book before it is written, as the book's build will
// try it: one that costs more than a user's pattern may is refused and nothing is written.
Status check_pattern_work(const App& app, const records::Edit& edit) {
    namespace e = records::edit;
    using view::pattern_work::AliasPlace;
    std::optional<std::pair<AliasPlace, std::string_view>> alias;
    if (const auto* add = std::get_if<e::AddAlias>(&edit.value))
        alias.emplace(AliasPlace{.party = add->party, .contract = add->contract, .label = {}}, add->pattern);
    if (const auto* mark = std::get_if<e::Mark>(&edit.value))
        alias.emplace(AliasPlace{.party = {}, .contract = {}, .label = mark->label}, mark->pattern);
    if (const auto* mark = std::get_if<e::MarkUntracked>(&edit.value))
        alias.emplace(AliasPlace{.party = {}, .contract = {}, .label = mark->label}, mark->pattern);
    const auto* rule = std::get_if<e::AddCategoryRule>(&edit.value);
    if (!alias && rule == nullptr) return {};
    return app.state.with_book([&](store::Connection& db, const ledger::Book& book) {
        return alias ? view::pattern_work::check_alias(db, book, alias->first, alias->second)
                     : view::pattern_work::check_rule(book, rule->category, rule->pattern);
    });
}

}  // namespace

Result<std::optional<records::Edit>> registry_edit(const App& app, view::Display display,
                                                   records::RegistryEditArgs change) {
    KRV_CHECK(guard_registry_edit(change.edit, display));
    KRV_CHECK(check_archivable(app, change.edit));
    KRV_CHECK(check_pattern_work(app, change.edit));
    state::OwnWriteGuard write(app.state);
    KRV_TRY(store::Connection& db, write.open_write(app.context));
    KRV_TRY(store::undo::Applied applied, store::undo::apply(db, change.edit));
    write.changed();
    return std::move(applied.inverse);
}

}  // namespace korvelin::commands
