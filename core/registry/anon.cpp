/*
 * Hides personal and account data in a description by running a fixed list of expressions over it,
 * one pass per rule, each pass reading the text the previous one left. Most rules insert a
 * constant placeholder; the account-number rule calls a function that builds one from the matched
 * digits. Order therefore decides the outcome: the specific shapes come first and the bare
 * long-digit rule comes last to take what remains.
 */
#include "registry/anon.hpp"

#include <fmt/format.h>

#include <array>

#include "base/static_pattern.hpp"
#include "accounts/classify.hpp"
#include "registry/registry.hpp"

namespace korvelin::registry {
namespace {

struct RuleText {
    std::string_view pattern;  // empty: the shared account-number pattern
    std::string_view placeholder;
};

// No case-insensitive flag anywhere: the name rules tell capitals from small letters.
constexpr std::array<RuleText, 12> kRules{{
    {R"(\b\d{4,6}[*+]{4,}\d{4}\b)", "<карта>"},
    {R"(\bKZ\d{2}[0-9A-Z]{16}\b)", "<счёт KZ>"},
    {"", ""},
    {R"((?:\+7|\b8|\b007)[\s\-()]*\d{3}[\s\-()]*\d{3}[\s\-]*\d{2}[\s\-]*\d{2}\b)", "<телефон>"},
    {R"(\+?\b7\d{10}\b)", "<телефон>"},
    {R"(\b[AB]\d[0-9A-Z]{20,}\b)", "<id СБП>"},
    {R"(\b[А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+(?:вич|вна)\b)", "<ФИО>"},
    {R"(\b[А-ЯЁ]{2,} [А-ЯЁ]{2,} [А-ЯЁ]{2,}(?:ВИЧ|ВНА)\b)", "<ФИО>"},
    {R"(\b[А-ЯЁ][а-яёА-ЯЁ]+ [А-ЯЁ][а-яёА-ЯЁ]+(?:вич|вна|ич|ВИЧ|ВНА|ИЧ)\w? [А-ЯЁ]\b\.?)", "<ФИО>"},
    {R"(\b[А-ЯЁ]\. [А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+(?:вич|вна|ична|ич)\b)", "<ФИО>"},
    {R"(\b[А-ЯЁ][а-яё]+ [А-ЯЁ][а-яё]+(?:вич|вна|ична|ич)\b(?= ?\.))", "<ФИО>"},
    {R"(\b\d{9,}\b)", "<номер>"},
}};

std::vector<AnonRule> build_rules() {
    // Compiled patterns live as long as the process: the rules point into this list.
    static std::vector<RegexPtr> owned;
    std::vector<AnonRule> rules;
    rules.reserve(kRules.size());
    for (const RuleText& text : kRules) {
        AnonRule rule;
        if (text.pattern.empty()) {
            rule.pattern = &accounts::number_pattern();
            rule.replacement = &account_placeholder;
        } else {
            // Growing `owned` moves the RegexPtr handles, not the expressions they point to, so
            // the raw addresses handed to earlier rules stay valid.
            owned.push_back(regex::compile_static(text.pattern));
            rule.pattern = owned.back().get();
            rule.placeholder = std::string(text.placeholder);
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

}  // namespace

const std::vector<AnonRule>& anon_rules() {
    static const std::vector<AnonRule> rules = build_rules();
    return rules;
}

// The first rule's expression with a group around the last digits: 220012******3456 gives 3456.
// The rule itself needs no group, because it replaces the whole match.
const regex::StaticPattern card_mask_pattern{R"(\b\d{4,6}[*+]{4,}(\d{4})\b)"};

std::string account_placeholder(std::string_view number) {
    auto cls = accounts::classify(number);
    if (!cls) return "<счёт>";
    // An account of unknown currency is shown like a rouble one, by its kind alone.
    if (!cls->currency || *cls->currency == "RUB") return ::fmt::format("<{}>", cls->kind);
    return ::fmt::format("<{} {}>", cls->kind, *cls->currency);
}

std::string apply_rule(const AnonRule& rule, std::string_view text) {
    if (rule.replacement == nullptr) return replace_all(*rule.pattern, text, rule.placeholder);
    std::string out;
    std::size_t copied = 0;
    // `copied` is the end of the previous match, so each turn adds the untouched text before a
    // match and then its placeholder. For one match at bytes 5 to 25 of 30, the output is bytes 0
    // to 5, the placeholder, then bytes 25 to 30.
    for (const RegexMatch& m : regex::find_all(*rule.pattern, text)) {
        out.append(text.substr(copied, m.start() - copied));
        out.append(rule.replacement(text.substr(m.start(), m.end() - m.start())));
        copied = m.end();
    }
    out.append(text.substr(copied));
    return out;
}

std::string apply_anon_rules(std::string_view text) {
    std::string out(text);
    // Were the long-digit rule run first, +79161234567 would become +<номер> and the phone rule
    // would find nothing left to match.
    for (const AnonRule& rule : anon_rules()) out = apply_rule(rule, out);
    return out;
}

}  // namespace korvelin::registry
