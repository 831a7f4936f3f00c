// How the cached book is built: the directory first, then the book from the same
// read-only connection.
#include "ledger/book.hpp"
#include "state/app_state.hpp"
#include "store/registry.hpp"

namespace korvelin::state {

Result<std::shared_ptr<const ledger::Book>> load_book(store::Connection& db) {
    KRV_TRY(auto directory, store::registry::load(db));
    KRV_TRY(auto book, ledger::book::load(db, directory));
    return std::shared_ptr<const ledger::Book>(std::make_shared<ledger::Book>(std::move(book)));
}

}  // namespace korvelin::state
