/*
 * Gathers the tables the user edits by hand and the pending category proposals into one record,
 * and sets counts from the book beside them. Aliases are read first into one pair of maps, from
 * which the account and party readers move their lists out, so those maps are used up within a
 * single build. Operation counts, category counts and the index for proposals are worked out once
 * and kept in the book's memo, where later calls on the same book find them. The first read that
 * fails ends the build with its error. Masking comes last, over the finished record.
 */
#include "view/directory.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "accounts/classify.hpp"
#include "category/category.hpp"
#include "ledger/book.hpp"
#include "ledger/classified.hpp"
#include "notation/day.hpp"
#include "registry/alias.hpp"
#include "statement/bank.hpp"
#include "store/proposal.hpp"
#include "store/query.hpp"
#include "view/category_preview.hpp"
#include "view/pattern_work.hpp"

namespace korvelin::view::directory {
namespace {

using records::AliasRow;

// Filled by alias_lists and emptied by take: accounts uses the contract side, parties the party
// side. Each list keeps its aliases in id order, as the query delivers them.
struct AliasLists {
    std::map<std::int64_t, std::vector<AliasRow>> by_party;
    std::map<std::string, std::vector<AliasRow>, std::less<>> by_contract;
};

// The list filed under `key`, moved out; empty when there is none.
template <class Map, class Key>
std::vector<AliasRow> take(Map& map, const Key& key) {
    // The entry itself stays in the map with its list moved from, so a key is meant to be taken
    // once; asking again would not give the aliases back.
    auto it = map.find(key);
    if (it == map.end()) return {};
    return std::move(it->second);
}

// A stored pattern that can match the empty text, saved before such were refused: marked
// on the screen, since its empty matches claim nothing. One that does not compile is not.
bool alias_matches_empty(std::string_view pattern) {
    const Result<RegexPtr> compiled = registry::compile_alias(pattern);
    return compiled && regex::can_match_empty(**compiled);
}

bool rule_matches_empty(std::string_view pattern) {
    const Result<RegexPtr> compiled = category::parse_rule(pattern);
    return compiled && regex::can_match_empty(**compiled);
}

Result<AliasLists> alias_lists(store::Connection& db) {
    KRV_TRY(auto rows,
            (store::query_rows<std::int64_t, std::string, std::optional<std::int64_t>, std::optional<std::string>>(
                db, "SELECT id, pattern, party, contract FROM alias ORDER BY id")));
    AliasLists lists;
    for (auto& [id, pattern, party, contract] : rows) {
        // Tested before the pushes below move the pattern away.
        const bool empty_match = alias_matches_empty(pattern);
        // A row naming both (the table forbids it) stays with the party.
        if (party)
            lists.by_party[*party].push_back({id, std::move(pattern), empty_match});
        else if (contract)
            lists.by_contract[*contract].push_back({id, std::move(pattern), empty_match});
    }
    return lists;
}

struct ContractUsage {
    std::uint64_t operations = 0;
    std::string last_day;
};

// What the counts of the screen read of the whole operation table or the whole book,
// kept in the book's memo: the screen is visited again and again on one book.
struct ContractUsages {
    std::map<std::string, ContractUsage, std::less<>> by_contract;
};
// The keys view party texts held by the book, so the map is good only while that book lives; the
// memo keeping it belongs to the same book.
struct PartyUsages {
    std::map<std::string_view, std::uint64_t> by_party;  // operations without a party count under ""
};
struct OpUsages {
    ContractUsages contracts;
    PartyUsages parties;
};
struct CategoryUsage {
    std::uint64_t operations = 0;
    std::uint64_t manual = 0;
};
struct CategoryUsages {
    std::map<std::string_view, CategoryUsage> by_name;
};
// The book's positions ordered by (account, fingerprint), for the proposals' lookups.
struct OpIndex {
    // Positions, not copies of the operations: they are good only for the book they were sorted
    // from, with its operations left in place.
    std::vector<std::uint32_t> positions;
};

// Tallies by text of the book's operations: each text block is found by its address
// (neighbouring operations mostly share one), and equal texts held in blocks apart are
// folded together after, so the whole book costs one cheap pass.
template <class Tally>
class BlockTally {
public:
    // The key is the text's address and length, not its characters, so the text must stay in place
    // while the tally is used. Contracts coming as A A A B A cost three hash lookups, at the first
    // A, at B and at the last A; the repeats return the remembered tally. The null check matters
    // on the first call, when an empty text could equal the default run_text_.
    Tally& at(std::string_view text) {
        if (run_ != nullptr && text.data() == run_text_.data() && text.size() == run_text_.size()) return *run_;
        run_ = &blocks_[{text.data(), text.size()}];
        run_text_ = text;
        return *run_;
    }
    // The same text can reach `fold` several times, once for each block that holds it, and in no
    // fixed order, so a caller has to merge into what it has and not overwrite.
    template <class Fold>
    void each(Fold&& fold) const {
        for (const auto& [block, tally] : blocks_) fold(std::string_view(block.first, block.second), tally);
    }

private:
    using Block = std::pair<const char*, std::size_t>;
    struct BlockHash {
        std::size_t operator()(const Block& b) const {
            // Two texts may start at one address and differ in length, so the length enters the
            // hash as it enters the comparison.
            return std::hash<const char*>{}(b.first) ^ (b.second * 0x9E3779B97F4A7C15ULL);
        }
    };
    std::unordered_map<Block, Tally, BlockHash> blocks_;  // nodes stay put: run_ survives a rehash
    Tally* run_ = nullptr;
    std::string_view run_text_;
};

// Each contract's operations and latest book date, and each party's operations, from
// the book, which holds every stored operation: one pass over it.
std::shared_ptr<const OpUsages> op_usage(const ledger::Book& book) {
    // The lambda has no failing path of its own, which the dereference after it relies on.
    Result<std::shared_ptr<const OpUsages>> kept = book.memo.read_once<OpUsages>("", [&]() -> Result<OpUsages> {
        struct Seen {
            std::uint64_t operations = 0;
            Day last;
        };
        BlockTally<Seen> contracts;
        BlockTally<std::uint64_t> parties;
        for (const ledger::LedgerOp& op : book.ops) {
            Seen& seen = contracts.at(op.contract.view());
            // A zero count marks a fresh tally: its default day is no operation's date and must
            // not enter the comparison, so the first operation sets the day outright. The count is
            // raised after this line for the same reason.
            seen.last = seen.operations == 0 ? op.book_date : std::max(seen.last, op.book_date);
            ++seen.operations;
            ++parties.at(op.party.view());
        }
        std::map<std::string_view, Seen> folded;
        // Merges blocks with equal text. A contract held in two blocks, 3 operations up to
        // 2024-03-01 and 2 up to 2024-05-10, ends as 5 operations and 2024-05-10; the day is again
        // settled before the count is added.
        contracts.each([&](std::string_view contract, const Seen& seen) {
            Seen& into = folded[contract];
            into.last = into.operations == 0 ? seen.last : std::max(into.last, seen.last);
            into.operations += seen.operations;
        });
        OpUsages usage;
        for (const auto& [contract, seen] : folded)
            usage.contracts.by_contract[std::string(contract)] = {seen.operations, notation::day_text(seen.last)};
        parties.each([&](std::string_view party, std::uint64_t operations) { usage.parties.by_party[party] += operations; });
        return usage;
    });
    return *kept;
}

// The book's one classification, shared with the other views: classifying a copy of the
// whole book again on every visit cost more than the rest of the screen.
std::shared_ptr<const CategoryUsages> category_usage(const ledger::Book& book) {
    Result<std::shared_ptr<const CategoryUsages>> kept =
        book.memo.read_once<CategoryUsages>("", [&]() -> Result<CategoryUsages> {
            const std::shared_ptr<const ledger::ClassifiedHistory> classified = ledger::classified::history(book);
            BlockTally<CategoryUsage> tally;
            for (const ledger::OpClass& op : classified->classes) {
                // The category's text is kept by the classification, which the memo keeps too;
                // an empty one views nothing.
                CategoryUsage& counted = tally.at(op.category.view());
                ++counted.operations;
                if (op.category_manual) ++counted.manual;
            }
            CategoryUsages usage;
            tally.each([&](std::string_view name, const CategoryUsage& counted) {
                CategoryUsage& into = usage.by_name[name];
                into.operations += counted.operations;
                into.manual += counted.manual;
            });
            return usage;
        });
    return *kept;
}

// Turns one row per contract into accounts with nested contracts, in a single pass that compares
// each row with the account added last. That relies on the query's order: if an account's rows
// were not adjacent, it would be listed twice.
Result<std::vector<records::DirectoryAccount>> accounts(store::Connection& db, const ledger::Book& book,
                                                        AliasLists& aliases) {
    // Held to the end of the function because `usage` refers into it.
    const std::shared_ptr<const OpUsages> kept = op_usage(book);
    const auto& usage = kept->contracts.by_contract;
    KRV_TRY(auto rows,
            (store::query_rows<std::string, std::string, std::string, bool, std::string, std::optional<std::string>>(
                db,
                "SELECT a.folder, a.bank, a.name, a.archived, c.number, a.bank_name FROM account a "
                "JOIN contract c ON c.account = a.folder ORDER BY a.position, a.folder, c.number")));
    std::vector<records::DirectoryAccount> list;
    for (auto& [folder, bank, name, archived, number, named] : rows) {
        // The query keeps one account's contracts together: an account without any is absent.
        if (list.empty() || list.back().folder != folder) {
            // Worked out before the push, which moves `bank` away.
            std::string bank_name = statement::bank_display_name(bank, named);
            list.push_back({std::move(folder), std::move(bank), std::move(bank_name), std::move(name), archived, {}});
        }
        records::DirectoryContract contract;
        if (auto used = usage.find(number); used != usage.end()) {
            contract.operations = used->second.operations;
            contract.last_day = used->second.last_day;
        }
        const auto number_class = accounts::classify(number);
        contract.kind = number_class ? number_class->kind : "счёт";
        contract.aliases = take(aliases.by_contract, number);
        // Moved last: the usage search, the classifier and the alias search above all read the
        // number.
        contract.number = std::move(number);
        list.back().contracts.push_back(std::move(contract));
    }
    return list;
}

Result<std::vector<records::DirectoryParty>> parties(store::Connection& db, const ledger::Book& book,
                                                     AliasLists& aliases) {
    const std::shared_ptr<const OpUsages> kept = op_usage(book);
    const auto& usage = kept->parties.by_party;

    // The owner's rows come first, then the rest by label. COALESCE turns NULL pay days and banks
    // into empty text, as those two columns are read into plain strings.
    KRV_TRY(auto rows, (store::query_rows<std::int64_t, std::string, bool, std::optional<std::string>,
                                          std::optional<std::int64_t>, bool, std::string, bool, std::string>(
                           db,
                           "SELECT id, label, owner, incoming, category, distribute, COALESCE(pay_days, ''), "
                           "untracked, COALESCE(bank, '') FROM party ORDER BY owner DESC, label")));
    std::vector<records::DirectoryParty> list;
    list.reserve(rows.size());
    for (auto& [id, label, owner, incoming, category, distribute, pay_days, untracked, bank] : rows) {
        records::DirectoryParty party;
        party.id = id;
        party.owner = owner;
        party.incoming = incoming ? std::move(*incoming) : "income";
        party.category = category;
        party.distribute = distribute;
        party.pay_days = std::move(pay_days);
        party.untracked = untracked;
        party.bank = std::move(bank);
        // The owner's own operations are not "with" anybody.
        if (auto used = usage.find(label); !owner && used != usage.end()) party.operations = used->second;
        party.aliases = take(aliases.by_party, id);
        // Moved only now: usage is keyed by the label, and the search above needed it.
        party.label = std::move(label);
        list.push_back(std::move(party));
    }
    return list;
}

Result<std::vector<records::CardRow>> cards(store::Connection& db) {
    // The comparison gives 1 for the 'default' row and 0 for the others, so it sorts last: tails
    // 0007, 1234 and default come in that order.
    KRV_TRY(auto rows, (store::query_rows<std::string, std::string>(
                           db, "SELECT tail, holder FROM card ORDER BY tail = 'default', tail")));
    std::vector<records::CardRow> list;
    list.reserve(rows.size());
    for (auto& [tail, holder] : rows) list.push_back({std::move(tail), std::move(holder)});
    return list;
}

// The pointer goes into the given list and lasts no longer than it; null means that no category
// there has the id.
const category::Category* category_by_id(const category::Categories& categories, std::int64_t id) {
    for (const category::Category& c : categories.categories)
        if (c.id == id) return &c;
    return nullptr;
}

// Sorts positions and leaves the operations where they are. Operations equal in both account and
// fingerprint may land in either order, which in_book does not notice, since it asks only whether
// one exists.
std::shared_ptr<const OpIndex> op_index(const ledger::Book& book) {
    Result<std::shared_ptr<const OpIndex>> kept = book.memo.read_once<OpIndex>("", [&]() -> Result<OpIndex> {
        OpIndex index;
        index.positions.resize(book.ops.size());
        for (std::size_t p = 0; p < book.ops.size(); ++p) index.positions[p] = static_cast<std::uint32_t>(p);
        std::sort(index.positions.begin(), index.positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            const ledger::LedgerOp& x = book.ops[a];
            const ledger::LedgerOp& y = book.ops[b];
            return std::pair(x.account.view(), x.fp.view()) < std::pair(y.account.view(), y.fp.view());
        });
        return index;
    });
    return *kept;
}

// The comparison must order pairs exactly as the sort in op_index does, or the binary search could
// miss operations that are there.
bool in_book(const ledger::Book& book, const OpIndex& index, std::string_view account, std::string_view fp) {
    const auto key = std::pair(account, fp);
    const auto found = std::lower_bound(index.positions.begin(), index.positions.end(), key,
                                        [&](std::uint32_t p, const auto& wanted) {
                                            const ledger::LedgerOp& op = book.ops[p];
                                            return std::pair(op.account.view(), op.fp.view()) < wanted;
                                        });
    // lower_bound stops at the first pair not below the wanted one, which need not be equal: with
    // (A, f1) and (A, f3) stored, a search for (A, f2) lands on (A, f3), and the fingerprint test
    // turns it down.
    return found != index.positions.end() && book.ops[*found].account == account && book.ops[*found].fp == fp;
}

// The preview of applying the proposal. A rule that does not compile, or whose preview
// passes the budget of a user's pattern, would lock the user out of rejecting it: it
// previews as changing nothing, and applying it reports the pattern's error.
Result<records::RulePreview> preview_of(const ledger::Book& book, const store::proposal::Proposal& proposal,
                                        bool descriptions) {
    view::category_preview::PreviewSource source;
    if (const auto* pattern = std::get_if<std::string>(&proposal.target)) {
        if (!category::parse_rule(*pattern)) return records::RulePreview{};
        source = *pattern;
    } else {
        const auto& operation = std::get<store::proposal::OperationTarget>(proposal.target);
        // A proposal about one operation is previewed as if the user had picked the category for
        // it by hand.
        source = records::ManualChoice{operation.account, operation.fp};
    }
    Result<records::RulePreview> preview = view::pattern_work::within_budget(
        [&] { return view::category_preview::preview_rule(book, proposal.category, source, descriptions); });
    // Only the budget error becomes an empty preview; another error goes up and ends the whole
    // list.
    if (!preview && preview.error() == view::pattern_work::kTooComplex) return records::RulePreview{};
    return preview;
}

}  // namespace

