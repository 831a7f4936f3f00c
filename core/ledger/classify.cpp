/*
 * Sorts ledger operations into groups and categories by running four passes over the same span. An
 * operation's group doubles as the progress mark: passes work on operations whose group is still
 * none, so an earlier pass takes precedence and their order in `classify` matters. Investment
 * kinds go first, then conversions and sweeps, then own transfers, whose pass also hands on a list
 * of flags marking transfers to people. The last pass settles what is left by trying a manual
 * category, people, the party's category, the rules and a system code in turn. Helpers above the
 * passes decide from a party or a text whether an operation concerns the owner's own money.
 */
#include "ledger/classify.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <unordered_map>

#include "base/regex.hpp"
#include "base/static_pattern.hpp"
#include "base/unicode.hpp"
#include "ledger/pairs.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::ledger::classify {
namespace {

using statement::OpKind;

using category::Categories;
using category::Category;
using category::CategoryKind;

// Tied to the start of the text, so these words further inside a description do not make it a
// transfer. Consulted just for operations without a party.
const regex::StaticPattern own_title_pattern{"^(Перевод себе|Пополнение\\. Система быстрых платежей|Внутренний перевод на договор|"
        "Внутрибанковский перевод с договора|Округление|Платежное поручение\\. Назначение платежа: "
        "Осуществление операции перевода|Пополнение брокерского счета|Вывод средств с брокерского счета)"};

// Not tied to the start, unlike the titles above: it tells own money from people transfers among
// candidates that found no partner.
const regex::StaticPattern own_words_pattern{"Перевод себе|собственных средств|брокерского счета"};

// The captured name stops at the first period, before the word "Банк", or at the end of the text:
// "Получатель: AB Банк X" yields "AB". A name can therefore never contain a period.
const regex::StaticPattern party_field_pattern{R"((?:Отправитель|Получатель):\s*([^.]+?)(?:\.|\s+Банк|$))"};

const regex::StaticPattern interest_pattern{"(?i)процент"};

// Either vowel is accepted in each syllable, so "кешбек" and "кэшбэк" both match.
const regex::StaticPattern cashback_pattern{"(?i)к[еэ]шб[еэ]к|cashback"};

// Moves incoming money to the spending side, see `on_income_side`.
const regex::StaticPattern refund_pattern{"(?i)возврат"};

// Compares whole names, where `names_own_side` accepts a prefix. An empty party would equal an
// empty owner, so callers test the party for emptiness first.
bool is_own(std::string_view party, std::string_view owner, const TextSet& own) {
    return party == owner || own.contains(party);
}

// Empty labels never name anybody: an empty prefix would claim every name.
bool starts_with_label(std::string_view name, std::string_view label) {
    return !label.empty() && name.starts_with(label);
}

// A prefix is enough because a field may carry more after the label: "AB 1234" counts for the
// label "AB". The set can look up whole names but not prefixes, hence the walk through it.
bool names_own_side(std::string_view name, std::string_view owner, const TextSet& own) {
    if (starts_with_label(name, owner)) return true;
    for (const std::string& id : own)
        if (starts_with_label(name, id)) return true;
    return false;
}

// The ICU tests cover Cyrillic letters as well as Latin ones, which a byte-wise `isalpha` would
// not.
bool is_word_char(UChar32 c) { return c == '_' || u_isalpha(c) || u_isdigit(c); }

// Neither neighbour of text[start, end) is a letter, a digit or "_".
bool stands_alone(std::string_view text, std::size_t start, std::size_t end) {
    // The ICU macros work on unsigned bytes with 32-bit indexes and move the index they are given,
    // so each use below gets its own copy.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // At the very start of the text there is no neighbour, which counts as standing alone; the
    // same holds at its end. U8_PREV steps back over a whole code point, since the single byte
    // before a match may be just the tail of a Cyrillic letter.
    if (start > 0) {
        auto i = static_cast<std::int32_t>(start);
        UChar32 before = 0;
        U8_PREV(bytes, 0, i, before);
        if (is_word_char(before)) return false;
    }
    if (end < text.size()) {
        auto i = static_cast<std::int32_t>(end);
        UChar32 after = 0;
        U8_NEXT(bytes, i, length, after);
        if (is_word_char(after)) return false;
    }
    return true;
}

// Copies the stretches between the matches: with owner "AB", "карта AB, AB" becomes ", AB". The
// owner must not be empty, or the bare word "карта " would be cut out; `names_owner` checks that
// beforehand.
std::string without_owner_cards(std::string_view text, std::string_view owner) {
    const std::string card = "карта " + std::string(owner);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(card, from)) != std::string_view::npos; from = at + card.size())
        out.append(text.substr(from, at - from));
    out.append(text.substr(from));
    return out;
}

