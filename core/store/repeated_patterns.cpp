#include "store/repeated_patterns.hpp"

#include "store/write_lock.hpp"

namespace korvelin::store {

Status drop_repeated_patterns(Connection& db) {
    return in_own_transaction(db, TxBehavior::immediate, [&]() -> Status {
        // GROUP BY takes the NULL of the side an alias does not name as one value.
        KRV_CHECK(db.exec("DELETE FROM alias WHERE id NOT IN "
                          "(SELECT MIN(id) FROM alias GROUP BY pattern, party, contract)"));
        return db.exec("DELETE FROM category_rule WHERE id NOT IN "
                       "(SELECT MAX(id) FROM category_rule GROUP BY category, pattern)");
    });
}

}  // namespace korvelin::store
