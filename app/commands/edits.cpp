// The commands that change reference data. Each writing body empties the cached book
// after its write.
#include <cstdlib>
#include <string_view>
#include <variant>

#include "commands/wrap.hpp"
#include "commands/wrappers.hpp"
#include "records/command_args.hpp"
#include "records/edit.hpp"
#include "state/app_state.hpp"
#include "store/paths.hpp"
#include "store/schema.hpp"
#include "store/undo.hpp"

namespace korvelin::commands {

namespace {

bool anonymised_display() {
    const char* value = std::getenv("KORVELIN_ANON");
    return value != nullptr && std::string_view(value) == "1";
}

// The refusals that come before the database is opened.
Status guard_registry_edit(const records::Edit& edit) {
    if (std::holds_alternative<records::edit::AddContract>(edit.value))
        return fail("договор добавляется только из выписки");
    const bool names_a_rule = std::holds_alternative<records::edit::Mark>(edit.value) ||
                              std::holds_alternative<records::edit::MarkUntracked>(edit.value);
    if (names_a_rule && anonymised_display())
        return fail("в обезличенном показе правила замаскированы — метка не записывается");
    return {};
}

}  // namespace

// The balance check before archiving comes with the account views; until then
// set_archived is applied as it is.
Answer wrapper::registry_edit(const App& app, const std::string& args) {
    Result<records::Edit> edit = records::edit_from_json(args);
    if (!edit) return std::move(edit).take_error();
    KRV_CHECK(guard_registry_edit(*edit));
    KRV_TRY(store::Connection db, store::schema::open_rw(store::db_path()));
    KRV_TRY(store::undo::Applied applied, store::undo::apply(db, *edit));
    app.state->drop_book();
    return records::edit_to_json(applied.inverse);
}

// The `edit` record of budget edits is not readable yet, so its arguments are not read.

Answer wrapper::budget_edit(const App&, const std::string&) { return not_connected("budget_edit"); }

}  // namespace korvelin::commands
