/*
 * Breaks a portfolio down into shares by asset class, issuer, rating, term and coupon, and words
 * warnings about concentration and risk. `build` sums the whole portfolio, then gathers the bonds
 * through `next_bond_position`. Each breakdown goes through `block`, which groups positions by a
 * labelling function, and the public bucket functions serve as those labels. Class and issuer
 * shares are measured against the whole portfolio, the other three against the bonds alone. The
 * warnings come last because the issuer warning reads the finished issuer block.
 */
#include "invest/structure.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/saturating.hpp"
#include "base/unicode.hpp"
#include "store/invest_kinds.hpp"

namespace korvelin::invest {

// Leaves `cursor` just past the bond it returns, so repeated calls with the same `end` visit each
// bond once, in order, and then give none. The vector must not be changed between calls, as that
// could invalidate the iterators.
std::optional<PortfolioItem> next_bond_position(std::vector<PortfolioItem>::const_iterator& cursor,
                                                std::vector<PortfolioItem>::const_iterator end) {
    using store::invest_kinds::InstrumentKind;
    while (cursor != end && store::invest_kinds::instrument_kind(cursor->kind) != InstrumentKind::bond) ++cursor;
    if (cursor == end) return std::nullopt;
    return *cursor++;
}

namespace structure {

namespace {

using saturating::plus;
using store::invest_kinds::InstrumentKind;

bool is_bond(const StructurePosition& position) {
    return store::invest_kinds::instrument_kind(position.kind) == InstrumentKind::bond;
}

constexpr const char* kGovernmentIssuer = "Минфин (ОФЗ)";
constexpr const char* kHighRisk = "высокий";

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Splits on any Unicode white space, which is why the text is decoded first; runs of spaces yield
// no empty words.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::u32string word;
    for (char32_t c : unicode::decode(text)) {
        if (unicode::is_white_space(c)) {
            if (!word.empty()) out.push_back(unicode::encode(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(unicode::encode(word));
    return out;
}

// Tells where a bond's name passes from the issuer to the issue: at a word with an ASCII digit or
// one of the series marks below. Scanning bytes is sound, since the bytes of a multi-byte UTF-8
// character never equal a digit.
bool ends_issuer(const std::string& word) {
    if (std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    return word == "Б" || word == "П" || word == "БО" || word == "ПБО";
}

// Percent of `total`. A zero total, a failed division or a result that is not finite gives 0, so
// the rows can always be sorted and compared.
double share_of(const Decimal& value, const Decimal& total) {
    if (total.is_zero()) return 0.0;
    const auto ratio = value.div(total);
    if (!ratio) return 0.0;
    const double share = ratio->to_double() * 100.0;
    return std::isfinite(share) ? share : 0.0;
}

Block block(std::string title, bool bonds, const std::vector<StructurePosition>& positions, const Decimal& total,
            const std::function<std::string(const StructurePosition&)>& label) {
    std::map<std::string, Decimal> values;
    for (const StructurePosition& p : positions) {
        Decimal& sum = values[label(p)];
        sum = plus(sum, p.value);
    }
    std::vector<ShareRow> rows = share_rows(std::move(values), total);
    // The rows arrive in label order from the map, and the stable sort keeps that order among
    // equal values, so the output does not depend on the order of the positions.
    std::stable_sort(rows.begin(), rows.end(), [](const ShareRow& a, const ShareRow& b) { return a.value > b.value; });
    return {std::move(title), std::move(rows), bonds};
}

}  // namespace

bool government_bond(const StructurePosition& position) {
    if (!is_bond(position)) return false;
    return starts_with(position.class_code, "SU") || (position.name.size() >= 6 && starts_with(position.name, "ОФЗ"));
}

std::string asset_class(const StructurePosition& position) {
    switch (store::invest_kinds::instrument_kind(position.kind)) {
        case InstrumentKind::etf: return "Фонды";
        case InstrumentKind::share: return "Акции";
        case InstrumentKind::currency: return "Деньги";
        case InstrumentKind::bond: return government_bond(position) ? "ОФЗ" : "Корпоративные облигации";
        case InstrumentKind::other: break;
    }
    return "Прочее";
}

// For "Завод БО-П01" the second word holds digits, so the label is "Завод" and the issues of one
// issuer fall into one row.
std::string issuer(const StructurePosition& position) {
    if (!is_bond(position)) return position.name;
    if (government_bond(position)) return kGovernmentIssuer;
    std::string label;
    for (const std::string& word : words(position.name)) {
        if (ends_issuer(word)) break;
        if (!label.empty()) label += ' ';
        label += word;
    }
    // A name whose very first word ends the issuer leaves nothing, so the full name stands in.
    return label.empty() ? position.name : label;
}

// Reduces differing spellings to one level: "ruAA-" and "AA-(RU)" both end as "AA". Government
// bonds are sorted out first, whatever their rating text says.
std::string rating_bucket(const StructurePosition& position) {
    if (government_bond(position)) return "Госбумаги";
    std::string upper = position.rating;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::size_t at; (at = upper.find("RU")) != std::string::npos;) upper.erase(at, 2);
    const std::vector<std::string> parts = words(upper);
    std::string level;
    // Only the last word is read, so an agency name before the rating does not mix into the level;
    // signs and brackets are dropped with everything that is not a Latin letter.
    if (!parts.empty())
        for (char c : parts.back())
            if (c >= 'A' && c <= 'Z') level += c;
    if (level.empty()) return "Без рейтинга";
    if (level == "AAA" || level == "AA" || level == "A" || level == "BBB") return level;
    return "Ниже BBB";
}

std::string term_bucket(const StructurePosition& position, Day today) {
    if (!position.maturity) return "Без срока";
    // Bounds belong to the longer bucket, but years are 365.25 days: 365 days is 0.999 and stays
    // under a year, 366 moves to the next bucket. A negative count also lands in the first.
    const double years = static_cast<double>(day::days_between(today, *position.maturity)) / 365.25;
    if (years < 1) return "До года";
    if (years < 3) return "1–3 года";
    if (years < 5) return "3–5 лет";
    return "Больше 5 лет";
}

std::string coupon_bucket(const StructurePosition& position) { return position.floating ? "Плавающий" : "Фиксированный"; }

std::vector<ShareRow> share_rows(std::map<std::string, Decimal> values, const Decimal& total) {
    std::vector<ShareRow> rows;
    rows.reserve(values.size());
    for (auto& [label, value] : values) rows.push_back({label, value, share_of(value, total)});
    values.clear();
    return rows;
}

Structure build(const std::vector<StructurePosition>& positions, Day today) {
    Decimal total;
    for (const StructurePosition& p : positions) total = plus(total, p.value);
    std::vector<StructurePosition> bonds;
    Decimal bonds_total;
    auto cursor = positions.cbegin();
    while (auto bond = next_bond_position(cursor, positions.cend())) {
        bonds_total = plus(bonds_total, bond->value);
        bonds.push_back(std::move(*bond));
    }

    Structure out;
    out.blocks.push_back(block("Класс", false, positions, total, asset_class));
    out.blocks.push_back(block("Эмитент", false, positions, total, issuer));
    out.blocks.push_back(block("Рейтинг облигаций", true, bonds, bonds_total, rating_bucket));
    out.blocks.push_back(
        block("Срок до погашения", true, bonds, bonds_total, [today](const auto& p) { return term_bucket(p, today); }));
    out.blocks.push_back(block("Купон", true, bonds, bonds_total, coupon_bucket));

    // Index 1 is the issuer block, so the order of the calls above matters. A share of exactly 25
    // percent does not warn.
    for (const ShareRow& row : out.blocks[1].items) {
        if (row.share <= 25.0 || row.label == kGovernmentIssuer) continue;
        // Rows of non-bonds are labelled by position name, so a row warns only if some bond has
        // the same label; its share still covers every position under that label.
        const bool a_bond = std::any_of(bonds.begin(), bonds.end(), [&](const auto& b) { return issuer(b) == row.label; });
        if (a_bond)
            out.warnings.push_back(
                ::fmt::format("{}: {:.0f} % портфеля у одного эмитента — при дефолте потеря этой доли", row.label, row.share));
    }
    Decimal high;
    for (const StructurePosition& p : positions)
        if (p.risk == kHighRisk) high = plus(high, p.value);
    if (!total.is_zero()) {
        const auto ratio = high.div(total);
        // The ratio is a fraction, and 20 kopecks is 0.20, so the warning starts strictly above 20
        // percent. The text rounds to whole percents, so 20.3 is shown as 20.
        if (ratio && *ratio > Decimal::from_kopecks(20))
            out.warnings.push_back(::fmt::format("бумаги высокого риска — {:.0f} % портфеля", ratio->to_double() * 100.0));
    }
    return out;
}

}  // namespace structure
}  // namespace korvelin::invest
