// The commands that change reference data. Each writing body empties the cached book
// after its write.
#include <variant>

#include "base/clock.hpp"
#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "records/edit.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"
#include "view/account_history.hpp"
#include "view/anon.hpp"

namespace korvelin::commands {

namespace {

// The refusals that come before the database is opened.
Status guard_registry_edit(const records::Edit& edit) {
    if (std::holds_alternative<records::edit::AddContract>(edit.value))
        return fail("договор добавляется только из выписки");
    const bool names_a_rule = std::holds_alternative<records::edit::Mark>(edit.value) ||
                              std::holds_alternative<records::edit::MarkUntracked>(edit.value);
    if (names_a_rule && view::anonymised_display())
        return fail("в обезличенном показе правила замаскированы — метка не записывается");
    return {};
}

// Archiving only an empty account: checked on the book as the overview shows it today,
// through the cache and its read-only connection, both released before the write.
Status check_archivable(const App& app, const records::Edit& edit) {
    const auto* archive = std::get_if<records::edit::SetArchived>(&edit.value);
    if (archive == nullptr || !archive->archived) return {};
    return app.state->with_book([&](store::Connection& db, const ledger::Book& book) {
        return view::accounts::check_archivable(db, book, archive->folder, clock::today());
    });
}

}  // namespace

Answer wrapper::registry_edit(const App& app, const std::string& args) {
    Result<records::Edit> edit = records::edit_from_json(args);
    if (!edit) return std::move(edit).take_error();
    KRV_CHECK(guard_registry_edit(*edit));
    KRV_CHECK(check_archivable(app, *edit));
    KRV_TRY(store::Connection db, store::schema::open_rw(store::db_path()));
    KRV_TRY(store::undo::Applied applied, store::undo::apply(db, *edit));
    app.state->drop_book();
    return records::edit_to_json(applied.inverse);
}

// The `edit` record of budget edits is not readable yet, so its arguments are not read.

Answer wrapper::budget_edit(const App&, const std::string&) { return not_connected("budget_edit"); }

}  // namespace korvelin::commands