// What a kind alone says of the operation's group; the other passes read single kinds.
enum class KindGroup { investment, conversion, internal, transfer, none };

// An operation without a kind gives none, so any other result proves that the kind holds a value.
// There is no default label: a new OpKind needs a deliberate place here.
KindGroup kind_group(std::optional<OpKind> kind) {
    if (!kind) return KindGroup::none;
    switch (*kind) {
        case OpKind::coupon:
        case OpKind::dividend:
        case OpKind::invest_tax:
        case OpKind::invest_trade: return KindGroup::investment;
        case OpKind::conversion:
        case OpKind::own_transfer: return KindGroup::conversion;
        case OpKind::sweep_to_deposit:
        case OpKind::sweep_from_deposit: return KindGroup::internal;
        case OpKind::sbp_in:
        case OpKind::transfer_in:
        case OpKind::transfer_out:
        case OpKind::transfer_from_other_bank: return KindGroup::transfer;
        case OpKind::card_purchase:
        case OpKind::refund:
        case OpKind::interest:
        case OpKind::loan_payment:
        case OpKind::fee:
        case OpKind::other: break;
    }
    return KindGroup::none;
}

// The category of an investment kind: its own code, the taxes by name for the broker's
// tax, else "other".
const Category* investment_category(const Categories& categories, OpKind kind) {
    // Call it for investment kinds: any other kind would fall through to the tax lookup below. The
    // result may be null when the category set lacks the code, and the caller has to handle that.
    switch (kind) {
        case OpKind::coupon: return category::find_by_code(categories, "coupons");
        case OpKind::dividend: return category::find_by_code(categories, "dividends");
        case OpKind::invest_trade: return category::find_by_code(categories, "securities");
        case OpKind::invest_tax:
        case OpKind::card_purchase:
        case OpKind::refund:
        case OpKind::sbp_in:
        case OpKind::transfer_in:
        case OpKind::transfer_out:
        case OpKind::transfer_from_other_bank:
        case OpKind::own_transfer:
        case OpKind::conversion:
        case OpKind::sweep_to_deposit:
        case OpKind::sweep_from_deposit:
        case OpKind::interest:
        case OpKind::loan_payment:
        case OpKind::fee:
        case OpKind::other: break;
    }
    if (const Category* taxes = category::find_by_name(categories, "Налоги и штрафы")) return taxes;
    return category::find_by_code(categories, "other");
}

OpGroup side_group(bool income_side) { return income_side ? OpGroup::income : OpGroup::spending; }

// The names of the categories, looked up once for a whole classification: the
// operations put under a category share its lasting name instead of each allocating
// one, and copies of them count nothing. A run meets a bounded number of names.
struct CategoryNames {
    // Held by reference, so the categories must outlive this object and their vector must not
    // change meanwhile.
    const Categories& categories;
    // Parallel to `categories.categories`: the name at index i belongs to the category at index i.
    // `assign_category` depends on this.
    std::vector<SharedText> names;
};

CategoryNames category_names(const Categories& categories) {
    CategoryNames out{categories, {}};
    out.names.reserve(categories.categories.size());
    for (const Category& category : categories.categories) out.names.push_back(SharedText::lasting(category.name));
    return out;
}

// Group from the category ("own" code: unpaired; else by kind), `name` and code given,
// `category_party` cleared.
void assign_named(LedgerOp& op, const Category& category, SharedText name) {
    // The code is tested before the kind, so an "own" category gives unpaired whatever kind it was
    // given.
    if (category.code == "own") {
        op.group = OpGroup::unpaired;
    } else {
        switch (category.kind) {
            case CategoryKind::income: op.group = OpGroup::income; break;
            case CategoryKind::spending:
            case CategoryKind::refund: op.group = OpGroup::spending; break;
            case CategoryKind::outside: op.group = OpGroup::outside; break;
        }
    }
    op.category = std::move(name);
    op.category_code = category.code;
    op.category_party = false;
}

