#include "import/statement_check.hpp"

#include "import/joined.hpp"
#include "import/stored_statement.hpp"

namespace korvelin::import {

Status check_stored_statement(store::Connection& db, std::int64_t id, const bankfiles::TypedBalances& balances) {
    KRV_TRY(statement::Statement st, stored_statement(db, id));
    if (st.level != statement::Level::none) return fail("выписка уже сверена");
    // What the file gave, as the import had it: its rows and the closing it printed.
    bankfiles::Printed printed;
    printed.closing = st.printed_closing;
    const std::optional<std::string> note = st.note;
    const bankfiles::ImportChoices choices{balances, false};
    KRV_CHECK(bankfiles::climb(st, printed, std::nullopt, choices));
    st.note = note;
    KRV_CHECK(settle_level(st, db, choices));
    return store_level(db, id, st);
}

}  // namespace korvelin::import
