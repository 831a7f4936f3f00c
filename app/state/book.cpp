// How the cached book is built. The ledger's book is not part of the program yet: until
// it is, the book is an empty stand-in made once the directory has loaded, so the cache,
// its lock and its errors already work as they will with the real one.
#include "state/app_state.hpp"
#include "store/registry.hpp"

namespace korvelin::ledger {
struct Book {};
}  // namespace korvelin::ledger

namespace korvelin::state {

Result<std::shared_ptr<const ledger::Book>> load_book(store::Connection& db) {
    KRV_TRY(auto directory, store::registry::load(db));
    (void)directory;
    return std::shared_ptr<const ledger::Book>(std::make_shared<ledger::Book>());
}

}  // namespace korvelin::state