void assign_category(LedgerOp& op, const Category& category, const CategoryNames& names) {
    // Turns the reference into an index by its distance from the first element: the fourth
    // category gives 3 and takes `names[3]`. This works because the lookups return pointers to the
    // stored categories rather than to copies.
    const Category* first = names.categories.categories.data();
    const std::less<const Category*> before;  // a total order, also for a category from elsewhere
    if (!before(&category, first) && before(&category, first + names.names.size())) {
        assign_named(op, category, names.names[static_cast<std::size_t>(&category - first)]);
    } else {
        // A category outside the array has no prepared name, so it gets a new one.
        assign_named(op, category, SharedText(category.name));
    }
}

void investment_pass(std::span<LedgerOp> ops, const Categories& categories, const CategoryNames& names) {
    for (LedgerOp& op : ops) {
        // Operations that already carry a group or a category are left alone. Passing the last
        // test also means `op.kind` is set, which the dereference below relies on.
        if (op.group != OpGroup::none || !op.category.empty() || kind_group(op.kind) != KindGroup::investment)
            continue;
        // A hand-picked category wins; it is applied with the others at the end.
        if (category::manual_category(categories, op.account, op.fp)) continue;
        if (const Category* found = investment_category(categories, *op.kind)) {
            assign_category(op, *found, names);
        } else if (op.kind == OpKind::invest_trade) {
            // A trade swaps money for securities, so without a category it is counted neither as
            // income nor as spending.
            op.group = OpGroup::outside;
        } else {
            // An amount of zero falls on the spending side.
            op.group = side_group(op.amount.sign() > 0);
        }
    }
}

// The kind alone decides here and no category is given. It has to run before the transfer search,
// which takes operations without a group, and `category_pass` then skips these, manual categories
// included.
void within_reach_pass(std::span<LedgerOp> ops) {
    for (LedgerOp& op : ops) {
        if (op.group != OpGroup::none) continue;
        switch (kind_group(op.kind)) {
            case KindGroup::conversion: op.group = OpGroup::conversion; break;
            case KindGroup::internal: op.group = OpGroup::internal; break;
            case KindGroup::investment:
            case KindGroup::transfer:
            case KindGroup::none: break;
        }
    }
}

// Meant for candidates left without a partner. One that has a party became a candidate because
// that party is own, so the first test settles it; the remaining tests matter for operations with
// an empty party.
bool unpaired_is_own(const LedgerOp& op, std::string_view owner, const TextSet& own) {
    if (!op.party.empty() && is_own(op.party, owner, own)) return true;
    if (op.kind == OpKind::transfer_from_other_bank) return true;
    if (regex::is_match(own_words_pattern(), op.text)) return true;
    return names_owner(op, owner, own);
}

// Own transfers are paired; the unpaired ones are own money without its second side or
// money sent to other people. Returns which operations are people transfers.
std::vector<bool> own_transfer_pass(std::span<LedgerOp> ops, std::string_view owner, const TextSet& own,
                                    Pairing pairing, std::vector<std::size_t>& candidates) {
    // Collected before pairing, since a candidate must still have no group. The positions index
    // `ops`, so the span must keep its order until they are used.
    candidates = collect_transfer_candidates(ops, owner, own);
    if (pairing == Pairing::pair) pairs::pair_transfers(ops, candidates);
    // One flag per operation, not per candidate, so that `category_pass` can use the same index
    // for both.
    std::vector<bool> people(ops.size(), false);
    for (std::size_t i : candidates) {
        LedgerOp& op = ops[i];
        // Whatever pairing has given a group is finished.
        if (op.group != OpGroup::none) continue;
        if (unpaired_is_own(op, owner, own)) {
            op.group = OpGroup::unpaired;
        } else {
            // The group stays none on purpose: `category_pass` still has to look at the sign and
            // at a manual category.
            people[i] = true;
        }
    }
    return people;
}