Result<std::vector<records::CategoryEntry>> category_rules(store::Connection& db, const ledger::Book& book) {
    const std::shared_ptr<const CategoryUsages> kept = category_usage(book);
    const auto& usage = kept->by_name;

    KRV_TRY(auto rules, (store::query_rows<std::int64_t, std::int64_t, std::string>(
                            db, "SELECT id, category, pattern FROM category_rule ORDER BY id DESC")));
    std::map<std::int64_t, std::vector<records::RuleRow>> by_category;  // newest first
    for (auto& [id, category, pattern] : rules) {
        const bool empty_match = rule_matches_empty(pattern);
        by_category[category].push_back({id, std::move(pattern), empty_match});
    }

    std::vector<records::CategoryEntry> entries;
    entries.reserve(book.categories.categories.size());
    for (const category::Category& c : book.categories.categories) {
        // Starts with no rules and zero counts, which stay for a category that has neither; rules
        // are looked up by category id, usage by name.
        records::CategoryEntry entry{c.id, c.name, std::string(category::kind_text(c.kind)), c.code, {}, 0, 0};
        if (auto it = by_category.find(c.id); it != by_category.end()) entry.rules = std::move(it->second);
        if (auto it = usage.find(c.name); it != usage.end()) {
            entry.operations = it->second.operations;
            entry.manual = it->second.manual;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::vector<records::ProposalView>> proposals(store::Connection& db, const ledger::Book& book,
                                                     bool descriptions) {
    KRV_TRY(auto pending, store::proposal::list_new(db));
    // Stays null until a proposal about a single operation turns up, so a list of rules alone
    // never asks for the sorted index.
    std::shared_ptr<const OpIndex> index;
    std::vector<records::ProposalView> list;
    for (store::proposal::Proposal& proposal : pending) {
        const category::Category* target = category_by_id(book.categories, proposal.category);
        if (target == nullptr) continue;
        // Made while the proposal is whole: the lines below move its date, pattern and note into
        // the view.
        KRV_TRY(records::RulePreview preview, preview_of(book, proposal, descriptions));
        records::ProposalView view;
        view.id = proposal.id;
        view.created = std::move(proposal.created);
        view.category_id = proposal.category;
        view.category = target->name;
        if (auto* pattern = std::get_if<std::string>(&proposal.target)) {
            view.pattern = std::move(*pattern);
        } else {
            const auto& operation = std::get<store::proposal::OperationTarget>(proposal.target);
            if (!index) index = op_index(book);
            // True when no operation of the book has the proposal's account and fingerprint; the
            // proposal is listed all the same.
            view.missing = !in_book(book, *index, operation.account, operation.fp);
        }
        view.note = std::move(proposal.note);
        view.preview = std::move(preview);
        list.push_back(std::move(view));
    }
    return list;
}

// The results are dropped because the memo keeps them. The index for proposals is not prepared
// here; it is built on first need.
void count_ahead(const ledger::Book& book) {
    (void)op_usage(book);
    (void)category_usage(book);
}

Result<records::Directory> build(store::Connection& db, const ledger::Book& book, Display display) {
    KRV_TRY(AliasLists aliases, alias_lists(db));
    records::Directory directory;
    KRV_TRY(directory.accounts, accounts(db, book, aliases));
    KRV_TRY(directory.parties, parties(db, book, aliases));
    KRV_TRY(directory.cards, cards(db));
    KRV_TRY(directory.categories, category_rules(db, book));
    // The previews show the statements' own descriptions in the plain display only.
    const bool anonymised = display == Display::anonymised;
    KRV_TRY(directory.proposals, proposals(db, book, !anonymised));
    if (anonymised) return anonymize(std::move(directory));
    return directory;
}

}  // namespace korvelin::view::directory
