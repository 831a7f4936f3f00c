#include "exports/journal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/unicode.hpp"
#include "category/category.hpp"
#include "exports/journal_text.hpp"
#include "ledger/book.hpp"
#include "ledger/cancel_set.hpp"
#include "ledger/classified.hpp"
#include "ledger/report.hpp"
#include "notation/day.hpp"
#include "statement/bank.hpp"
#include "statement/op_kind.hpp"
#include "statement/statement.hpp"
#include "store/query.hpp"
#include "view/anon.hpp"

namespace korvelin::exports::journal {
namespace {

// How a failed check's words begin; the journal says it in its own.
constexpr std::string_view kMismatch = "не сходится: ";

using ledger::LedgerOp;
using ledger::OpGroup;

constexpr std::string_view kRub = "RUB";
constexpr std::string_view kInTransit = "Активы:Переводы в пути";
constexpr std::string_view kOpeningEquity = "Капитал:Начальные остатки";
constexpr std::string_view kCancelled = "Прочее:Отменённые операции";
constexpr std::string_view kNoCategory = "Без категории";

constexpr std::string_view kHead =
    "; Дата транзакции — день проводки: по нему идут выписки, их остатки на начало и проверки остатков на конец\n"
    "; («= …» на проводке с суммой 0). Вторая дата, после «=», — день самой операции: по ней считают история\n"
    "; остатков, лента и аналитика программы, поэтому её цифры дают отчёты с --date2 (hledger) и --effective (ledger).\n"
    "; Каждый счёт открывается остатком на начало своей первой выписки (Капитал:Начальные остатки).\n"
    "; Свои переводы без второй стороны и конвертации без пары идут через «Активы:Переводы в пути».\n"
    "; Счета брокера — только движение денег: бумаги, их оценка и остатки, введённые вручную, не выгружаются.\n"
    "; Доходы и расходы в валюте записаны в рублях, по курсу, по которому их считает программа (валютная\n"
    "; проводка несёт эту цену «@@»): отчёты дают рубли аналитики как есть, -B и -X RUB --value=then их не меняют.\n"
    "; Типы счетов: A — деньги, R — доходы, X — расходы, E — начальные остатки и Прочее:… (вне итогов, отменённые\n"
    "; операции), которые, как и в аналитике, не доходы и не расходы.\n"
    "; Цифры программы из этого файла:\n"
    ";   остатки счетов на конец дня, как в истории остатков:\n"
    ";     hledger bs --date2 -e СЛЕДУЮЩИЙ-ДЕНЬ          ledger --effective -e СЛЕДУЮЩИЙ-ДЕНЬ bal ^Активы\n"
    ";   доходы и расходы по месяцам, как в аналитике:\n"
    ";     hledger is -M --date2                        ledger --effective -M --collapse reg ^Доходы (и ^Расходы)\n";

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// A bank contract of the book: where its money stands in the journal, how much stands
// there as the operations and openings met so far moved it, and the closings checked on it.
struct Contract {
    std::string folder;
    std::string contract;
    std::string account;      // the journal's asset account
    __int128 balance = 0;     // kopecks
    bool anchored = false;    // an opening balance was taken
    std::vector<std::size_t> checked;  // statements whose closing is asserted, by their last day
};

// Where a closing stands among the pair transactions held back to its day.
enum class Order : std::uint8_t { free, before_pairs, after_pairs };

// What is written at the end of one day, after its operations.
struct Block {
    std::vector<std::size_t> closings;  // statements
    std::vector<std::string> pairs;     // own transfers held back to stand after a closing
    std::vector<std::size_t> openings;  // statements whose first day is the next
    std::vector<std::size_t> unchecked;  // statements «не сверено» whose last day this is
};

// hledger's account types, by which `bs` and `is` find the books' sides: money (A),
// the opening balances and what counts as neither income nor spending (E), income (R),
// spending (X).
enum class AccountType : std::uint8_t { asset, equity, revenue, expense };

char type_letter(AccountType type) {
    switch (type) {
        case AccountType::asset: return 'A';
        case AccountType::equity: return 'E';
        case AccountType::revenue: return 'R';
        case AccountType::expense: return 'X';
    }
    return 'A';
}

// How an operation of a pair is written.
enum class Leg : std::uint8_t { alone, written, split };

__int128 kopecks_of(const Decimal& amount) {
    if (amount.scale() == 2)
        if (const auto kopecks = amount.mantissa_i64()) return *kopecks;
    const Decimal rounded = amount.round_dp(2);
    const __int128 magnitude = static_cast<__int128>(rounded.mantissa()) * (rounded.scale() == 0 ? 100 : rounded.scale() == 1 ? 10 : 1);
    return rounded.is_negative() ? -magnitude : magnitude;
}

bool is_sweep(const LedgerOp& op) {
    return op.kind == statement::OpKind::sweep_to_deposit || op.kind == statement::OpKind::sweep_from_deposit;
}

std::string_view bank_of(std::string_view folder) { return folder.substr(0, folder.find('/')); }
std::string_view tail_of(std::string_view folder) {
    const auto slash = folder.find('/');
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

class Writer {
public:
    Writer(const ledger::Book& book, const std::vector<StatementBalance>& statements, const Head& head,
           view::Display display, const files::StreamSink& sink, const Progress& progress)
        : book_(book),
          statements_(statements),
          head_(head),
          display_(display),
          out_(sink),
          progress_(progress),
          cancelled_(ledger::cancelled(book)) {
        const std::shared_ptr<const ledger::BookExtent> extent = ledger::book::extent(book);
        in_ = ledger::classified::in_period(book, extent->first, extent->last);
    }

    Result<Written> run() {
        const std::size_t count = ledger::classified::count(in_);
        index_operations(count);
        plan_statements();
        name_categories(count);
        write_head();
        LedgerOp scratch;
        for (std::size_t i = 0; i < count; ++i) {
            const LedgerOp& stored = ledger::classified::stored(in_, i);
            KRV_CHECK(write_days_before(stored.book_date));
            // The balances leave the deposit sweeps out, so does the journal.
            if (!is_sweep(stored)) contracts_[contract_at_[i]].balance += kopecks_of(stored.amount);
            write_operation(i, ledger::classified::at(in_, i, scratch));
            KRV_CHECK(out_.maybe_flush());
            if ((i + 1) % kProgressStep == 0 && progress_) progress_(i + 1, count);
        }
        while (!blocks_.empty()) {
            write_block(blocks_.begin()->first, blocks_.begin()->second);
            blocks_.erase(blocks_.begin());
            KRV_CHECK(out_.maybe_flush());
        }
        KRV_CHECK(out_.flush());
        if (progress_) progress_(count, count);
        return written_;
    }

private:
    std::string& text() { return out_.text(); }

    std::size_t contract_index(std::string_view contract, std::string_view folder) {
        if (const auto found = contract_ids_.find(contract); found != contract_ids_.end()) return found->second;
        const std::size_t index = contracts_.size();
        Contract made;
        made.folder = std::string(folder);
        made.contract = std::string(contract);
        contracts_.push_back(std::move(made));
        contract_ids_.emplace(std::string(contract), index);
        return index;
    }

    void index_operations(std::size_t count) {
        contract_at_.resize(count);
        legs_.assign(count, Leg::alone);
        currencies_.insert(std::string(kRub));
        std::string_view last_contract;
        std::size_t last_index = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const LedgerOp& op = ledger::classified::stored(in_, i);
            if (i == 0 || op.contract.view() != last_contract) {
                last_index = contract_index(op.contract.view(), op.account.view());
                last_contract = op.contract.view();  // the book's text, which stays where it is
                currencies_.emplace(op.currency.view());
            }
            contract_at_[i] = static_cast<std::uint32_t>(last_index);
            const bool paired = ledger::classified::pair_of(in_, i).has_value();
            if (paired) position_of_.emplace(op.id, i);
            count_as_the_feed(ledger::classified::group_of(in_, i), paired, op);
        }
        for (const StatementBalance& s : statements_) {
            contract_index(s.contract, s.account);
            currencies_.insert(s.currency);
        }
        for (const auto& [currency, days] : book_.rates) currencies_.insert(currency);
        name_accounts();
    }

    // The feed leaves the deposit moves out and shows an own transfer's or conversion's
    // incoming leg as the other side of its outgoing one.
    void count_as_the_feed(OpGroup group, bool paired, const LedgerOp& op) {
        if (group == OpGroup::internal) {
            ++written_.internal;
        } else if (!(paired && (group == OpGroup::transfer || group == OpGroup::conversion) && op.amount.sign() > 0)) {
            ++written_.operations;
        }
    }

    // «Активы:<банк>:<счёт>», and below it a part per contract where an account has several.
    void name_accounts() {
        // The journal's own accounts first: a category or an account named alike gets " (2)".
        for (const std::string_view fixed : {kInTransit, kOpeningEquity, kCancelled})
            names_.name("f\n" + std::string(fixed), std::string(fixed));
        if (std::any_of(statements_.begin(), statements_.end(), [](const StatementBalance& st) { return st.opening; }))
            declare(kOpeningEquity, AccountType::equity);
        std::map<std::string, std::size_t, std::less<>> per_folder;
        for (const Contract& c : contracts_) ++per_folder[c.folder];
        // A bank outside the fixed table is shown by the name its files gave.
        std::map<std::string_view, std::string_view, std::less<>> named_banks;
        for (const StatementBalance& st : statements_)
            if (st.bank_name) named_banks.emplace(st.account, *st.bank_name);
        for (Contract& c : contracts_) {
            const auto named = book_.account_names.find(c.folder);
            const std::string_view own = named != book_.account_names.end() ? std::string_view(named->second)
                                                                            : tail_of(c.folder);
            const auto bank_named = named_banks.find(c.folder);
            const std::string bank = statement::bank_display_name(
                bank_of(c.folder), bank_named != named_banks.end() ? std::optional(bank_named->second) : std::nullopt);
            const std::string wanted =
                ::fmt::format("Активы:{}:{}", name_part(bank, "Банк"), name_part(own, tail_of(c.folder)));
            c.account = names_.name("a\n" + c.folder, wanted);
            if (per_folder[c.folder] > 1) {
                const std::string number =
                    display_ == view::Display::anonymised ? view::mask_digits(c.contract) : c.contract;
                c.account = names_.name("c\n" + c.contract, c.account + ":" + name_part(number, "договор"));
            }
            declare(c.account, AccountType::asset);
        }
    }

    // Every account an operation's other side is written to, named in the order the write
    // meets them, so that the head declares each before its first use and no name changes
    // while the journal is written: the write only looks them up.
    void name_categories(std::size_t count) {
        LedgerOp scratch;
        for (std::size_t i = 0; i < count; ++i) {
            const LedgerOp& stored = ledger::classified::stored(in_, i);
            if (is_sweep(stored)) continue;
            if (cancelled_->contains(stored.id)) {
                declare(kCancelled, AccountType::equity);
                continue;
            }
            const OpGroup group = ledger::classified::group_of(in_, i);
            if (group == OpGroup::transfer || group == OpGroup::conversion || group == OpGroup::unpaired) {
                // Its own side, or both of a pair the write cannot place whole.
                declare(kInTransit, AccountType::asset);
                continue;
            }
            category_account(ledger::classified::at(in_, i, scratch));
        }
    }

    // An account the head declares, with its type: as a later one of the same name would
    // be the same account, each is declared once.
    void declare(std::string_view account, AccountType type) {
        if (declared_names_.emplace(account).second) declared_.push_back({std::string(account), type});
    }

    // The openings and closings of the statements, each at the end of its day: an opening
    // at the end of the day before the statement's first, a closing at the end of its
    // last. A closing is checked only once its contract has an opening to count from, and
    // only when the statement was made after its last day: one made on it printed the
    // balance of a day not yet over.
    void plan_statements() {
        order_.assign(statements_.size(), Order::free);
        std::vector<std::optional<Day>> first_opening(contracts_.size());
        for (std::size_t s = 0; s < statements_.size(); ++s)
            if (statements_[s].unchecked) blocks_[statements_[s].covered_to].unchecked.push_back(s);
        for (std::size_t s = 0; s < statements_.size(); ++s) {
            const StatementBalance& st = statements_[s];
            if (!st.opening) continue;
            const Day day = day::add_days(st.period_from, -1);
            blocks_[day].openings.push_back(s);
            std::optional<Day>& first = first_opening[contract_ids_.find(st.contract)->second];
            if (!first || day < *first) first = day;
        }
        for (std::size_t s = 0; s < statements_.size(); ++s) {
            const StatementBalance& st = statements_[s];
            const std::size_t c = contract_ids_.find(st.contract)->second;
            const bool whole_day = st.created && st.covered_to < *st.created;
            if (!st.closing || !whole_day || !first_opening[c] || !(*first_opening[c] < st.covered_to)) continue;
            blocks_[st.covered_to].closings.push_back(s);
            contracts_[c].checked.push_back(s);
        }
        for (Contract& c : contracts_)
            std::stable_sort(c.checked.begin(), c.checked.end(), [&](std::size_t a, std::size_t b) {
                return statements_[a].covered_to < statements_[b].covered_to;
            });
    }

    void write_head() {
        ::fmt::format_to(std::back_inserter(text()), "; Книга Корвелина {}, выгружена ", head_.version);
        append_dotted_day(text(), head_.day);
        text() += ".\n";
        text() += kHead;
        text() += '\n';
        for (const std::string& currency : currencies_) {
            const std::string& symbol = commodity_of(currency);
            text() += ::fmt::format("commodity {}\n    format 1000.00 {}\n", symbol, symbol);
        }
        text() += "\ntag id\ntag statement\n\n";
        // The type on a line of its own: ledger reads a comment on the directive's line as
        // part of the name.
        for (const Declared& d : declared_) {
            text() += "account ";
            text() += d.name;
            text() += "\n    ; type: ";
            text() += type_letter(d.type);
            text() += '\n';
        }
        text() += '\n';
        for (const auto& [currency, days] : book_.rates) {
            if (currency == kRub) continue;
            const std::string& symbol = commodity_of(currency);
            for (const auto& [day, rate] : days) {
                text() += "P ";
                append_iso_day(text(), day);
                text() += ' ';
                text() += symbol;
                text() += ' ';
                text() += rate.to_string();
                text() += " RUB\n";
            }
        }
        text() += '\n';
    }

    const std::string& commodity_of(std::string_view code) {
        if (const auto found = commodities_.find(code); found != commodities_.end()) return found->second;
        return commodities_.emplace(std::string(code), commodity(code)).first->second;
    }

    Status write_days_before(Day day) {
        while (!blocks_.empty() && blocks_.begin()->first < day) {
            write_block(blocks_.begin()->first, blocks_.begin()->second);
            blocks_.erase(blocks_.begin());
            KRV_CHECK(out_.maybe_flush());
        }
        return {};
    }

    void write_block(Day day, const Block& block) {
        for (std::size_t s : block.closings)
            if (order_[s] == Order::before_pairs) write_closing(day, s);
        for (const std::string& pair : block.pairs) text() += pair;
        for (std::size_t s : block.closings)
            if (order_[s] != Order::before_pairs) write_closing(day, s);
        for (std::size_t s : block.openings) write_opening(day, s);
        for (std::size_t s : block.unchecked) {
            const StatementBalance& st = statements_[s];
            text() += ::fmt::format("; выписка {} по счёту {} с ", st.id, contract_of(st).account);
            append_dotted_day(text(), st.period_from);
            text() += " по ";
            append_dotted_day(text(), day);
            text() += " не сверена: ";
            append_unchecked_reason(st);
            text() += "\n\n";
        }
    }

    // What is known of a statement left unchecked: why its file's totals did not meet, or
    // the closing its file printed; else that nothing is.
    void append_unchecked_reason(const StatementBalance& st) {
        if (st.note) {
            std::string_view why = *st.note;
            if (why.starts_with(kMismatch)) why.remove_prefix(kMismatch.size());
            text() += "итоги файла не сходятся: ";
            text() += unicode::squeeze_spaces(why);
        } else if (st.closing) {
            text() += "по файлу остаток на конец ";
            append_amount(text(), Decimal::from_kopecks(*st.closing), '.');
            text() += ' ';
            text() += commodity_of(st.currency);
        } else {
            text() += "её остатки неизвестны";
        }
    }

    Contract& contract_of(const StatementBalance& st) { return contracts_[contract_ids_.find(st.contract)->second]; }

    void write_closing(Day day, std::size_t s) {
        const StatementBalance& st = statements_[s];
        const std::string& symbol = commodity_of(st.currency);
        append_iso_day(text(), day);
        text() += ::fmt::format(" * Остаток на конец выписки  ; statement: {}\n    {}  0 {} = ", st.id,
                                contract_of(st).account, symbol);
        append_kopecks(text(), *st.closing, '.');
        text() += ' ';
        text() += symbol;
        text() += "\n\n";
    }

    void write_opening(Day day, std::size_t s) {
        const StatementBalance& st = statements_[s];
        Contract& c = contract_of(st);
        const __int128 amount = static_cast<__int128>(*st.opening) - c.balance;
        const bool first = !c.anchored;
        c.anchored = true;
        c.balance += amount;
        if (amount == 0) return;
        const std::string& symbol = commodity_of(st.currency);
        append_iso_day(text(), day);
        text() += first ? " * Начальный остаток" : " * Остаток на начало выписки, поправка к операциям до неё";
        text() += ::fmt::format("  ; statement: {}\n    {}  ", st.id, c.account);
        append_kopecks(text(), amount, '.');
        text() += ' ';
        text() += symbol;
        text() += ::fmt::format("\n    {}  ", kOpeningEquity);
        append_kopecks(text(), -amount, '.');
        text() += ' ';
        text() += symbol;
        text() += "\n\n";
    }

    std::string text_of(const LedgerOp& op) const {
        const std::string_view party = op.party.view();
        if (!party.empty() && !party.starts_with('<')) return description(party);
        return description(display_ == view::Display::anonymised ? op.text.view() : op.description.view());
    }

    void write_title(std::string& out, const LedgerOp& op) const {
        append_iso_day(out, op.book_date);
        if (op.date != op.book_date) {
            out += '=';
            append_iso_day(out, op.date);
        }
        ::fmt::format_to(std::back_inserter(out), " * ({}) ", op.id);
        out += text_of(op);
        ::fmt::format_to(std::back_inserter(out), "  ; id: {}\n", op.id);
    }

    struct Price {
        const Decimal* amount;  // taken as its magnitude
        std::string_view commodity;
    };

    void write_posting(std::string& out, std::string_view account, const Decimal& amount, std::string_view symbol,
                       std::optional<Price> price = std::nullopt, std::string_view comment = {}) {
        out += "    ";
        out += account;
        out += "  ";
        append_amount(out, amount, '.');
        out += ' ';
        out += symbol;
        if (price) {
            out += " @@ ";
            append_amount(out, price->amount->abs(), '.');
            out += ' ';
            out += price->commodity;
        }
        if (!comment.empty()) {
            out += "  ; ";
            out += comment;
        }
        out += '\n';
    }

    void write_operation(std::size_t i, const LedgerOp& op) {
        if (legs_[i] == Leg::written) return;
        const Contract& c = contracts_[contract_at_[i]];
        if (is_sweep(op)) return write_sweep(op, c);
        if (cancelled_->contains(op.id)) return write_alone(op, c, kCancelled);
        const bool own = op.group == OpGroup::transfer || op.group == OpGroup::conversion;
        if (own && op.pair && legs_[i] != Leg::split) {
            const auto partner = position_of_.find(*op.pair);
            if (partner != position_of_.end() && partner->second > i) return write_pair(op, i, partner->second);
        }
        if (own || op.group == OpGroup::unpaired) return write_in_transit(op, c);
        write_alone(op, c, category_account(op));
    }

    // Money moved between the account and its own deposit stays the account's: both
    // postings are the account's, as the balances leave sweeps out.
    void write_sweep(const LedgerOp& op, const Contract& c) {
        write_title(text(), op);
        const std::string& symbol = commodity_of(op.currency.view());
        write_posting(text(), c.account, op.amount, symbol);
        write_posting(text(), c.account, -op.amount, symbol);
        text() += '\n';
    }

    void write_in_transit(const LedgerOp& op, const Contract& c) {
        write_title(text(), op);
        const std::string& symbol = commodity_of(op.currency.view());
        write_posting(text(), c.account, op.amount, symbol);
        write_posting(text(), kInTransit, -op.amount, symbol);
        text() += '\n';
    }

    // Spending, income and the rest count in roubles, as every report of the program
    // does: a foreign amount with its rouble value is priced at it.
    void write_alone(const LedgerOp& op, const Contract& c, std::string_view other) {
        write_title(text(), op);
        const std::string& symbol = commodity_of(op.currency.view());
        const std::optional<Decimal> rub = op.currency == kRub ? std::nullopt : ledger::amount_rub(book_, op);
        if (rub) {
            write_posting(text(), c.account, op.amount, symbol, Price{&*rub, kRub});
            write_posting(text(), other, -*rub, kRub);
        } else {
            write_posting(text(), c.account, op.amount, symbol);
            write_posting(text(), other, -op.amount, symbol);
        }
        text() += '\n';
    }

    // «Расходы:<группа>:<категория>» (the group the category is chosen from),
    // «Доходы:<категория>», «Прочее:<категория>».
    const std::string& category_account(const LedgerOp& op) {
        const std::string_view name = op.category.view();
        const char side = op.group == OpGroup::spending ? (op.category_party ? 'p' : 's')
                          : op.group == OpGroup::income  ? 'i'
                                                         : 'o';
        key_.clear();
        key_ += side;
        key_ += '\n';
        key_ += name;
        if (const auto found = category_names_.find(key_); found != category_names_.end()) return found->second;
        std::string wanted;
        if (side == 'p' || side == 's') {
            wanted = ::fmt::format("Расходы:{}:{}", spending_group(op), name_part(name, kNoCategory));
        } else {
            wanted = ::fmt::format("{}:{}", side == 'i' ? "Доходы" : "Прочее", name_part(name, kNoCategory));
        }
        const std::string& full = names_.name(key_, wanted);
        declare(full, side == 'i' ? AccountType::revenue : side == 'o' ? AccountType::equity : AccountType::expense);
        return category_names_.emplace(key_, full).first->second;
    }

    std::string_view spending_group(const LedgerOp& op) const {
        if (op.category_party) return "По стороне";
        const category::Category* found = category::find_by_name(book_.categories, op.category.view());
        if (!found) return "Трата";
        switch (found->kind) {
            case category::CategoryKind::refund: return "Возврат";
            case category::CategoryKind::outside: return "Вне итогов";
            case category::CategoryKind::income: return "Доход";
            case category::CategoryKind::spending: break;
        }
        return "Трата";
    }

    // An own transfer or conversion with its other leg, `b` at the book position `p`: one
    // transaction on the earlier leg's day, the later leg's posting dated by its own.
    void write_pair(const LedgerOp& a, std::size_t i, std::size_t p) {
        const LedgerOp& b = ledger::classified::stored(in_, p);
        const Contract& ca = contracts_[contract_at_[i]];
        const bool opposite = a.amount.sign() * b.amount.sign() < 0;
        const bool balanced = a.currency != b.currency || kopecks_of(a.amount) + kopecks_of(b.amount) == 0;
        if (!opposite || !balanced) {
            legs_[p] = Leg::split;
            return write_in_transit(a, ca);
        }
        const Contract& cb = contracts_[contract_at_[p]];
        std::string pair;
        write_title(pair, a);
        // The later leg's own days on its line; its id below it, as ledger reads no day
        // from a comment that also holds a tag.
        std::string b_comment;
        if (b.book_date != a.book_date || b.date != a.date) {
            b_comment += '[';
            append_iso_day(b_comment, b.book_date);
            b_comment += '=';
            append_iso_day(b_comment, b.date);
            b_comment += "]\n    ; ";
        }
        b_comment += ::fmt::format("id: {}", b.id);
        const std::string& symbol_a = commodity_of(a.currency.view());
        const std::string& symbol_b = commodity_of(b.currency.view());
        if (a.currency == b.currency) {
            write_posting(pair, ca.account, a.amount, symbol_a);
            write_posting(pair, cb.account, b.amount, symbol_b, std::nullopt, b_comment);
        } else if (b.currency != kRub) {
            write_posting(pair, ca.account, a.amount, symbol_a);
            write_posting(pair, cb.account, b.amount, symbol_b, Price{&a.amount, symbol_a}, b_comment);
        } else {
            write_posting(pair, ca.account, a.amount, symbol_a, Price{&b.amount, symbol_b});
            write_posting(pair, cb.account, b.amount, symbol_b, std::nullopt, b_comment);
        }
        pair += '\n';
        if (!place_pair(std::move(pair), a.book_date, b.book_date, contract_at_[i], contract_at_[p])) {
            legs_[p] = Leg::split;
            return write_in_transit(a, ca);
        }
        legs_[p] = Leg::written;
    }

    // Puts the pair where ledger, which checks a balance where it reads it, finds every
    // closing on its right side: the earlier leg before the closings of its account from
    // its day on, the later leg after those of its account before its day. Gives false
    // when no place serves both, and the pair is then written as two legs in transit.
    bool place_pair(std::string pair, Day a_day, Day b_day, std::size_t a_contract, std::size_t b_contract) {
        if (!(a_day < b_day)) {
            text() += pair;
            return true;
        }
        const auto within = [&](std::size_t s) {
            const Day last = statements_[s].covered_to;
            return !(last < a_day) && last < b_day;
        };
        const std::vector<std::size_t>& a_checked = contracts_[a_contract].checked;
        const std::vector<std::size_t>& b_checked = contracts_[b_contract].checked;
        const auto a_first = std::find_if(a_checked.begin(), a_checked.end(), within);
        const auto b_last = std::find_if(b_checked.rbegin(), b_checked.rend(), within);
        if (b_last == b_checked.rend()) {
            text() += pair;
            return true;
        }
        const Day day = statements_[*b_last].covered_to;
        if (a_first != a_checked.end() && statements_[*a_first].covered_to < day) return false;
        const auto on_day = [&](const std::vector<std::size_t>& checked, Order order) {
            for (std::size_t s : checked)
                if (statements_[s].covered_to == day && order_[s] != Order::free && order_[s] != order) return false;
            return true;
        };
        if (!on_day(b_checked, Order::before_pairs) || !on_day(a_checked, Order::after_pairs)) return false;
        for (std::size_t s : b_checked)
            if (statements_[s].covered_to == day) order_[s] = Order::before_pairs;
        for (std::size_t s : a_checked)
            if (statements_[s].covered_to == day) order_[s] = Order::after_pairs;
        blocks_[day].pairs.push_back(std::move(pair));
        return true;
    }

    const ledger::Book& book_;
    const std::vector<StatementBalance>& statements_;
    const Head& head_;
    const view::Display display_;
    Pieces out_;
    const Progress& progress_;
    const std::shared_ptr<const ledger::CancelSet> cancelled_;
    ledger::classified::In in_;
    Names names_;
    std::vector<Contract> contracts_;
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> contract_ids_;
    std::vector<std::uint32_t> contract_at_;  // by book position
    std::vector<Leg> legs_;                   // by book position
    std::unordered_map<std::int64_t, std::size_t> position_of_;  // of the paired operations, by id
    std::set<std::string, std::less<>> currencies_;
    std::map<std::string, std::string, std::less<>> commodities_;
    std::unordered_map<std::string, std::string, StringHash, std::equal_to<>> category_names_;
    Written written_;
    std::string key_;  // of the category account asked last
    struct Declared {
        std::string name;
        AccountType type;
    };
    std::vector<Declared> declared_;  // in the order named
    std::set<std::string, std::less<>> declared_names_;
    std::map<Day, Block> blocks_;
    std::vector<Order> order_;  // by statement
};

}  // namespace

Result<std::vector<StatementBalance>> read_balances(store::Connection& db) {
    KRV_TRY(auto rows,
            (store::query_rows<std::int64_t, std::string, std::string, std::string, std::string, std::string,
                               std::optional<std::string>, std::optional<std::int64_t>, std::optional<std::int64_t>,
                               std::string, std::optional<std::string>, std::optional<std::string>>(
                db,
                "SELECT s.id, s.account, s.contract, s.currency, s.period_from, s.covered_to, s.created, s.opening, "
                "s.closing, s.level, a.bank_name, s.note FROM statement s LEFT JOIN account a ON a.folder = s.account "
                "ORDER BY s.period_from, s.id")));
    std::vector<StatementBalance> out;
    out.reserve(rows.size());
    for (auto& [id, account, contract, currency, from, to, created, opening, closing, level, bank_name, note] : rows) {
        KRV_TRY(const Day first, notation::parse_day(from));
        KRV_TRY(const Day last, notation::parse_day(to));
        std::optional<Day> made;
        if (created) {
            KRV_TRY(made, notation::parse_day(*created));
        }
        out.push_back(StatementBalance{.id = id,
                                       .account = std::move(account),
                                       .contract = std::move(contract),
                                       .currency = std::move(currency),
                                       .period_from = first,
                                       .covered_to = last,
                                       .created = made,
                                       .opening = opening,
                                       .closing = closing,
                                       .unchecked = level == statement::level_name(statement::Level::none),
                                       .note = std::move(note),
                                       .bank_name = std::move(bank_name)});
    }
    return out;
}

Result<Written> write(const ledger::Book& book, const std::vector<StatementBalance>& statements, const Head& head,
                      view::Display display, const files::StreamSink& sink, const Progress& progress) {
    return Writer(book, statements, head, display, sink, progress).run();
}

}  // namespace korvelin::exports::journal
