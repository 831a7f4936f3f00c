/*
 * Turns the arguments of the two import commands into file choices and passes them to the import
 * code. One command imports bytes sent with the call or kept earlier, and replies directly. The
 * other replies at once where it can and otherwise returns the work as a closure for its caller to
 * run. In both, choices that do not read end the command before any import begins.
 */
#include "commands/statements.hpp"

#include "commands/amount.hpp"
#include "commands/import.hpp"
#include "import/bank_file.hpp"

namespace korvelin::commands {

namespace {

// A bank file's keys of import_pdf and adopt_pdf; balances that are no money are refused.
Result<korvelin::import::FileChoices> file_choices(const std::optional<std::string>& profile,
                                                  const std::optional<records::TypedBalancesArgs>& balances,
                                                  const std::optional<bool>& accept_unchecked) {
    korvelin::import::FileChoices choices;
    choices.profile = profile;
    // An absent flag counts as false, so unchecked figures are accepted only when the caller says
    // so.
    choices.choices.accept_unchecked = accept_unchecked.value_or(false);
    if (balances) {
        // Both amounts must read before either is stored: a good opening with a bad closing fails
        // the whole call, and no half-filled pair gets through.
        KRV_TRY(const Decimal opening, read_amount(balances->opening));
        KRV_TRY(const Decimal closing, read_amount(balances->closing));
        choices.choices.balances = bankfiles::TypedBalances{opening, closing};
    }
    return choices;
}

}  // namespace

records::ImportReply import_pdf(const App& app, records::ImportPdfArgs file) {
    records::ImportReply refused;
    refused.file = file.name;
    // Must stay ahead of the lookup below, which dereferences file.file without a test of its own
    // once data is absent.
    if (std::optional<std::string> shape = file.refusal()) {
        refused.message = "команда import_pdf: " + *shape;
        return refused;
    }
    Result<korvelin::import::FileChoices> choices = file_choices(file.profile, file.balances, file.accept_unchecked);
    if (!choices) {
        refused.message = std::move(choices).error();
        return refused;
    }
    if (file.data)
        return import::save_to_inbox(app.context, app.state, file.name, file.name, *file.data,
                                     app.kept_statements.get(), *choices);
    // The file its preview kept: held while it is imported, then let go once stored.
    const std::shared_ptr<const KeptFile> kept = app.kept_files->find(*file.file);
    if (!kept) {
        refused.message = std::string(kChooseFileAgain);
        return refused;
    }
    records::ImportReply reply = import::save_to_inbox(app.context, app.state, file.name, file.name, kept->bytes,
                                                       app.kept_statements.get(), *choices);
    // Dropped only on success: after a failed import this call leaves the file kept, so the same
    // key can be tried again with other choices.
    if (reply.ok) app.kept_files->drop(*file.file);
    return reply;
}

ReadingRun<records::ImportReply> adopt_pdf(const App& app, records::AdoptPdfArgs file) {
    Result<korvelin::import::FileChoices> choices = file_choices(file.profile, file.balances, file.accept_unchecked);
    if (!choices) {
        records::ImportReply refused;
        refused.file = file.inbox;
        refused.message = std::move(choices).error();
        return {.answered = std::move(refused), .run = nullptr};
    }
    // A file refused unread, or one whose statement was kept since its import, answers
    // at once, not behind the reads of other files.
    if (std::optional<records::ImportReply> answered = import::adopt_unread(
            app.context, app.state, file.inbox, file.folder, file.name, app.kept_statements.get(), *choices))
        return {.answered = std::move(answered), .run = nullptr};
    // The closure owns all it needs, a copy of app and the moved arguments and choices, because it
    // runs after this call has returned. The moves come last, since adopt_unread above still reads
    // both.
    return {.answered = std::nullopt, .run = [app, file = std::move(file), choices = std::move(*choices)] {
        return import::adopt(app.context, app.state, file.inbox, file.folder, file.name, app.kept_statements.get(),
                             choices);
    }};
}

}  // namespace korvelin::commands
