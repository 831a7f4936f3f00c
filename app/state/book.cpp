// How the cached book is built: the directory first, then the book from the same
// read-only connection; and what is worked out from it ahead of the first overview.
#include <exception>

#include "ledger/balance.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "state/app_state.hpp"
#include "store/file_stamp.hpp"
#include "store/registry.hpp"

namespace korvelin::state {

Result<std::shared_ptr<const ledger::Book>> load_book(store::Connection& db) {
    // Taken before any read: what the book is read from is this file or a later one.
    const std::optional<store::FileStamp> read_at = store::file_stamp(db.file_name());
    KRV_TRY(auto directory, store::registry::load(db));
    KRV_TRY(auto book, ledger::book::load(db, directory));
    book.read_at = read_at;
    return std::shared_ptr<const ledger::Book>(std::make_shared<ledger::Book>(std::move(book)));
}

BookLoader with_rates_read_again(std::shared_ptr<const ledger::Book> book) {
    return [book = std::move(book)](store::Connection& db) -> Result<std::shared_ptr<const ledger::Book>> {
        KRV_TRY(ledger::Book copy, ledger::book::with_rates_read_again(db, book));
        return std::shared_ptr<const ledger::Book>(std::make_shared<ledger::Book>(std::move(copy)));
    };
}

void warm_book(AppState& state) {
    if (const std::shared_ptr<const ledger::Book> book = state.book()) {
        try {
            // The same memo the views fill on first use, under its own lock: a command
            // that needs it meanwhile waits for this work instead of doing it again.
            (void)ledger::classified::history(*book);
            (void)ledger::balance::book_sums(*book);
        } catch (const std::exception&) {
            // Only work ahead: the command that needs it does it again and meets the failure.
        }
    }
    state.warmed_.fetch_add(1);
}

}  // namespace korvelin::state