// Positive money is income unless its kind, its text or its party marks it as a refund. A +500
// from a party in `refund_parties` thus lands on the spending side, against what was spent there.
bool on_income_side(const LedgerOp& op, const std::set<std::string, std::less<>>& refund_parties) {
    return op.amount.sign() > 0 && op.kind != OpKind::refund && !regex::is_match(refund_pattern(), op.text) &&
           !(!op.party.empty() && refund_parties.contains(op.party.view()));
}

// Names the system code, or puts the operation under its party's name and gives none.
std::optional<std::string_view> system_code(LedgerOp& op, bool income_side) {
    if (!income_side) {
        // Tested before the party, otherwise a fee with a named party would be filed under that
        // party.
        if (op.kind == OpKind::fee || op.text.view().starts_with("Комиссия")) return "fee";
        // A party beginning with "<" does not serve as a category name, and the operation goes on
        // to a system code.
        if (!op.party.empty() && !op.party.view().starts_with("<")) {
            op.group = OpGroup::spending;
            op.category = op.party;
            op.category_code.reset();
            op.category_party = true;
            // Tells the caller that the operation is already complete and must not be given a
            // category again.
            return std::nullopt;
        }
        // A positive amount reaches this side just as a refund: +300 without a party gives
        // "refund", while -300 or zero gives "other".
        return op.amount.sign() > 0 ? "refund" : "other";
    }
    // Interest is tested first, so a text that mentions both interest and cashback is interest.
    if (op.kind == OpKind::interest || regex::is_match(interest_pattern(), op.text)) return "interest";
    if (regex::is_match(cashback_pattern(), op.text)) return "cashback";
    return "other_income";
}

void category_pass(std::span<LedgerOp> ops, const std::vector<bool>& people,
                   const std::set<std::string, std::less<>>& refund_parties, const Categories& categories,
                   const CategoryNames& names, RuleAnswers& answered) {
    for (std::size_t i = 0; i < ops.size(); ++i) {
        LedgerOp& op = ops[i];
        // Unpaired operations are let in for a manual category alone; without one, the next check
        // leaves them as they are.
        if (op.group == OpGroup::none || op.group == OpGroup::unpaired) {
            if (const Category* manual = category::manual_category(categories, op.account, op.fp)) {
                assign_category(op, *manual, names);
                op.category_manual = true;
                continue;
            }
        }
        if (op.group != OpGroup::none) continue;
        // The flag counts for outgoing money only. Incoming money from a flagged transfer goes on
        // through the steps below like any other operation.
        if (op.amount.sign() < 0 && people[i]) {
            if (const Category* found = category::find_by_code(categories, "people")) {
                assign_category(op, *found, names);
            } else {
                op.group = OpGroup::spending;
                op.category = SharedText::lasting("Переводы людям");
                op.category_code.reset();
            }
            continue;
        }
        const bool income_side = on_income_side(op, refund_parties);
        // A party's category applies when its kind suits the side of this operation; if it does
        // not, the rules are still asked.
        if (const Category* bound = category::party_category(categories, op.party);
            bound && category::fits_side(bound->kind, income_side)) {
            assign_category(op, *bound, names);
            continue;
        }
        // A text the cleaning left as it was would only repeat the description's search.
        const std::string_view cleaned = op.text == op.description ? std::string_view() : op.text.view();
        // Holds views, not copies, so the texts must stay in place for as long as the answer table
        // is used.
        const RuleQuestion question{op.description, cleaned, op.party, income_side};
        // The null put in with a new key is an answer too: if no rule matches it stays, and the
        // next equal question finds it without searching again. `asked` is true just for a key not
        // seen before.
        auto [at, asked] = answered.try_emplace(question, nullptr);
        if (asked) at->second = category::match_rules(categories, {op.description, cleaned, op.party}, income_side);
        if (const Category* ruled = at->second) {
            assign_category(op, *ruled, names);
            continue;
        }
        auto code = system_code(op, income_side);
        if (!code) continue;
        if (const Category* coded = category::find_by_code(categories, *code)) {
            assign_category(op, *coded, names);
        } else {
            op.group = side_group(income_side);
            // The code itself becomes the visible name when the set has no such category. It views
            // a string literal from `system_code`, so it can be kept as a lasting name.
            op.category = SharedText::lasting(*code);
            op.category_code.reset();
        }
    }
}

}  // namespace

