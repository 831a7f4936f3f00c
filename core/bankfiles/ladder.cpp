#include "bankfiles/ladder.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "statement/kopecks.hpp"

namespace korvelin::bankfiles {
namespace {

using statement::Level;

std::string money(const Decimal& value) {
    const Result<Decimal> two = value.rescale(2);
    return two ? two->to_string() : value.to_string();
}

struct Sums {
    Decimal income;
    Decimal spending;  // positive
    Decimal net;
};

// Amounts are within 64-bit kopecks each, and a file holds at most a million rows, so
// the sums stay far inside the decimal's 96 bits.
Result<Sums> sums_of(const std::vector<statement::ParsedOperation>& operations) {
    Sums sums;
    for (const statement::ParsedOperation& op : operations) {
        if (op.amount.is_negative()) {
            KRV_TRY(sums.spending, sums.spending.sub(op.amount));
        } else {
            KRV_TRY(sums.income, sums.income.add(op.amount));
        }
        KRV_TRY(sums.net, sums.net.add(op.amount));
    }
    return sums;
}

Result<Decimal> plus(const Decimal& a, const Decimal& b) { return a.add(b); }

Error mismatch(std::string_view what, const Decimal& counted, const Decimal& printed) {
    return fail(::fmt::format("не сходится: {} по операциям {}, в файле {}", what, money(counted), money(printed)));
}

// The printed figures against the rows; the opening and closing they give.
Result<TypedBalances> check_printed(const Printed& printed, const Sums& sums) {
    if (printed.income && sums.income != *printed.income) return mismatch("поступления", sums.income, *printed.income);
    if (printed.spending && sums.spending != *printed.spending)
        return mismatch("списания", sums.spending, *printed.spending);
    Decimal opening;
    if (printed.opening) {
        opening = *printed.opening;
    } else {
        // Closing, income and spending: the opening they imply.
        KRV_TRY(const Decimal less_income, printed.closing->sub(*printed.income));
        KRV_TRY(opening, less_income.add(*printed.spending));
    }
    KRV_TRY(const Decimal counted, plus(opening, sums.net));
    if (counted != *printed.closing) return mismatch("остаток", counted, *printed.closing);
    return TypedBalances{opening, *printed.closing};
}

bool printed_checkable(const Printed& p) {
    return p.closing && (p.opening || (p.income && p.spending));
}

// What a balance column's printed figure is: the balance after its row's operation, or
// the balance before it.
enum class Meaning { after, before };

// Where a chain of balances over the operations in this order first breaks; none when it
// holds. `linked` tells whether a link that could have broken was compared: a pair of
// rows whose amount between them is not zero.
struct Break {
    std::size_t at = 0;  // place in the order
    Decimal expected;
};

std::optional<Break> chain_break(const std::vector<statement::ParsedOperation>& ops, const BalanceColumn& column,
                                 const std::vector<std::size_t>& order, Meaning meaning, bool& linked) {
    linked = false;
    for (std::size_t k = 1; k < order.size(); ++k) {
        // After: a row's balance is the one before it plus its own amount; before: plus the
        // amount of the row before it.
        const Decimal& amount = ops[meaning == Meaning::after ? order[k] : order[k - 1]].amount;
        const Result<Decimal> expected = column.balances[order[k - 1]].add(amount);
        if (!expected || *expected != column.balances[order[k]]) return Break{k, expected ? *expected : Decimal{}};
        linked = linked || !amount.is_zero();
    }
    return std::nullopt;
}

// The three orders a balance column may run in: the file's, its reverse, and days
// reversed with the rows of a day kept in the file's order. Each is made only when the
// ones before it broke: most files hold in the first.
constexpr int kChainOrders = 3;

std::vector<std::size_t> chain_order(const std::vector<statement::ParsedOperation>& ops, int which) {
    std::vector<std::size_t> order;
    order.reserve(ops.size());
    if (which == 0) {
        for (std::size_t i = 0; i < ops.size(); ++i) order.push_back(i);
    } else if (which == 1) {
        for (std::size_t i = ops.size(); i > 0; --i) order.push_back(i - 1);
    } else {
        std::size_t end = ops.size();
        while (end > 0) {
            std::size_t begin = end - 1;
            while (begin > 0 && statement::operation_day(ops[begin - 1]) == statement::operation_day(ops[end - 1]))
                --begin;
            for (std::size_t i = begin; i < end; ++i) order.push_back(i);
            end = begin;
        }
    }
    return order;
}

// What a balance column showed: the opening and closing of its chain and the order it
// runs in (so that the rows can be kept oldest first), whether a link that could break
// was compared (else it proves nothing), and whether it told its balances to be those
// after each operation.
struct Chain {
    TypedBalances balances;
    std::vector<std::size_t> order;
    bool linked = false;
    bool after = false;
    // Both meanings fit with different figures: the column tells neither.
    bool ambiguous = false;
};

// Whether the order runs oldest first.
bool chronological(const std::vector<statement::ParsedOperation>& ops, const std::vector<std::size_t>& order) {
    for (std::size_t k = 1; k < order.size(); ++k)
        if (statement::operation_day(ops[order[k]]) < statement::operation_day(ops[order[k - 1]])) return false;
    return true;
}

// The opening and closing a chain that holds gives, by what its balances mean.
Result<TypedBalances> chain_ends(const std::vector<statement::ParsedOperation>& ops, const BalanceColumn& column,
                                 const std::vector<std::size_t>& order, Meaning meaning) {
    const Decimal& first = column.balances[order.front()];
    const Decimal& last = column.balances[order.back()];
    if (meaning == Meaning::after) {
        KRV_TRY(const Decimal opening, first.sub(ops[order.front()].amount));
        return TypedBalances{opening, last};
    }
    KRV_TRY(const Decimal closing, last.add(ops[order.back()].amount));
    return TypedBalances{first, closing};
}

// The chain in each of its orders and both meanings. A break is told in the order that
// got furthest, the one running oldest first among equals, when no chain holds at all.
Result<Chain> check_balance_column(const std::vector<statement::ParsedOperation>& ops, const BalanceColumn& column) {
    std::optional<Break> furthest;
    std::size_t furthest_at = 0;
    bool furthest_in_time = false;
    std::optional<Chain> found[2];
    for (const Meaning meaning : {Meaning::after, Meaning::before}) {
        std::optional<Chain>& held = found[meaning == Meaning::after ? 0 : 1];
        for (int which = 0; which < kChainOrders && !held; ++which) {
            std::vector<std::size_t> order = chain_order(ops, which);
            bool linked = false;
            const std::optional<Break> broke = chain_break(ops, column, order, meaning, linked);
            if (!broke) {
                KRV_TRY(const TypedBalances ends, chain_ends(ops, column, order, meaning));
                held = Chain{ends, std::move(order), linked, meaning == Meaning::after, false};
                continue;
            }
            // Only a break of the "after" meaning is told: whether its order runs oldest
            // first, a walk through every row, is asked of those alone.
            if (meaning != Meaning::after) continue;
            const bool in_time = chronological(ops, order);
            if (!furthest || broke->at > furthest_at || (broke->at == furthest_at && in_time && !furthest_in_time)) {
                furthest = Break{order[broke->at], broke->expected};
                furthest_at = broke->at;
                furthest_in_time = in_time;
            }
        }
    }
    if (found[0] && found[1]) {
        if (found[0]->balances.opening == found[1]->balances.opening &&
            found[0]->balances.closing == found[1]->balances.closing)
            return std::move(*found[0]);
        Chain neither = std::move(*found[0]);
        neither.after = false;
        neither.ambiguous = true;
        return neither;
    }
    if (found[0]) return std::move(*found[0]);
    if (found[1]) return std::move(*found[1]);
    return fail(::fmt::format("не сходится: в строке {} остаток {}, по операциям {}", column.rows[furthest->at],
                              money(column.balances[furthest->at]), money(furthest->expected)));
}

}  // namespace

Status climb(statement::Statement& st, const Printed& printed, const std::optional<BalanceColumn>& column,
             const ImportChoices& choices, std::vector<std::size_t>* order) {
    KRV_TRY(const Sums sums, sums_of(st.operations));
    std::optional<TypedBalances> reached;
    Level level = Level::none;
    std::optional<std::string> note;
    if (printed_checkable(printed)) {
        Result<TypedBalances> checked = check_printed(printed, sums);
        if (checked) {
            reached = *checked;
            level = Level::printed;
        } else if (printed.picked && choices.accept_unchecked && !column) {
            note = std::move(checked).error();
        } else {
            return checked.failure();
        }
    }
    // A closing the file prints beside no opening: the profile's cell, or the last
    // balance of a column that showed itself to be "after" each operation but compared
    // no link that could break.
    std::optional<Decimal> closing_alone;
    if (printed.closing && !printed_checkable(printed)) closing_alone = printed.closing;
    if (column && !st.operations.empty()) {
        KRV_TRY(Chain chain, check_balance_column(st.operations, *column));
        if (!chain.linked || chain.ambiguous) {
            // Nothing was compared, or the column could mean either: it checks nothing.
            if (chain.after && !closing_alone) closing_alone = chain.balances.closing;
        } else if (level == Level::none) {
            reached = chain.balances;
            level = Level::balance;
        } else if (reached->opening != chain.balances.opening || reached->closing != chain.balances.closing) {
            return fail(::fmt::format("не сходится: остатки по строкам {} и {}, в файле {} и {}",
                                      money(chain.balances.opening), money(chain.balances.closing),
                                      money(reached->opening), money(reached->closing)));
        }
        // The rows oldest first, as the chain runs.
        if (chain.order.front() != 0) {
            std::vector<statement::ParsedOperation> ordered;
            ordered.reserve(st.operations.size());
            for (const std::size_t i : chain.order) ordered.push_back(std::move(st.operations[i]));
            st.operations = std::move(ordered);
            if (order) *order = std::move(chain.order);
        }
    }
    if (choices.balances) {
        KRV_TRY(const Decimal counted, plus(choices.balances->opening, sums.net));
        if (counted != choices.balances->closing) return fail("не сходится");
        if (reached && (reached->opening != choices.balances->opening || reached->closing != choices.balances->closing))
            return fail(::fmt::format("не сходится: введены {} и {}, по файлу {} и {}", money(choices.balances->opening),
                                      money(choices.balances->closing), money(reached->opening),
                                      money(reached->closing)));
        if (!reached && !note) {
            reached = *choices.balances;
            level = Level::typed;
        }
    }
    // A closing printed alone checks nothing inside the file: it is kept to be joined to the
    // account's history, and balances typed with it must end on it.
    if (closing_alone) {
        if (level == Level::balance && reached->closing != *closing_alone)
            return fail(::fmt::format("не сходится: остаток по строкам {}, в файле {}", money(reached->closing),
                                      money(*closing_alone)));
        if (choices.balances && choices.balances->closing != *closing_alone)
            return fail(::fmt::format("не сходится: введён исходящий остаток {}, в файле {}", money(choices.balances->closing),
                                      money(*closing_alone)));
        st.printed_closing = closing_alone;
    } else if (note && printed.closing) {
        // Totals that failed keep the closing the file printed: balances typed later must end on it.
        st.printed_closing = printed.closing;
    }
    st.level = level;
    st.note = std::move(note);
    st.opening = reached ? std::optional<Decimal>(reached->opening) : std::nullopt;
    st.closing = reached ? std::optional<Decimal>(reached->closing) : std::nullopt;
    return {};
}

}  // namespace korvelin::bankfiles
