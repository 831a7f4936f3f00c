/*
 * Turns the raw description of an operation into the short title shown for it. A kind with a fixed
 * title decides alone; otherwise the text has its spaces squeezed and goes through the pattern
 * table, then the phrase checks, then a fallback that keeps its first sentence. The first step to
 * give an answer ends the search, and limited() trims and shortens what the text steps return. The
 * regular expressions are function-local statics, compiled on first use and only read afterwards.
 */
#include "ledger/title.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "ledger/book.hpp"
#include "statement/op_kind.hpp"

namespace korvelin::title {
namespace {

constexpr std::size_t kMaxChars = 90;

// Cuts out the leftmost match and joins what stands on either side of it; a text without a match
// comes back whole.
std::string remove_first(const Regex& re, std::string_view text) {
    const auto m = regex::find(re, text);
    if (!m) return std::string(text);
    std::string out(text.substr(0, m->start()));
    out += text.substr(m->end());
    return out;
}

// "Оплата в SHOP 42 MOSCOW RUS": the city and the country code go first.
std::string without_place(std::string_view text) {
    // Needs white space before the city, so a text of just a city and a code stays as it is. "SHOP
    // 42 MOSCOW RUS" loses " MOSCOW RUS" and leaves "SHOP 42".
    static const RegexPtr place = regex::compile_static(R"(\s+\S+\s+[A-Z]{3}$)");
    return remove_first(*place, text);
}

std::string without_mcc(std::string_view text) {
    static const RegexPtr mcc = regex::compile_static(R"(\s+MCC\d+$)");
    return remove_first(*mcc, text);
}

enum class Action {
    rewritten,              // group 1 rewritten
    unchanged,              // group 1 as matched
    place_rewritten,        // group 1 without the place, rewritten
    mcc_rewritten,          // group 1 without the MCC, rewritten
    sbp_transfer,           // "Перевод СБП {1} {2}"
    refund_purchase,        // "Возврат покупки" or "Возврат: {1}"
};

// Each pattern needs a group 1, since every action builds on it; sbp_transfer reads a group 2 as
// well.
struct PatternRule {
    std::string_view pattern;
    std::string_view prefix;  // put before the group's text
    Action action;
    std::string_view needs_start = {};  // the rule applies only to a text that begins so
};

// The first rule whose pattern matches gives the title.
constexpr std::array<PatternRule, 18> kPatternRules{{
    {R"(\\[A-Z]{2,3}\\[^\\]*\\([^\\]+)$)", "", Action::mcc_rewritten},
    {R"(^Зачисление купленной валюты ([A-Z]{3}))", "Покупка ", Action::unchanged},
    {R"(^Зачисление продан{1,2}ой валюты ([A-Z]{3}))", "Продажа ", Action::unchanged},
    {R"(^Перевод C\d+ через Систему быстрых платежей (от|на) (.+?)\.?(?: Без НДС.*)?$)", "Перевод СБП ",
     Action::sbp_transfer},
    {R"(^Перевод через СБП от ([^(]+?)\s*\()", "Перевод СБП от ", Action::unchanged},
    {R"(^Возврат средств по операции оплаты (.+)$)", "Возврат: ", Action::place_rewritten},
    {R"(^Возврат средств по оплате (.+?)(?: g\. .*)?$)", "Возврат: ", Action::rewritten},
    {R"(^Возврат средств СБП QR \((.+)\)$)", "Возврат: ", Action::unchanged},
    {R"(^Возврат покупки через СБП\. (.+?)\.?$)", "Возврат: ", Action::refund_purchase},
    {R"(^Отмена оплаты услуг (.+)$)", "Отмена: ", Action::rewritten},
    {R"(^Отмена операции оплаты (.+)$)", "Отмена: ", Action::place_rewritten},
    {R"(^Списание проданной валюты ([A-Z]{3}))", "Продажа ", Action::unchanged},
    {R"(^Оплата СБП QR \((.+)\)$)", "", Action::unchanged},
    {R"(^Оплата товаров и услуг (.+)$)", "", Action::rewritten},
    {R"(^Оплата в (.+)$)", "", Action::place_rewritten},
    {R"(Получатель ([^.]+?)\s*(?:\d+)?$)", "", Action::rewritten, "Платеж"},
    {R"(^[A-Z]{3}, (.+)$)", "", Action::rewritten},
    {R"(Наименование ТСП получателя: (.+?) Идентификатор)", "", Action::unchanged},
}};

// The first call compiles the whole table, in the order of kPatternRules, so an index means the
// same rule in both arrays.
const Regex& compiled(std::size_t index) {
    static const std::array<RegexPtr, kPatternRules.size()> patterns = [] {
        std::array<RegexPtr, kPatternRules.size()> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = regex::compile_static(kPatternRules[i].pattern);
        return out;
    }();
    return *patterns[index];
}

// Order in the table matters: a rule that matches ends the search, so a broad pattern placed early
// would hide the narrower ones after it.
std::optional<std::string> by_pattern(std::string_view text) {
    for (std::size_t i = 0; i < kPatternRules.size(); ++i) {
        const PatternRule& rule = kPatternRules[i];
        // Tested before the regex runs. The "Получатель" pattern is not anchored at the start, and
        // this condition keeps it to texts that begin with "Платеж".
        if (!text.starts_with(rule.needs_start)) continue;
        const auto m = regex::find(compiled(i), text);
        if (!m) continue;
        const std::string_view g1 = m->group(text, 1).value_or("");
        std::string out(rule.prefix);
        switch (rule.action) {
            case Action::rewritten: out += rewrite(g1); break;
            case Action::unchanged: out += g1; break;
            // The place goes first because rewrite() drops a number only at the very end: "SHOP 42
            // MOSCOW RUS" becomes "SHOP 42", then "SHOP". In the other order the 42 would stay.
            case Action::place_rewritten: out += rewrite(without_place(g1)); break;
            // The same order for the same reason: "SHOP 7 MCC5411" becomes "SHOP 7", then "SHOP".
            case Action::mcc_rewritten: out += rewrite(without_mcc(g1)); break;
            case Action::sbp_transfer:
                // Group 1 is the preposition and group 2 the other side, without a closing full
                // stop or tax note: "Перевод C1 через Систему быстрых платежей на X. Без НДС"
                // gives "Перевод СБП на X".
                out += g1;
                out += ' ';
                out += m->group(text, 2).value_or("");
                break;
            case Action::refund_purchase:
                // The captured text may itself begin with "Возврат"; the prefix before it would
                // say the word twice, so the title is the bare phrase.
                if (g1.starts_with("Возврат")) return std::string("Возврат покупки");
                out += g1;
                break;
        }
        return out;
    }
    return std::nullopt;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The checks for loans and interest ignore case by using the lowered copy; the last two compare
// the text as written. Loan interest is tested before plain interest, so a text that fits both
// gets the more specific title.
std::optional<std::string> by_phrase(std::string_view text) {
    const std::string lower = unicode::to_lower(text);
    if (contains(lower, "погашения ссудной задолженности")) return "Погашение основного долга";
    if (contains(lower, "погашения процентов")) return "Погашение процентов по кредиту";
    if (contains(lower, "уплата процентов") || lower.starts_with("выплата процентов") ||
        lower.starts_with("проценты")) {
        return "Проценты";
    }
    if (text.starts_with("Банковский ордер.") && contains(text, "СБП")) return "Перевод СБП";
    if (text.starts_with("Платежное поручение. Назначение платежа: Осуществление операции перевода")) {
        return "Перевод";
    }
    return std::nullopt;
}

// No rule knew the text: its first sentence, without a tax note.
std::string fallback(std::string_view text) {
    // A full stop or comma cuts only before white space, or a full stop at the very end, so the
    // one inside "1.5" does not split the text.
    static const RegexPtr cut = regex::compile_static(R"(\.\s|,\s|\.$| за период )");
    static const RegexPtr tax_note = regex::compile_static(R"(\s*Без (?:НДС|налога).*$)");
    std::string_view kept = text;
    if (const auto m = regex::find(*cut, text)) kept = text.substr(0, m->start());
    // Catches a tax note that no punctuation set apart: "Комиссия банка Без НДС" gives "Комиссия
    // банка".
    return std::string(unicode::trim(remove_first(*tax_note, kept)));
}

// At most kMaxChars characters, the last of them "…" when the title was cut.
std::string limited(std::string_view title) {
    title = unicode::trim(title);
    // The limit is in characters, not bytes: a Cyrillic letter takes two bytes in UTF-8.
    if (unicode::char_count(title) <= kMaxChars) return std::string(title);
    std::u32string chars = unicode::decode(title);
    // Cutting the decoded characters cannot split a multi-byte one. One place is left for the "…":
    // a title of 100 characters keeps 89 and ends at 90, or fewer when the cut falls after white
    // space.
    chars.resize(kMaxChars - 1);
    while (!chars.empty() && unicode::is_white_space(chars.back())) chars.pop_back();
    return unicode::encode(chars) + "…";
}

// Kinds that give no title of their own are listed rather than left to a default label, so a
// compiler that warns about unhandled enumerators points here when a kind is added.
std::optional<std::string_view> fixed_title(std::optional<statement::OpKind> kind) {
    if (!kind) return std::nullopt;
    switch (*kind) {
        case statement::OpKind::interest: return "Проценты";
        case statement::OpKind::sweep_to_deposit: return "Пополнение вклада";
        case statement::OpKind::sweep_from_deposit: return "Выплата из вклада";
        case statement::OpKind::card_purchase:
        case statement::OpKind::refund:
        case statement::OpKind::sbp_in:
        case statement::OpKind::transfer_in:
        case statement::OpKind::transfer_out:
        case statement::OpKind::transfer_from_other_bank:
        case statement::OpKind::own_transfer:
        case statement::OpKind::conversion:
        case statement::OpKind::loan_payment:
        case statement::OpKind::fee:
        case statement::OpKind::other:
        case statement::OpKind::coupon:
        case statement::OpKind::dividend:
        case statement::OpKind::invest_tax:
        case statement::OpKind::invest_trade: break;
    }
    return std::nullopt;
}

}  // namespace

// A fixed title wins even when the text is blank, as the text is not looked at then.
std::string normalize(std::string_view text, std::optional<statement::OpKind> kind) {
    if (const auto fixed = fixed_title(kind)) return std::string(*fixed);
    // The patterns and phrases are written with single spaces, so runs of spaces have to be
    // squeezed before any of them is tried.
    const std::string squeezed = unicode::squeeze_spaces(text);
    if (auto title = by_pattern(squeezed)) return limited(*title);
    if (auto title = by_phrase(squeezed)) return limited(*title);
    return limited(fallback(squeezed));
}

std::string normalize(std::string_view text, std::string_view kind_text) {
    return normalize(text, statement::op_kind_of(kind_text));
}

// The order of the steps matters. "ALIPAY*SHOP*123*CITY 45" loses the service prefix, then the
// joint turns "SHOP*123*CITY 45" into "SHOP CITY 45", and the trailing number goes last, leaving
// "SHOP CITY". With the prefix still there, the joint would not match, since it wants digits after
// the first asterisk.
std::string rewrite(std::string_view text) {
    static const RegexPtr service = regex::compile_static(R"(^(?i:alipay|wechat|\d*pay)\*)");
    static const RegexPtr joint = regex::compile_static(R"(^([^*]+)\*\d+\*(.+)$)");
    static const RegexPtr tail_number = regex::compile_static(R"(\s+\d+$)");
    std::string out = remove_first(*service, unicode::trim(text));
    if (const auto m = regex::find(*joint, out)) {
        // Neither group is optional in the pattern, so a match has both. The new string is
        // complete before it replaces the one the groups are read from.
        out = std::string(*m->group(out, 1)) + " " + std::string(*m->group(out, 2));
    }
    // Removes one number, and only after white space: "SHOP 12 34" keeps the 12, and "SHOP42"
    // stays whole.
    out = remove_first(*tail_number, out);
    return std::string(unicode::trim(out));
}

}  // namespace korvelin::title

namespace korvelin::ledger {

std::string title(const LedgerOp& op) { return title::normalize(op.description, op.kind); }

}  // namespace korvelin::ledger