// Covers the same four fields as the equality, so equal questions hash alike. Each step mixes in
// the seed so far, which makes the order of the fields count: swapping `cleaned` and `party`
// normally changes the result.
std::size_t RuleQuestionHash::operator()(const RuleQuestion& q) const {
    const std::hash<std::string_view> h;
    std::size_t seed = h(q.description);
    for (std::size_t part : {h(q.cleaned), h(q.party), std::size_t(q.income_side)})
        seed ^= part + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

TextSet own_identifiers(const Book& book) {
    TextSet own;
    // Here the name is the mapped value, while for the own parties below the label is the key.
    for (const auto& [folder, name] : book.account_names) own.insert(name);
    for (const auto& [label, bank] : book.own_parties) own.insert(label);
    return own;
}

void classify(std::span<LedgerOp> ops, std::string_view owner, const TextSet& own,
              const std::set<std::string, std::less<>>& refund_parties, const category::Categories& categories,
              Pairing pairing, std::vector<std::size_t>* candidates, RuleAnswers* answers) {
    // Built before the passes and shared by them, so each category name is prepared once per call.
    const CategoryNames names = category_names(categories);
    investment_pass(ops, categories, names);
    within_reach_pass(ops);
    std::vector<std::size_t> found;
    const auto people = own_transfer_pass(ops, owner, own, pairing, found);
    // The texts the questions view are owned by `ops` or by the book they were copied from.
    RuleAnswers own_answers;
    // Without a table from the caller the answers go into a local one, which still saves repeated
    // questions within this call.
    category_pass(ops, people, refund_parties, categories, names, answers ? *answers : own_answers);
    // Moved out last, once no pass needs it. It includes the candidates that were paired.
    if (candidates) *candidates = std::move(found);
}

std::vector<std::size_t> collect_transfer_candidates(std::span<const LedgerOp> ops, std::string_view owner,
                                                     const TextSet& own) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (is_transfer_candidate(ops[i], owner, own)) candidates.push_back(i);
    return candidates;
}

bool is_transfer_candidate(const LedgerOp& op, std::string_view owner, const TextSet& own) {
    // Fees are ruled out by kind and by text, because a fee's text may name the owner and would
    // otherwise pass for a transfer.
    return op.group == OpGroup::none && op.kind != OpKind::fee && !op.text.view().starts_with("Комиссия") &&
           looks_like_transfer(op, owner, own);
}

bool looks_like_transfer(const LedgerOp& op, std::string_view owner, const TextSet& own) {
    // A known party decides alone, even against the kind: a `transfer_out` to a party that is not
    // own is no candidate, and `category_pass` treats it as an ordinary payment to that party.
    if (!op.party.empty()) return is_own(op.party, owner, own);
    if (kind_group(op.kind) == KindGroup::transfer) return true;
    if (regex::is_match(own_title_pattern(), op.text)) return true;
    return names_owner(op, owner, own);
}

bool names_owner(const LedgerOp& op, std::string_view owner, const TextSet& own) {
    const std::string_view text = op.text;
    const auto fields = regex::find_all(party_field_pattern(), text);
    if (!fields.empty()) {
        // One field with a foreign name is enough to answer no, and the free text is then not
        // searched. A missing group reads as an empty name, which no label can begin.
        for (const RegexMatch& field : fields) {
            const std::string_view name = unicode::trim(field.group(text, 1).value_or(""));
            if (!names_own_side(name, owner, own)) return false;
        }
        return true;
    }
    // Without the owner's label anywhere in the text, nothing is left to find once the
    // cards are taken out: most texts end here, without copying.
    if (owner.empty() || text.find(owner) == std::string_view::npos) return false;
    // A card label repeats the owner's name without saying who the other side is, so those
    // mentions must go before the search.
    const std::string rest = without_owner_cards(text, owner);
    // Moves on by one byte after a rejected match, as a later one may still count: for "AB" in
    // "ABC AB" the match at 0 fails on the "C" and the one at 4 succeeds.
    for (std::size_t at = rest.find(owner); at != std::string::npos; at = rest.find(owner, at + 1))
        if (stands_alone(rest, at, at + owner.size())) return true;
    return false;
}

}  // namespace korvelin::ledger::classify
